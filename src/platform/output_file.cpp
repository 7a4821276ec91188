/*
 * Carries one output from open() through write() to commit(), which moves the finished temporary
 * file over the target. A failed write is remembered in failed_, so later writes are refused and
 * commit() removes the file instead of renaming it. An output destroyed before commit() goes
 * through discard().
 */
#include "platform/output_file.hpp"

#include <atomic>

#include "platform/output_file_os.hpp"

namespace vexo::platform {
namespace {

// The temporary name: the final name with the process and a counter added, so that two writers
// of the same name never share a temporary file.
std::string TemporaryName(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned long> counter{0};
    // In process 42 the first try for "a.txt" is "a.txt.vexo-42-0-0.tmp"; the counter rises with
    // each try, so the second is "a.txt.vexo-42-1-1.tmp".
    return path + ".vexo-" + std::to_string(os::ProcessNumber()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt) + ".tmp";
}

}  // namespace

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const char* path) {
    if (file_ || !path || !*path) return false;
    finalPath_ = path;
    for (unsigned attempt = 0; attempt < 8 && !file_; ++attempt) {
        temporaryPath_ = TemporaryName(finalPath_, attempt);
        file_ = os::CreateNewFileForWriting(temporaryPath_);
    }
    failed_ = false;
    return file_ != nullptr;
}

bool OutputFile::write(const void* bytes, std::size_t count) {
    if (!file_ || failed_) return false;
    if (count > 0 && std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
    return !failed_;
}

bool OutputFile::commit() {
    if (!file_) return false;
    // Flushing brings out errors in bytes still buffered, such as a full disk, before the target
    // is touched.
    const bool written = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // Closed even after a failed write, and before the rename, so the stream is released on either
    // path.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed || !os::MoveOverTarget(temporaryPath_, finalPath_)) {
        os::RemoveFile(temporaryPath_);
        temporaryPath_.clear();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporaryPath_.empty()) os::RemoveFile(temporaryPath_);
    temporaryPath_.clear();
}

}  // namespace vexo::platform
