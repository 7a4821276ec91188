#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/output_file_os.hpp"

namespace vexo::platform::os {
namespace {

// The 8-bit names are in the ANSI code page, as for the files read; bytes that are no text in it
// give no name rather than another one.
std::optional<std::wstring> AnsiToUtf16(const std::string& text) {
    const int needed = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (needed <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), needed) != needed)
        return std::nullopt;
    wide.pop_back();
    return wide;
}

}  // namespace

std::FILE* CreateNewFileForWriting(const std::string& path) {
    const std::optional<std::wstring> wide = AnsiToUtf16(path);
    if (!wide) return nullptr;
    // "x": fails when the name exists.
    return _wfopen(wide->c_str(), L"wbx");
}

bool MoveOverTarget(const std::string& from, const std::string& to) {
    const std::optional<std::wstring> source = AnsiToUtf16(from);
    const std::optional<std::wstring> target = AnsiToUtf16(to);
    return source && target && MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void RemoveFile(const std::string& path) {
    const std::optional<std::wstring> wide = AnsiToUtf16(path);
    if (wide) DeleteFileW(wide->c_str());
}

unsigned long ProcessNumber() {
    return static_cast<unsigned long>(GetCurrentProcessId());
}

}  // namespace vexo::platform::os
