#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vexo::platform {

// A file written under a temporary name beside its final one and renamed over it only once every
// byte is written: a failed or abandoned writing leaves nothing under the final name, and an older
// file there stays whole until the new one replaces it.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside path (8-bit text, as the input files). False when it cannot.
    bool open(const char* path);
    // Writes count bytes; false once any write has failed.
    bool write(const void* bytes, std::size_t count);
    // Closes the temporary file and renames it to the final name; false (and the temporary file
    // removed) when a write, the close or the rename failed.
    bool commit();

private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string finalPath_;
    std::string temporaryPath_;
    bool failed_ = false;
};

}  // namespace vexo::platform
