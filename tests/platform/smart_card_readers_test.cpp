#include "platform/smart_card_readers.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/test_files.hpp"

namespace vexo {
namespace {

// Set by the run beside a PC/SC daemon of the test's own (tests/fixtures/with_pcscd.sh) to the
// first reader name that daemon shows.
const char* ExpectedReader() {
    return std::getenv("VEXO_TEST_PCSC_READER");
}

TEST(SmartCardReaders, NoServiceListsNothing) {
    if (ExpectedReader()) GTEST_SKIP() << "this run has a PC/SC service";
    // The client looks for the service at this socket only.
    const test::TempFolder dir;
    setenv("PCSCLITE_CSOCK_NAME", dir.file("no-service.comm").c_str(), 1);
    char buffer[2048] = {};
    EXPECT_FALSE(platform::ListSmartCardReaders(buffer, 2000));
    EXPECT_EQ(buffer[0], '\0');
}

TEST(SmartCardReaders, ListsTheAttachedReaders) {
    const char* expected = ExpectedReader();
    if (!expected) GTEST_SKIP() << "runs beside the test's own PC/SC daemon (platform_readers_pcscd)";
    char buffer[2048] = {};
    ASSERT_TRUE(platform::ListSmartCardReaders(buffer, 2000));
    EXPECT_EQ(std::string(buffer), expected);
    // The names follow one another and the list ends in an empty one within the capacity.
    std::size_t at = 0;
    while (at < 2000 && buffer[at] != '\0') at += std::strlen(buffer + at) + 1;
    EXPECT_LT(at, 2000u);

    // A capacity too small for the list is a failed listing.
    EXPECT_FALSE(platform::ListSmartCardReaders(buffer, 4));
}

}  // namespace
}  // namespace vexo
