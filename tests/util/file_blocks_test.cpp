/*
 * Checks that ReadFileInBlocks passes a file's bytes to a callback in order, in blocks of at most
 * kFileBlockSize, and reports how the reading ended. ReadAll gathers the blocks, their number and
 * the reported byte count. The tests compare these with what was written, for intact files, for
 * paths that must be refused and for files that fail during the read.
 */
#include "util/file_blocks.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "support/file_faults.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

struct Read {
    FileBlocksEnd end;
    // The count ReadFileInBlocks reports itself, kept apart from content so that each can be
    // checked against the file.
    std::uint64_t bytes;
    std::string content;
    std::size_t largestBlock = 0;
    int blocks = 0;
};

Read ReadAll(const char* path) {
    Read r{};
    r.end = ReadFileInBlocks(
        path,
        [&](const unsigned char* block, std::size_t length) {
            r.content.append(reinterpret_cast<const char*>(block), length);
            r.largestBlock = std::max(r.largestBlock, length);
            ++r.blocks;
        },
        &r.bytes);
    return r;
}

TEST(FileBlocks, HandsOverEveryByteInOrderOneBlockAtATime) {
    const test::TempFolder dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kFileBlockSize - 1, kFileBlockSize,
                                   kFileBlockSize + 1, 3 * kFileBlockSize + 7}) {
        std::string content(size, '\0');
        // i * 131 alone repeats every 256 bytes, so swapped blocks could look alike; i / 977
        // shifts the pattern along the file.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + i / 977);
        const std::string file = dir.file("f" + std::to_string(size));
        test::WriteFile(file, content);

        const Read r = ReadAll(file.c_str());
        EXPECT_EQ(FileBlocksEnd::complete, r.end) << size;
        EXPECT_EQ(size, r.bytes);
        EXPECT_EQ(content, r.content) << size;
        EXPECT_LE(r.largestBlock, kFileBlockSize);
        // Rounds up: an empty file makes no callback, kFileBlockSize bytes make 1 and 3 *
        // kFileBlockSize + 7 bytes make 4.
        EXPECT_EQ(static_cast<int>((size + kFileBlockSize - 1) / kFileBlockSize), r.blocks) << size;
    }

    EXPECT_EQ(FileBlocksEnd::cannotOpen, ReadAll(dir.file("missing").c_str()).end);
    EXPECT_EQ(FileBlocksEnd::cannotOpen, ReadAll(nullptr).end);
    // Folders, endless devices and FIFOs without a writer are refused at once, unread.
    const std::string fifo = dir.file("fifo");
    // An ordinary blocking open for reading would wait here for a writer and hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {dir.path(), std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
        const Read refused = ReadAll(path.c_str());
        EXPECT_EQ(FileBlocksEnd::cannotOpen, refused.end) << path;
        EXPECT_EQ(0u, refused.bytes) << path;
    }
}

TEST(FileBlocks, AFileThatFailsShrinksOrGrowsWhileReadIsToldFromAWholeOneUnderFileFaults) {
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    const test::TempFolder dir;
    const std::string content(3 * kFileBlockSize + 7, 'y');
    // What was handed over before the fault is the file's own beginning; what the reader took in
    // its buffer beyond the fault point depends on the buffer, so only the end is exact.
    for (const auto& [fault, at] : {std::pair{"read-fails", 65536ul}, std::pair{"read-fails", kFileBlockSize},
                                    std::pair{"shrinks", 2 * kFileBlockSize + 1},
                                    std::pair{"shrinks", content.size() - 1}, std::pair{"grows", content.size()}}) {
        const std::string path = dir.file(test::FaultyFileName(fault, at));
        test::WriteFile(path, content);
        const Read r = ReadAll(path.c_str());
        EXPECT_EQ(FileBlocksEnd::readFailed, r.end) << path;
        // A file that grows must have at least its original length counted and still end in
        // readFailed.
        EXPECT_GE(r.bytes, at < content.size() ? at : content.size()) << path;
        // substr stops at the original end, so bytes handed over beyond it would make the two
        // sides differ.
        EXPECT_EQ(content.substr(0, r.content.size()), r.content) << path;
    }
}

}  // namespace
}  // namespace vexo
