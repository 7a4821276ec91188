#include "platform/file_stream.hpp"

#include <sys/stat.h>

namespace vexo::platform {

FileStream::~FileStream() { close(); }

bool FileStream::open(const char* path) {
    if (file_) return true;
    if (!path) return false;
    // Linux paths are bytes: the caller's 8-bit text (UTF-8 included) is the name as it stands.
    file_ = std::fopen(path, "rb");
    return file_ != nullptr;
}

std::int64_t FileStream::size() const {
    if (!file_) return -1;
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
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
