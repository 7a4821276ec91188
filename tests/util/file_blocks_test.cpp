#include "util/file_blocks.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vexo {
namespace {

namespace fs = std::filesystem;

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
    const fs::path dir = fs::temp_directory_path() / ("vexo-blocks-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kFileBlockSize - 1, kFileBlockSize,
                                   kFileBlockSize + 1, 3 * kFileBlockSize + 7}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + i / 977);
        const fs::path file = dir / ("f" + std::to_string(size));
        std::ofstream(file, std::ios::binary) << content;

        const Read r = ReadAll(file.c_str());
        EXPECT_EQ(FileBlocksEnd::complete, r.end) << size;
        EXPECT_EQ(size, r.bytes);
        EXPECT_EQ(content, r.content) << size;
        EXPECT_LE(r.largestBlock, kFileBlockSize);
        EXPECT_EQ(static_cast<int>((size + kFileBlockSize - 1) / kFileBlockSize), r.blocks) << size;
    }

    EXPECT_EQ(FileBlocksEnd::cannotOpen, ReadAll((dir / "missing").c_str()).end);
    EXPECT_EQ(FileBlocksEnd::cannotOpen, ReadAll(nullptr).end);
    // A directory opens for reading on Linux, but its first read fails.
    const Read directory = ReadAll(dir.c_str());
    EXPECT_EQ(FileBlocksEnd::readFailed, directory.end);
    EXPECT_EQ(0u, directory.bytes);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vexo
