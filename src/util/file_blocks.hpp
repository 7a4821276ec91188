#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vexo {

inline constexpr std::size_t kFileBlockSize = 128 * 1024;

enum class FileBlocksEnd {
    complete,    // every byte up to the end of the file was handed over
    cannotOpen,  // no such file, not readable, or not a regular file
    readFailed,  // a read failed, or the file shrank or grew while it was read: the bytes handed
                 // over are not the whole file
};

// Reads the regular file at path (8-bit text, opened as given) from its start to its end, handing each
// block of at most kFileBlockSize bytes to consume in order, so that only one block is held in
// memory whatever the file's size. *bytesRead gets the number of bytes handed over.
FileBlocksEnd ReadFileInBlocks(const char* path, const std::function<void(const unsigned char*, std::size_t)>& consume,
                               std::uint64_t* bytesRead);

}  // namespace vexo
