#include "util/whole_file.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vexo {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    test::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

TEST_F(WholeFileTest, ReadsEveryByteIncludingZeros) {
    const std::string content("a\0b\0\0c\xff", 7);
    const FileBytes file = LoadWholeFile(Write("data.bin", content).c_str());
    ASSERT_TRUE(file.data);
    ASSERT_EQ(7, file.size);
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(file.data.get()), 7));
}

TEST_F(WholeFileTest, NonAsciiUtf8NameOpens) {
    const FileBytes file = LoadWholeFile(Write(u8"서명-données.txt", "hello").c_str());
    ASSERT_TRUE(file.data);
    EXPECT_EQ(5, file.size);
}

TEST_F(WholeFileTest, MissingEmptyAndUnreadable) {
    const FileBytes missing = LoadWholeFile((dir_ / "missing").c_str());
    EXPECT_FALSE(missing.data);
    EXPECT_EQ(-1, missing.size);

    const FileBytes empty = LoadWholeFile(Write("empty", "").c_str());
    EXPECT_EQ(0, empty.size);

    // A directory opens for reading on Linux but yields no bytes.
    const FileBytes directory = LoadWholeFile(dir_.c_str());
    EXPECT_EQ(0, directory.size);

    EXPECT_EQ(-1, LoadWholeFile(nullptr).size);
}

TEST(WholeFile, FileShorterThanItsSizeYieldsOnlyItsBytes) {
    // sysfs files report a size of one page but hold a short text: the loader must hand over the
    // bytes that were read, never the rest of its buffer.
    const char* path = "/sys/devices/system/cpu/online";
    struct stat info {};
    if (stat(path, &info) != 0 || info.st_size <= 16) GTEST_SKIP() << "no sysfs file with a padded size";
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_LT(content.size(), static_cast<std::size_t>(info.st_size));

    const FileBytes file = LoadWholeFile(path);
    ASSERT_TRUE(file.data);
    ASSERT_EQ(static_cast<std::int32_t>(content.size()), file.size);
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(file.data.get()), content.size()));
}

}  // namespace
}  // namespace vexo
