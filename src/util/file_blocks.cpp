#include "util/file_blocks.hpp"

#include <memory>

#include "platform/file_stream.hpp"

namespace vexo {

FileBlocksEnd ReadFileInBlocks(const char* path, const std::function<void(const unsigned char*, std::size_t)>& consume,
                               std::uint64_t* bytesRead) {
    *bytesRead = 0;
    platform::FileStream stream;
    if (!path || !stream.open(path)) return FileBlocksEnd::cannotOpen;
    const std::int64_t size = stream.size();
    if (size < 0) return FileBlocksEnd::readFailed;
    // The size the file has when opened bounds the reading: a file that is written to as it is read
    // ends there, and is then told from a whole one.
    std::uint64_t remaining = static_cast<std::uint64_t>(size);
    // On the heap: a Java thread's stack can be small.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kFileBlockSize]);
    while (remaining > 0) {
        const std::size_t wanted = remaining < kFileBlockSize ? static_cast<std::size_t>(remaining) : kFileBlockSize;
        const std::size_t got = stream.read(block.get(), wanted);
        if (got > 0) {
            consume(block.get(), got);
            *bytesRead += got;
            remaining -= got;
        }
        if (got < wanted) return FileBlocksEnd::readFailed;
    }
    // Nothing follows, and the file still has the size it had: it was not cut and regrown meanwhile.
    return stream.AtEnd() && stream.size() == size ? FileBlocksEnd::complete : FileBlocksEnd::readFailed;
}

}  // namespace vexo
