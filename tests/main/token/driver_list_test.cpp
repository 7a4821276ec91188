/*
 * Exercises setting a token type with a comma-separated driver list, whose names are probed in
 * order until one cannot be loaded. Each test runs the operation through the fixture, which
 * publishes the outcome into a Library, and then checks the return value, the report and the
 * stored settings. The Library is new for each test, so state carries over only between calls
 * within one test.
 */
#include "main/token/driver_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "state/library.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"

namespace vexo {
namespace {

const std::string kLoadable = std::string(VEXO_TEST_FIXTURE_DIR) + "/libprobe_driver.so";

class DriverListTest : public ::testing::Test {
protected:
    // The token type as jniSetTokenType sets it, with the native's copying rule.
    int SetTokenTypeAsNative(int tokenType, const char* driverList) {
        return test::AsNative(library_.report, Publish::statusOnly, [&](Operation& op) {
            return SetTokenType(op, tokenType, driverList, library_.token.settings, library_.results.sdaFields);
        });
    }

    Library library_;
};

TEST_F(DriverListTest, EmptyNamesAreSkippedAndPathsWork) {
    // Splits into five names, of which the first, third and fifth are empty.
    const std::string list = "," + kLoadable + ",," + kLoadable + ",";
    EXPECT_EQ(0, SetTokenTypeAsNative(2, list.c_str()));
    EXPECT_EQ(0, library_.report.status);
    EXPECT_EQ(list, library_.token.settings.driverList.view());
    ASSERT_NE(nullptr, library_.results.sdaFields);
}

TEST_F(DriverListTest, StopsAtTheFirstMissingModule) {
    const std::string list = kLoadable + ",/nowhere/first.so,/nowhere/second.so";
    EXPECT_EQ(status::driverProbeFailed, SetTokenTypeAsNative(7, list.c_str()));
    EXPECT_EQ("No /nowhere/first.so Pkcs11 driver!", library_.report.message.view());
    // The failed probe still leaves a token type behind: hardware after 7, which the call with 1
    // below must turn into software.
    EXPECT_EQ(TokenType::hardware, library_.token.settings.tokenType);

    // A later success sets status 0 but keeps the earlier message.
    EXPECT_EQ(0, SetTokenTypeAsNative(1, kLoadable.c_str()));
    EXPECT_EQ(0, library_.report.status);
    EXPECT_EQ("No /nowhere/first.so Pkcs11 driver!", library_.report.message.view());
    EXPECT_EQ(TokenType::software, library_.token.settings.tokenType);
}

TEST_F(DriverListTest, OnlyTheFirst255CharactersAreProbed) {
    // The name that crosses the 255th character is cut there and so cannot load.
    const std::string filler(250, ',');
    // 250 commas leave room for 5 characters of the path, 250 + 5 = 255, so the message names just
    // those 5.
    const std::string list = filler + kLoadable;
    EXPECT_EQ(status::driverProbeFailed, SetTokenTypeAsNative(2, list.c_str()));
    EXPECT_EQ("No " + kLoadable.substr(0, 5) + " Pkcs11 driver!", library_.report.message.view());
}

TEST_F(DriverListTest, AFreshAttributeBlockEachTime) {
    SetTokenTypeAsNative(2, "");
    // Marks the block so that a reused one would show up as a non-empty value after the second
    // call.
    library_.results.sdaFields->value(2).assign("old");
    SetTokenTypeAsNative(2, "");
    EXPECT_TRUE(library_.results.sdaFields->value(2).empty());
}

}  // namespace
}  // namespace vexo
