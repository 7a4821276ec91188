#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vexo::platform {

// A file opened for binary reading by its 8-bit path, closed when the object goes.
class FileStream {
public:
    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Keeps an already open file; otherwise opens path for reading. False when it cannot.
    bool open(const char* path);
    // Size of the opened file in bytes, taken from the open file itself; -1 when not open or not
    // known.
    std::int64_t size() const;
    // Reads up to count bytes from the current position; returns how many were read.
    std::size_t read(void* buffer, std::size_t count);
    // True once a read has failed, as opposed to having reached the end of the file.
    bool failed() const { return file_ && std::ferror(file_) != 0; }
    void close();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace vexo::platform
