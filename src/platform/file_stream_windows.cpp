#include "platform/file_stream_os.hpp"

#include <io.h>
#include <windows.h>

#include <optional>
#include <string>

namespace vexo::platform::os {
namespace {

// The caller's 8-bit path is in the ANSI code page, the one the Java runtime on Windows uses for
// file names; Windows file names are UTF-16. Bytes that are no valid text in that code page give
// no name at all rather than a name with replacement characters, which could be another file.
std::optional<std::wstring> AnsiToUtf16(const char* text) {
    const int needed = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (needed <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide.data(), needed) != needed) {
        return std::nullopt;
    }
    wide.pop_back();  // the converted terminating zero
    return wide;
}

}  // namespace

std::FILE* OpenRegularFileForReading(const char* path) {
    const std::optional<std::wstring> wide = AnsiToUtf16(path);
    if (!wide) return nullptr;
    // Opening a pipe or a device (CON, NUL, COM1, \\.\pipe\...) does not wait, but reading it
    // may never end: only files on a disk are read.
    std::FILE* file = _wfopen(wide->c_str(), L"rb");
    if (!file) return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::int64_t OpenFileSize(std::FILE* file) {
    const __int64 length = _filelengthi64(_fileno(file));
    return length < 0 ? -1 : static_cast<std::int64_t>(length);
}

}  // namespace vexo::platform::os
