#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// The driver list is split in a work buffer of 256 bytes: its first 255 characters take part.
inline constexpr std::size_t kDriverListWorkLength = 255;

// The non-empty names of a comma-separated list, in order, taken from its first maxLength
// characters (a name that crosses that length is cut there).
std::vector<std::string> SplitNameList(std::string_view list, std::size_t maxLength);

}  // namespace vexo
