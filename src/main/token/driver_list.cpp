#include "main/token/driver_list.hpp"

#include <memory>
#include <string>

#include "main/token/name_list.hpp"
#include "platform/module_loader.hpp"
#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"

namespace vexo {

bool ProbeDriver(const char* moduleName) {
    platform::LoadedModule module(moduleName);
    return static_cast<bool>(module);
}

int SetTokenType(int tokenType, const char* driverList) {
    Operation op;
    LibraryState& s = State();
    // Any value but the software token's stands for a hardware token.
    s.tokenType = tokenType == static_cast<int>(TokenType::software) ? TokenType::software : TokenType::hardware;
    s.driverList.assign(driverList ? driverList : "");
    s.sdaFields = std::make_unique<SdaFields>();
    for (const std::string& name : SplitNameList(s.driverList.view(), kDriverListWorkLength)) {
        if (!ProbeDriver(name.c_str())) {
            std::string text(msg::noDriverFormat);
            text.replace(text.find("%s"), 2, name);
            return op.Fail(status::driverProbeFailed, text.c_str());
        }
    }
    return op.Ok();
}

}  // namespace vexo
