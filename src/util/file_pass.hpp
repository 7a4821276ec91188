#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "util/progress_counter.hpp"

namespace vexo {

enum class FilePassEnd {
    complete,    // every byte of the file, as long as it was when opened, was handed over
    cannotOpen,  // no such file, or not readable
    readFailed,  // a read failed before the end
    changed,     // the file grew or shrank while it was read
};

// One pass over the file at path in blocks, each handed to consume in order; consume returns
// false to stop the pass (the pass then ends complete with fewer bytes, for the caller to judge).
// *size gets the file's size as it was opened. Only one block is held whatever the size, and the
// size may exceed what one address space holds.
FilePassEnd PassOverFile(const char* path, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                         std::uint64_t* size, ProgressCounter& progress);

// The size of the file at path, or -1 when it cannot be opened or told.
std::int64_t SizeOfFile(const char* path);

}  // namespace vexo
