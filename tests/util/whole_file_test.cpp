/*
 * Checks that LoadWholeFile returns either all bytes of a regular file or no data, with the reason
 * in end. The fixture's tests write small files into a temporary folder and load them by path;
 * they cover content, names, refused paths and the size limit. The tests outside the fixture load
 * files whose size and readable bytes disagree, or whose reads fail, and expect readFailed.
 */
#include "util/whole_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "support/file_faults.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

class WholeFileTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / fs::u8path(name);
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is used.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // Must stay declared before dir_, whose initializer calls folder_.path(); members are
    // initialized in declaration order.
    test::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

TEST_F(WholeFileTest, ReadsEveryByteIncludingZeros) {
    // The explicit length 7 keeps the bytes after the first zero, where a plain C string would
    // end.
    const std::string content("a\0b\0\0c\xff", 7);
    const FileBytes file = LoadWholeFile(Write("data.bin", content).c_str(), kNoLimit);
    ASSERT_EQ(WholeFileEnd::complete, file.end);
    ASSERT_TRUE(file.data);
    ASSERT_EQ(7u, file.size);
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(file.data.get()), 7));
    // One byte past the content is readable and zero, so the buffer holds at least size + 1 bytes.
    EXPECT_EQ(0, file.data[7]);
}

TEST_F(WholeFileTest, NonAsciiUtf8NameOpens) {
    const FileBytes file = LoadWholeFile(Write(u8"서명-données.txt", "hello").c_str(), kNoLimit);
    ASSERT_TRUE(file.data);
    EXPECT_EQ(5u, file.size);
}

TEST_F(WholeFileTest, MissingEmptyAndNoRegularFile) {
    const FileBytes missing = LoadWholeFile((dir_ / "missing").c_str(), kNoLimit);
    EXPECT_FALSE(missing.data);
    EXPECT_EQ(WholeFileEnd::cannotOpen, missing.end);

    const FileBytes empty = LoadWholeFile(Write("empty", "").c_str(), kNoLimit);
    EXPECT_EQ(WholeFileEnd::complete, empty.end);
    // Only end and size are fixed for an empty file; whether data is set is left open.
    EXPECT_EQ(0u, empty.size);

    // Folders, devices and FIFOs are no files to load: their reads fail, block or never end.
    const std::string fifo = folder_.file("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {dir_.string(), std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
        const FileBytes refused = LoadWholeFile(path.c_str(), kNoLimit);
        EXPECT_EQ(WholeFileEnd::cannotOpen, refused.end) << path;
        EXPECT_FALSE(refused.data) << path;
    }

    EXPECT_EQ(WholeFileEnd::cannotOpen, LoadWholeFile(nullptr, kNoLimit).end);
}

TEST_F(WholeFileTest, AFileLargerThanTheLimitIsNotRead) {
    const std::string path = Write("data.bin", "0123456789").string();
    // The limit is inclusive: ten bytes load under a limit of 10 and are refused under 9.
    EXPECT_EQ(WholeFileEnd::complete, LoadWholeFile(path.c_str(), 10).end);
    const FileBytes refused = LoadWholeFile(path.c_str(), 9);
    EXPECT_EQ(WholeFileEnd::tooLarge, refused.end);
    EXPECT_FALSE(refused.data);
}

TEST(WholeFile, FileShorterThanItsSizeYieldsNoBytes) {
    // sysfs files report a size of one page but hold a short text: the loader must never hand over
    // the rest of its buffer, and a read that ends before the size is not the whole file.
    const char* path = "/sys/devices/system/cpu/online";
    struct stat info {};
    if (stat(path, &info) != 0 || info.st_size <= 16) GTEST_SKIP() << "no sysfs file with a padded size";
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the file really is shorter than its reported size, or readFailed below would
    // prove nothing.
    ASSERT_LT(content.size(), static_cast<std::size_t>(info.st_size));

    const FileBytes file = LoadWholeFile(path, kNoLimit);
    EXPECT_EQ(WholeFileEnd::readFailed, file.end);
    EXPECT_FALSE(file.data);
}

TEST(WholeFile, AFileThatFailsShrinksOrGrowsWhileReadIsNotLoadedUnderFileFaults) {
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    const test::TempFolder folder;
    const std::string content(1000000, 'x');
    struct Case {
        const char* fault;
        std::size_t at;
    };
    // The faults sit at the start, inside and at the very end: shrinking at 999999 takes away a
    // single byte, and growing at 1000000 begins only at the original end, yet neither file may
    // load.
    for (const Case c : {Case{"read-fails", 65536}, Case{"read-fails", 0}, Case{"shrinks", 65536},
                         Case{"shrinks", 999999}, Case{"grows", 1000000}}) {
        const std::string path = folder.file(test::FaultyFileName(c.fault, c.at));
        test::WriteFile(path, content);
        const FileBytes file = LoadWholeFile(path.c_str(), kNoLimit);
        EXPECT_EQ(WholeFileEnd::readFailed, file.end) << path;
        EXPECT_FALSE(file.data) << path;
    }
    // A fault beyond the end is never met: the file loads whole.
    const std::string intact = folder.file(test::FaultyFileName("read-fails", 1000001));
    test::WriteFile(intact, content);
    const FileBytes file = LoadWholeFile(intact.c_str(), kNoLimit);
    ASSERT_EQ(WholeFileEnd::complete, file.end);
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(file.data.get()), file.size));
}

}  // namespace
}  // namespace vexo
