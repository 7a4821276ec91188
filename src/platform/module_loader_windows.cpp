#include "platform/module_loader_os.hpp"

#include <windows.h>

#include <cstring>
#include <string>

namespace vexo::platform::os {
namespace {

// A name with a folder in it is a path; a bare file name is looked up by the loader.
bool IsBareName(const char* name) {
    return std::strpbrk(name, "\\/:") == nullptr;
}

// Whether the loader takes the LOAD_LIBRARY_SEARCH_* flags: Windows 8 and later, and Windows 7
// with KB2533623, which also brought AddDllDirectory.
bool LoaderTakesSearchFlags() {
    static const bool takes = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
    }();
    return takes;
}

// The full path of a path given relative to the current folder; empty when it cannot be made.
std::string FullPath(const char* name) {
    char path[MAX_PATH];
    const DWORD length = GetFullPathNameA(name, MAX_PATH, path, nullptr);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}

// The full path of a bare name in the system folder; empty when the folder cannot be read.
std::string InSystemFolder(const char* name) {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(folder, length) + "\\" + name;
}

}  // namespace

void* LoadModule(const char* name) {
    // Never along the standard search order, which includes the current folder: a module planted
    // there under a driver's name would run in the caller's process. A bare name is looked up in
    // the application's folder, the system folder and folders added with AddDllDirectory; a path
    // is loaded as given, with its own folder searched for the modules it needs. The process's
    // search order itself (SetDllDirectory, SetDefaultDllDirectories) is left as it is: it is the
    // JVM's.
    if (LoaderTakesSearchFlags()) {
        if (IsBareName(name))
            return reinterpret_cast<void*>(LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
        // The module's own folder is searched only for a module named by its full path.
        const std::string path = FullPath(name);
        return path.empty()
                   ? nullptr
                   : reinterpret_cast<void*>(LoadLibraryExA(
                         path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR));
    }
    // A loader without the flags: a bare name only from the system folder, by its full path.
    if (IsBareName(name)) {
        const std::string path = InSystemFolder(name);
        return path.empty() ? nullptr : reinterpret_cast<void*>(LoadLibraryExA(path.c_str(), nullptr, 0));
    }
    return reinterpret_cast<void*>(LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* ModuleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace vexo::platform::os
