#include "util/whole_file.hpp"

#include "platform/file_stream.hpp"

namespace vexo {

FileBytes LoadWholeFile(const char* path, std::uint64_t maxSize) {
    FileBytes result;
    platform::FileStream stream;
    if (!path || !stream.open(path)) return result;

    const std::int64_t size = stream.size();
    if (size < 0) {
        result.end = WholeFileEnd::readFailed;
        return result;
    }
    if (static_cast<std::uint64_t>(size) > maxSize) {
        result.end = WholeFileEnd::tooLarge;
        return result;
    }
    const auto length = static_cast<std::size_t>(size);
    std::unique_ptr<unsigned char[]> data(new unsigned char[length + 1]);
    data[length] = 0;
    // Every byte, nothing after them, and the size it had: the file did not change as it was read.
    if (stream.read(data.get(), length) != length || !stream.AtEnd() || stream.size() != size) {
        result.end = WholeFileEnd::readFailed;
        return result;
    }
    result.end = WholeFileEnd::complete;
    result.data = std::move(data);
    result.size = length;
    return result;
}

}  // namespace vexo
