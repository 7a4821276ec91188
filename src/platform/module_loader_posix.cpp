#include "platform/module_loader.hpp"

#include <dlfcn.h>

#include <utility>

namespace vexo::platform {

LoadedModule::LoadedModule(const char* name) {
    if (name && *name) handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

LoadedModule::~LoadedModule() { reset(); }

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* LoadedModule::symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void LoadedModule::reset() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace vexo::platform
