#include "platform/card_library.hpp"

#include "platform/module_loader.hpp"

namespace vexo::platform {

ReadUserDataFunction CardLibraryReadUserData() {
    // Never unloaded: a native may still run while the process exits.
    static LoadedModule* const library = new LoadedModule;
    static ReadUserDataFunction readUserData = nullptr;
    if (readUserData) return readUserData;
    if (!*library) *library = LoadedModule(kCardLibraryName);
    readUserData = reinterpret_cast<ReadUserDataFunction>(library->symbol("readUserData"));
    return readUserData;
}

}  // namespace vexo::platform
