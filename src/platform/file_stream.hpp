#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vexo::platform {

// A regular file opened for binary reading by its 8-bit path, closed when the object goes. Folders,
// devices, FIFOs and sockets do not open: their reads may block or never end.
class FileStream {
public:
    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Keeps an already open file; otherwise opens path for reading. False when it cannot, or when
    // path names anything but a regular file.
    bool open(const char* path);
    // Size of the opened file in bytes, taken from the open file itself; -1 when not open or not
    // known.
    std::int64_t size() const;
    // Reads up to count bytes from the current position; returns how many were read.
    std::size_t read(void* buffer, std::size_t count);
    // True once a read has failed, as opposed to having reached the end of the file.
    bool failed() const { return file_ && std::ferror(file_) != 0; }
    // True when nothing follows the current position and no read has failed: what was read is
    // all the file holds now (it did not grow while it was read).
    bool AtEnd();
    void close();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace vexo::platform
