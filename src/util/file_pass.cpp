/*
 * PassOverFile counts down from the size taken at opening and holds each read against that count,
 * which tells a file that changed length from a failed read.
 */
#include "util/file_pass.hpp"

#include <memory>

#include "platform/file_stream.hpp"

namespace vexo {
namespace {

constexpr std::size_t kBlock = 256 * 1024;

}  // namespace

FilePassEnd PassOverFile(const char* path, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                         std::uint64_t* size, ProgressCounter& progress) {
    *size = 0;
    platform::FileStream stream;
    if (!path || !stream.open(path)) return FilePassEnd::cannotOpen;
    const std::int64_t opened = stream.size();
    if (opened < 0) return FilePassEnd::cannotOpen;
    *size = static_cast<std::uint64_t>(opened);
    // On the heap: a Java thread's stack can be small.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    std::uint64_t left = *size;
    while (left > 0) {
        // A file of 600 KiB is read as 256, 256 and 88 KiB.
        const std::size_t want = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
        const std::size_t got = stream.read(block.get(), want);
        // The bytes of a short read are neither counted as progress nor handed to consume.
        if (got < want) return stream.failed() ? FilePassEnd::readFailed : FilePassEnd::changed;
        // Counted before consume runs, so a block that stops the pass counts too.
        progress.Add(got);
        left -= got;
        if (!consume(block.get(), got)) return FilePassEnd::complete;
    }
    // Bytes beyond the size it had when opened: it grew meanwhile.
    unsigned char extra = 0;
    if (stream.read(&extra, 1) != 0) return FilePassEnd::changed;
    // No extra byte means the end or an error, and only failed() tells which; an empty file comes
    // straight here.
    return stream.failed() ? FilePassEnd::readFailed : FilePassEnd::complete;
}

std::int64_t SizeOfFile(const char* path) {
    platform::FileStream stream;
    if (!path || !stream.open(path)) return -1;
    return stream.size();
}

}  // namespace vexo
