#include "main/token/driver_module.hpp"

#include <string>

#include "main/token/driver_list.hpp"
#include "main/token/name_list.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int UseDriverModule(Operation& op, std::string_view module, TokenSettings& settings,
                    std::unique_ptr<SdaFields>& sdaFields) {
    const std::string name(module);
    // A comma would split the name into two drivers, a longer name would be cut: neither is the
    // module the caller named.
    if (name.empty() || name.find(',') != std::string::npos || name.size() > kDriverListWorkLength) {
        std::string text(msg::noDriverFormat);
        text.replace(text.find("%s"), 2, name);
        return op.Fail(status::driverProbeFailed, text.c_str());
    }
    return SetTokenType(op, static_cast<int>(TokenType::hardware), name.c_str(), settings, sdaFields);
}

}  // namespace vexo
