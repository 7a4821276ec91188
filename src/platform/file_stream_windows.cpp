#include "platform/file_stream.hpp"

#include <io.h>
#include <windows.h>

#include <string>

namespace vexo::platform {
namespace {

// The caller's 8-bit path is in the ANSI code page, the one the Java runtime on Windows uses for
// file names; Windows file names are UTF-16. Bytes that are no valid text in that code page give
// no name at all rather than a name with replacement characters, which could be another file.
bool AnsiToUtf16(const char* text, std::wstring& wide) {
    const int needed = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<std::size_t>(needed));
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide.data(), needed) != needed) return false;
    wide.pop_back();  // the converted terminating zero
    return true;
}

}  // namespace

FileStream::~FileStream() {
    close();
}

bool FileStream::open(const char* path) {
    if (file_) return true;
    if (!path || !*path) return false;
    std::wstring wide;
    if (!AnsiToUtf16(path, wide)) return false;
    file_ = _wfopen(wide.c_str(), L"rb");
    return file_ != nullptr;
}

std::int64_t FileStream::size() const {
    if (!file_) return -1;
    const __int64 length = _filelengthi64(_fileno(file_));
    return length < 0 ? -1 : static_cast<std::int64_t>(length);
}

std::size_t FileStream::read(void* buffer, std::size_t count) {
    if (!file_) return 0;
    return std::fread(buffer, 1, count, file_);
}

void FileStream::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace vexo::platform
