#include "platform/file_stream_os.hpp"

#include <sys/stat.h>

namespace vexo::platform::os {

std::FILE* OpenFileForReading(const char* path) {
    // Linux paths are bytes: the caller's 8-bit text (UTF-8 included) is the name as it stands.
    return std::fopen(path, "rb");
}

std::int64_t OpenFileSize(std::FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace vexo::platform::os
