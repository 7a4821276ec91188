#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/output_file_os.hpp"

namespace vexo::platform::os {

std::FILE* CreateNewFileForWriting(const std::string& path) {
    // The mode of any new file the user makes: the umask decides.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) ::close(fd);
    return file;
}

bool MoveOverTarget(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

unsigned long ProcessNumber() {
    return static_cast<unsigned long>(getpid());
}

}  // namespace vexo::platform::os
