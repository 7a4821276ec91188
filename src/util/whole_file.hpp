#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexo {

enum class WholeFileEnd {
    complete,    // every byte of the file is in the buffer
    cannotOpen,  // no such file, not readable, or not a regular file
    tooLarge,    // larger than the caller's limit: nothing was read
    readFailed,  // a read failed, or the file shrank or grew while it was read
};

struct FileBytes {
    WholeFileEnd end = WholeFileEnd::cannotOpen;
    // Set when complete: size + 1 bytes, of which the last is zero (valid for an empty file too).
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

// Reads the whole regular file at path (8-bit text, opened as given) into one buffer, opened once:
// the size is taken from the open file and checked against maxSize before a byte is read. Only a
// file read to its end with exactly that many bytes is complete; any other read holds part of a
// file, or a file that changed while it was read, and yields no buffer.
FileBytes LoadWholeFile(const char* path, std::uint64_t maxSize);

}  // namespace vexo
