/*
 * Checks platform::FileStream against real files: what it refuses to open, how it tells the end of
 * a file from a failed read, and that it stays with the file it opened first. Each test works in a
 * TempFolder of its own. The two tests of failing and growing files need file_faults preloaded,
 * pick their fault through the file's name, and are skipped in a run without it.
 */
#include "platform/file_stream.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/file_faults.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

// Reads in blocks of three so that even short content takes several calls: "linked" needs two full
// reads and a third that returns 0. A stream that is not open also returns 0, so an empty result
// alone does not prove an empty file.
std::string ReadRest(platform::FileStream& stream) {
    std::string content;
    char block[3];
    while (const std::size_t got = stream.read(block, sizeof block)) content.append(block, got);
    return content;
}

TEST(FileStream, NamesThatOpenNothing) {
    const test::TempFolder dir;
    const std::string missing = dir.file("missing");
    // The cast gives the list one element type, const char*, which a bare nullptr would not. The
    // label is built apart because a std::string cannot be made from a null path.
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
    // The length is given because the text holds null bytes: 3 + 1 + 3 + 1 + 5 = 13. Without it
    // the string would stop after "one".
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

TEST(FileStream, OnlyRegularFilesOpenAndNoneWaits) {
    // A folder's reads fail, a device's may never end, and a FIFO without a writer would hold the
    // open itself: none of them opens, and the open returns at once.
    const test::TempFolder dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {dir.path(), std::string("/dev/zero"), std::string("/dev/urandom"), std::string("/dev/null"), fifo}) {
        platform::FileStream stream;
        EXPECT_FALSE(stream.open(path.c_str())) << path;
        EXPECT_EQ(stream.size(), -1) << path;
    }
    // A link to a regular file is the file.
    test::WriteFile(dir.file("target"), "linked");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    platform::FileStream linked;
    ASSERT_TRUE(linked.open(dir.file("link").c_str()));
    EXPECT_EQ(ReadRest(linked), "linked");
}

TEST(FileStream, AReadThatFailsIsToldFromTheEndUnderFileFaults) {
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    const test::TempFolder dir;
    const std::string path = dir.file(test::FaultyFileName("read-fails", 4));
    test::WriteFile(path, "abcdefgh");
    platform::FileStream stream;
    ASSERT_TRUE(stream.open(path.c_str()));
    char bytes[8] = {};
    // Eight bytes are asked for and the four that came before the failure are still handed over.
    // The count alone looks like the end of a four-byte file; failed() and AtEnd() tell the
    // difference.
    EXPECT_EQ(stream.read(bytes, sizeof bytes), 4u);
    EXPECT_TRUE(stream.failed());
    EXPECT_FALSE(stream.AtEnd());
}

TEST(FileStream, AtEndTellsAFileThatGrewUnderFileFaults) {
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    const test::TempFolder dir;
    const std::string still = dir.file("still.bin");
    const std::string grows = dir.file(test::FaultyFileName("grows", 8));
    for (const std::string& path : {still, grows}) {
        test::WriteFile(path, "abcdefgh");
        platform::FileStream stream;
        ASSERT_TRUE(stream.open(path.c_str()));
        char bytes[8] = {};
        ASSERT_EQ(stream.read(bytes, sizeof bytes), 8u);
        // Reading exactly the eight bytes written does not show whether more follow. The plain
        // file is at its end, the grown one is not, and growth does not count as a failed read.
        EXPECT_EQ(stream.AtEnd(), path == still) << path;
        EXPECT_FALSE(stream.failed()) << path;
    }
}

TEST(FileStream, KeepsTheFileItOpenedFirst) {
    const test::TempFolder dir;
    test::WriteFile(dir.file("first"), "first");
    test::WriteFile(dir.file("second"), "second file");
    platform::FileStream stream;
    ASSERT_TRUE(stream.open(dir.file("first").c_str()));
    // On an open stream, open() returns true whatever it is given, even null, and leaves the held
    // file alone. True therefore means that a file is open, not that this name was opened.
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
    // A removed file stays readable through its open descriptor, so the next write creates a
    // second file of 32 bytes. A size looked up by name would be 32 instead of 5.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    test::WriteFile(path, "another file under the same name");
    EXPECT_EQ(stream.size(), 5);
    EXPECT_EQ(ReadRest(stream), "12345");
}

}  // namespace
}  // namespace vexo
