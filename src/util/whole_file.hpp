#pragma once

#include <cstdint>
#include <memory>

namespace vexo {

struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    // -1: the file could not be opened or is 2^31 bytes or larger; otherwise the bytes held.
    std::int32_t size = -1;
};

// Reads the whole file at path (8-bit text, opened as given) into one buffer. The buffer holds
// only bytes that were read: a file shorter than its reported size yields the shorter content.
FileBytes LoadWholeFile(const char* path);

}  // namespace vexo
