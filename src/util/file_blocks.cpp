#include "util/file_blocks.hpp"

#include <memory>

#include "platform/file_stream.hpp"

namespace vexo {

FileBlocksEnd ReadFileInBlocks(const char* path, const std::function<void(const unsigned char*, std::size_t)>& consume,
                               std::uint64_t* bytesRead) {
    *bytesRead = 0;
    platform::FileStream stream;
    if (!path || !stream.open(path)) return FileBlocksEnd::cannotOpen;
    // On the heap: a Java thread's stack can be small.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kFileBlockSize]);
    for (;;) {
        const std::size_t got = stream.read(block.get(), kFileBlockSize);
        if (got > 0) {
            consume(block.get(), got);
            *bytesRead += got;
        }
        if (got < kFileBlockSize) break;
    }
    return stream.failed() ? FileBlocksEnd::readFailed : FileBlocksEnd::complete;
}

}  // namespace vexo
