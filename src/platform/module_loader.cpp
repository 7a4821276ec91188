/*
 * Ties one system module handle to each LoadedModule: the constructor loads it, moves hand it on,
 * and reset() or the destructor unloads it.
 */
#include "platform/module_loader.hpp"

#include <utility>

#include "platform/module_loader_os.hpp"

namespace vexo::platform {

LoadedModule::LoadedModule(const char* name) {
    if (name && *name) handle_ = os::LoadModule(name);
}

LoadedModule::~LoadedModule() {
    reset();
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* LoadedModule::symbol(const char* name) const {
    return handle_ ? os::ModuleSymbol(handle_, name) : nullptr;
}

void LoadedModule::reset() {
    if (handle_) os::UnloadModule(handle_);
    // With the handle cleared, a second reset(), or the destructor after one, does not unload the
    // module again.
    handle_ = nullptr;
}

}  // namespace vexo::platform
