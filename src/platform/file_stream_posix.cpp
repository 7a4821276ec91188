#include "platform/file_stream_os.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo::platform::os {

std::FILE* OpenRegularFileForReading(const char* path) {
    // Linux paths are bytes: the caller's 8-bit text (UTF-8 included) is the name as it stands.
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting for one; it is refused next.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

std::int64_t OpenFileSize(std::FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace vexo::platform::os
