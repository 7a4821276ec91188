/*
 * Records the token settings first and probes the drivers afterwards, so a failed probe leaves the
 * new type, list and empty attribute block in place.
 */
#include "main/token/driver_list.hpp"

#include <memory>
#include <string>

#include "main/token/name_list.hpp"
#include "platform/module_loader.hpp"
#include "state/status_codes.hpp"

namespace vexo {

bool ProbeDriver(const char* moduleName) {
    platform::LoadedModule module(moduleName);
    return static_cast<bool>(module);
}

int SetTokenType(Operation& op, int tokenType, const char* driverList, TokenSettings& settings,
                 std::unique_ptr<SdaFields>& sdaFields) {
    // Any value but the software token's stands for a hardware token.
    settings.tokenType = tokenType == static_cast<int>(TokenType::software) ? TokenType::software : TokenType::hardware;
    // A null list is stored as empty; no name is then probed and the result is ok.
    settings.driverList.assign(driverList ? driverList : "");
    sdaFields = std::make_unique<SdaFields>();
    for (const std::string& name : SplitNameList(settings.driverList.view(), kDriverListWorkLength)) {
        if (!ProbeDriver(name.c_str())) {
            std::string text(msg::noDriverFormat);
            // The format must contain "%s": without it, find gives npos and replace throws.
            text.replace(text.find("%s"), 2, name);
            return op.Fail(status::driverProbeFailed, text.c_str());
        }
    }
    return op.Ok();
}

}  // namespace vexo
