/*
 * Wraps one C stream for binary reading. The system layer opens and measures the file, and a null
 * file_ marks the closed state that the methods check for.
 */
#include "platform/file_stream.hpp"

#include "platform/file_stream_os.hpp"

namespace vexo::platform {

FileStream::~FileStream() {
    close();
}

bool FileStream::open(const char* path) {
    if (file_) return true;
    if (!path || !*path) return false;
    file_ = os::OpenRegularFileForReading(path);
    return file_ != nullptr;
}

std::int64_t FileStream::size() const {
    if (!file_) return -1;
    return os::OpenFileSize(file_);
}

std::size_t FileStream::read(void* buffer, std::size_t count) {
    if (!file_) return 0;
    return std::fread(buffer, 1, count, file_);
}

// Tests by reading one byte, so when more data follows, the position has moved past it.
bool FileStream::AtEnd() {
    unsigned char next = 0;
    return file_ && read(&next, 1) == 0 && !failed();
}

void FileStream::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace vexo::platform
