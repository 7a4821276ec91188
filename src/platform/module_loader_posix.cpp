/*
 * Maps loading, symbol lookup and unloading onto the dlopen calls.
 */
#include "platform/module_loader_os.hpp"

#include <dlfcn.h>

namespace vexo::platform::os {

void* LoadModule(const char* name) {
    // RTLD_NOW makes a module with unresolvable symbols fail here, not at a later call.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name) {
    return dlsym(module, name);
}

void UnloadModule(void* module) {
    dlclose(module);
}

}  // namespace vexo::platform::os
