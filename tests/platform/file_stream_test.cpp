#include "platform/file_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_files.hpp"

namespace vexo {
namespace {

std::string ReadRest(platform::FileStream& stream) {
    std::string content;
    char block[3];
    while (const std::size_t got = stream.read(block, sizeof block)) content.append(block, got);
    return content;
}

TEST(FileStream, NamesThatOpenNothing) {
    const test::TempFolder dir;
    const std::string missing = dir.file("missing");
    for (const char* path : {static_cast<const char*>(nullptr), "", missing.c_str()}) {
        const std::string what = path ? "\"" + std::string(path) + "\"" : "no path";
        platform::FileStream stream;
        EXPECT_FALSE(stream.open(path)) << what;
        EXPECT_EQ(stream.size(), -1) << what;
        char byte = 0;
        EXPECT_EQ(stream.read(&byte, 1), 0u) << what;
        EXPECT_FALSE(stream.failed()) << what;
    }
}

TEST(FileStream, ReadsToTheEndWithoutCountingTheEndAsFailure) {
    const test::TempFolder dir;
    const std::string content("one\0two\0three", 13);
    test::WriteFile(dir.file("data"), content);
    test::WriteFile(dir.file("empty"), "");
    for (const auto& [name, expected] : {std::pair{"data", content}, std::pair{"empty", std::string()}}) {
        platform::FileStream stream;
        ASSERT_TRUE(stream.open(dir.file(name).c_str())) << name;
        EXPECT_EQ(stream.size(), static_cast<std::int64_t>(expected.size())) << name;
        EXPECT_EQ(ReadRest(stream), expected) << name;
        EXPECT_FALSE(stream.failed()) << name;
    }
}

TEST(FileStream, AReadThatFailsIsToldFromTheEnd) {
    // A folder opens for reading on Linux, but reading it fails.
    const test::TempFolder dir;
    platform::FileStream stream;
    ASSERT_TRUE(stream.open(dir.path().c_str()));
    char byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), 0u);
    EXPECT_TRUE(stream.failed());
}

TEST(FileStream, KeepsTheFileItOpenedFirst) {
    const test::TempFolder dir;
    test::WriteFile(dir.file("first"), "first");
    test::WriteFile(dir.file("second"), "second file");
    platform::FileStream stream;
    ASSERT_TRUE(stream.open(dir.file("first").c_str()));
    EXPECT_TRUE(stream.open(dir.file("second").c_str()));
    EXPECT_TRUE(stream.open(nullptr));
    EXPECT_EQ(ReadRest(stream), "first");

    // Once closed it opens the next file it is given.
    stream.close();
    EXPECT_EQ(stream.size(), -1);
    ASSERT_TRUE(stream.open(dir.file("second").c_str()));
    EXPECT_EQ(ReadRest(stream), "second file");
}

TEST(FileStream, SizeComesFromTheOpenFileNotFromItsName) {
    const test::TempFolder dir;
    const std::string path = dir.file("data");
    test::WriteFile(path, "12345");
    platform::FileStream stream;
    ASSERT_TRUE(stream.open(path.c_str()));
    ASSERT_EQ(std::remove(path.c_str()), 0);
    test::WriteFile(path, "another file under the same name");
    EXPECT_EQ(stream.size(), 5);
    EXPECT_EQ(ReadRest(stream), "12345");
}

}  // namespace
}  // namespace vexo
