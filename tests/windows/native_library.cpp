/*
 * Keeps the DLL loaded for the lifetime of one object and lists its export names by walking the PE
 * headers of the image already mapped in memory.
 */
#include "native_library.hpp"

namespace vexo::wintest {

NativeLibrary::NativeLibrary(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    // Exiting here means a constructed object has a loaded module, which ExportedNames and Call
    // use without checking.
    if (!module_) {
        std::fprintf(stderr, "FATAL: LoadLibrary of the library failed (error %lu)\n", GetLastError());
        std::exit(2);
    }
}

NativeLibrary::~NativeLibrary() {
    // Member jni_ is destroyed after this body, so the environment outlives the DLL.
    if (module_) FreeLibrary(module_);
}

std::vector<std::string> NativeLibrary::ExportedNames() const {
    const auto* base = reinterpret_cast<const unsigned char*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    // Without an export directory, base + 0 would read the DOS header as one.
    if (directory.VirtualAddress == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    // Entries are offsets from base: 0x2040 in an image at 0x10000000 means a name at 0x10002040.
    const auto* nameTable = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameTable[i]));
    // Exports by ordinal only would carry no name: count them apart so none goes unseen.
    for (DWORD i = exports->NumberOfNames; i < exports->NumberOfFunctions; ++i)
        names.emplace_back("#ordinal-only-export");
    return names;
}

}  // namespace vexo::wintest
