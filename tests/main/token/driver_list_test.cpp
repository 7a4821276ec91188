#include "main/token/driver_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"

namespace vexo {
namespace {

// The token type as jniSetTokenType sets it, with the native's copying rule.
int SetTokenTypeAsNative(int tokenType, const char* driverList) {
    return test::AsNative(Publish::statusOnly, [&] { return SetTokenType(tokenType, driverList); });
}

const std::string kLoadable = std::string(VEXO_TEST_FIXTURE_DIR) + "/libprobe_driver.so";

class DriverListTest : public ::testing::Test {
protected:
    void SetUp() override { State() = LibraryState{}; }
};

TEST_F(DriverListTest, EmptyNamesAreSkippedAndPathsWork) {
    const std::string list = "," + kLoadable + ",," + kLoadable + ",";
    EXPECT_EQ(0, SetTokenTypeAsNative(2, list.c_str()));
    EXPECT_EQ(0, State().status);
    EXPECT_EQ(list, State().driverList.view());
    ASSERT_NE(nullptr, State().sdaFields);
}

TEST_F(DriverListTest, StopsAtTheFirstMissingModule) {
    const std::string list = kLoadable + ",/nowhere/first.so,/nowhere/second.so";
    EXPECT_EQ(status::driverProbeFailed, SetTokenTypeAsNative(7, list.c_str()));
    EXPECT_EQ("No /nowhere/first.so Pkcs11 driver!", State().message.view());
    EXPECT_EQ(TokenType::hardware, State().tokenType);

    // A later success sets status 0 but keeps the earlier message.
    EXPECT_EQ(0, SetTokenTypeAsNative(1, kLoadable.c_str()));
    EXPECT_EQ(0, State().status);
    EXPECT_EQ("No /nowhere/first.so Pkcs11 driver!", State().message.view());
    EXPECT_EQ(TokenType::software, State().tokenType);
}

TEST_F(DriverListTest, OnlyTheFirst255CharactersAreProbed) {
    // The name that crosses the 255th character is cut there and so cannot load.
    const std::string filler(250, ',');
    const std::string list = filler + kLoadable;
    EXPECT_EQ(status::driverProbeFailed, SetTokenTypeAsNative(2, list.c_str()));
    EXPECT_EQ("No " + kLoadable.substr(0, 5) + " Pkcs11 driver!", State().message.view());
}

TEST_F(DriverListTest, AFreshAttributeBlockEachTime) {
    SetTokenTypeAsNative(2, "");
    State().sdaFields->value(2).assign("old");
    SetTokenTypeAsNative(2, "");
    EXPECT_TRUE(State().sdaFields->value(2).empty());
}

}  // namespace
}  // namespace vexo
