/*
 * Cuts the list to its usable length, then copies out the names between commas.
 */
#include "main/token/name_list.hpp"

namespace vexo {

std::vector<std::string> SplitNameList(std::string_view list, std::size_t maxLength) {
    const std::size_t zero = list.find('\0');
    list = list.substr(0, zero < maxLength ? zero : maxLength);
    std::vector<std::string> names;
    std::size_t start = 0;
    // For "a,,b" start goes 0, 2, 3, 5; the empty name at 2 is skipped.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        if (comma > start) names.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

}  // namespace vexo
