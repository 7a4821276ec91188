#include "platform/module_loader.hpp"

#include <windows.h>

#include <utility>

namespace vexo::platform {

LoadedModule::LoadedModule(const char* name) {
    // The name goes to the system loader as given (ANSI), so a bare file name is looked up along
    // the loader's standard search order.
    if (name && *name) handle_ = reinterpret_cast<void*>(LoadLibraryA(name));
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
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void LoadedModule::reset() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

}  // namespace vexo::platform
