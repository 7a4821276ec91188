#include "util/file_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/test_files.hpp"

namespace vexo {
namespace {

struct Read {
    FileBlocksEnd end;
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
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + i / 977);
        const std::string file = dir.file("f" + std::to_string(size));
        test::WriteFile(file, content);

        const Read r = ReadAll(file.c_str());
        EXPECT_EQ(FileBlocksEnd::complete, r.end) << size;
        EXPECT_EQ(size, r.bytes);
        EXPECT_EQ(content, r.content) << size;
        EXPECT_LE(r.largestBlock, kFileBlockSize);
        EXPECT_EQ(static_cast<int>((size + kFileBlockSize - 1) / kFileBlockSize), r.blocks) << size;
    }

    EXPECT_EQ(FileBlocksEnd::cannotOpen, ReadAll(dir.file("missing").c_str()).end);
    EXPECT_EQ(FileBlocksEnd::cannotOpen, ReadAll(nullptr).end);
    // A directory opens for reading on Linux, but its first read fails.
    const Read directory = ReadAll(dir.path().c_str());
    EXPECT_EQ(FileBlocksEnd::readFailed, directory.end);
    EXPECT_EQ(0u, directory.bytes);
}

}  // namespace
}  // namespace vexo
