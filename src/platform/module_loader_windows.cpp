#include "platform/module_loader_os.hpp"

#include <windows.h>

namespace vexo::platform::os {

void* LoadModule(const char* name) {
    // The name goes to the system loader as given (ANSI), so a bare file name is looked up along
    // the loader's standard search order.
    return reinterpret_cast<void*>(LoadLibraryA(name));
}

void* ModuleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace vexo::platform::os
