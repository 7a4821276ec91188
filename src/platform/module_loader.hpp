#pragma once

namespace vexo::platform {

// A dynamically loaded module (a shared object here, a DLL on Windows), unloaded when the holder
// goes. The name is handed to the system loader unchanged, so a bare file name is looked up along
// the loader's search path.
class LoadedModule {
public:
    LoadedModule() = default;
    explicit LoadedModule(const char* name);
    ~LoadedModule();
    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    void reset();

private:
    void* handle_ = nullptr;
};

}  // namespace vexo::platform
