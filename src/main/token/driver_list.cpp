#include "main/token/driver_list.hpp"

#include <memory>
#include <string>

#include "main/token/name_list.hpp"
#include "platform/module_loader.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"

namespace vexo {

bool ProbeDriver(const char* moduleName) {
    platform::LoadedModule module(moduleName);
    return static_cast<bool>(module);
}

int SetTokenType(int tokenType, const char* driverList) {
    LibraryState& s = State();
    s.tokenType = tokenType;
    s.driverList.assign(driverList ? driverList : "");
    s.sdaFields = std::make_unique<SdaFields>();

    s.status = status::ok;
    for (const std::string& name : SplitNameList(s.driverList.view(), kDriverListWorkLength)) {
        if (!ProbeDriver(name.c_str())) {
            s.status = status::driverProbeFailed;
            std::string text(msg::noDriverFormat);
            text.replace(text.find("%s"), 2, name);
            s.message.assign(text);
            return s.status;
        }
    }
    return s.status;
}

}  // namespace vexo
