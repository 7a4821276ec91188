/*
 * Stores a token type and a comma-separated list of driver modules in the shared library state,
 * then loads the modules in list order and stops at the first that fails.
 */
#include "main/driver_list.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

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
    // Stored before the probing, so the type and the list stay set even when a driver fails to
    // load.
    s.tokenType = tokenType;
    s.driverList.assign(driverList ? driverList : "");
    s.sdaFields = std::make_unique<SdaFields>();

    // The list is split in a work buffer of 256 bytes: at most 255 characters take part.
    char work[256] = {};
    const std::string_view list = s.driverList.view();
    // The buffer's last byte is not overwritten and ends the text of a list cut short.
    std::memcpy(work, list.data(), list.size() < sizeof work - 1 ? list.size() : sizeof work - 1);

    s.status = status::ok;
    char* rest = work;
    while (rest) {
        char* name = rest;
        char* comma = std::strchr(rest, ',');
        if (comma) {
            *comma = '\0';
            rest = comma + 1;
        } else {
            rest = nullptr;
        }
        // An empty name is passed over: "a,,b" probes a and b, and an empty list gives ok.
        if (*name == '\0') continue;
        if (!ProbeDriver(name)) {
            s.status = status::driverProbeFailed;
            char text[sizeof work + 32];
            std::snprintf(text, sizeof text, msg::noDriverFormat, name);
            s.message.assign(text);
            return s.status;
        }
    }
    return s.status;
}

}  // namespace vexo
