#include "util/whole_file.hpp"

#include <limits>

#include "platform/file_stream.hpp"

namespace vexo {

FileBytes LoadWholeFile(const char* path) {
    FileBytes result;
    platform::FileStream stream;
    if (!stream.open(path)) return result;

    const std::int64_t size = stream.size();
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) return result;

    // One extra byte keeps the buffer valid for a zero-length file.
    result.data.reset(new unsigned char[static_cast<std::size_t>(size) + 1]);
    const std::size_t got = stream.read(result.data.get(), static_cast<std::size_t>(size));
    result.size = static_cast<std::int32_t>(got);
    return result;
}

}  // namespace vexo
