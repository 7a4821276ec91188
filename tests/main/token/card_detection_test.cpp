#include "main/token/card_detection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/token/driver_list.hpp"
#include "main/token/driver_session.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::AsOperation;

namespace fs = std::filesystem;

const std::string kFakeModule = std::string(VEXO_TEST_FIXTURE_DIR) + "/libfake_cryptoki.so";

// The fault-injecting module, with a scenario written for the test.
class CardDetectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        State() = LibraryState{};
    }
    void TearDown() override {
        UnloadDriver();
        unsetenv("VEXO_FAKE_P11_SCENARIO");
    }
    void Scenario(const std::string& text) {
        const fs::path file = dir_ / "scenario.p11";
        std::ofstream(file) << text;
        setenv("VEXO_FAKE_P11_SCENARIO", file.c_str(), 1);
    }

    test::TempFolder folder_;
    fs::path dir_ = folder_.path();
};

TEST_F(CardDetectionTest, CardTypeFollowsTheDriverName) {
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"VEXOPKCS11V3.dll", 2},   {"VEXODaVARPKCS11V3.dll", 1}, {"/opt/x/dkck232.dll", 4},
        {"vexopkcs11v3.dll", 3},   {"other.so", 3},              {"", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type, static_cast<int>(CardTypeOfDriver(c.name))) << c.name;
}

TEST_F(CardDetectionTest, LoadFailuresAndMissingPieces) {
    EXPECT_EQ(status::driverLoadFailed, AsOperation(LoadDriver, nullptr));
    EXPECT_EQ("no pkcs11 driver!!", State().opMessage.view());
    EXPECT_TRUE(State().cryptoReady);  // the first load initialises the crypto library

    EXPECT_EQ(status::driverLoadFailed, AsOperation(LoadDriver, "/nowhere/driver.so"));
    EXPECT_EQ("create PKCS11_CTX_load Error!!", State().opMessage.view());
    EXPECT_EQ(nullptr, State().context);

    char labels[64] = {};
    EXPECT_EQ(status::tokenListFailed, AsOperation(ListTokens, nullptr, 0));
    EXPECT_EQ("para p error!!", State().opMessage.view());
    EXPECT_EQ(status::tokenListFailed, AsOperation(ListTokens, labels, sizeof labels));
    EXPECT_EQ("no load CTX!!", State().opMessage.view());
    EXPECT_EQ(status::tokenSelectFailed, AsOperation(SelectToken, nullptr));
    EXPECT_EQ("no para slot data!!", State().opMessage.view());
    EXPECT_EQ(status::tokenSelectFailed, AsOperation(SelectToken, "x"));
    EXPECT_EQ("no load slots!!", State().opMessage.view());
}

TEST_F(CardDetectionTest, ListsLabelsInSlotOrderAndSelectsByExactLabel) {
    Scenario(
        "slot\ntoken label=\"Alpha\"\nslot\nslot\ntoken label=\"Beta Card\"\n"
        "slot\ntoken label=\"Alpha\"\n");
    ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
    char labels[4096] = {};
    ASSERT_EQ(0, AsOperation(ListTokens, labels, sizeof labels));
    EXPECT_STREQ("Alpha,Beta Card,Alpha,", labels);
    EXPECT_EQ(4u, State().slotCount);

    ASSERT_EQ(0, AsOperation(SelectToken, "Alpha"));
    EXPECT_EQ(&State().slots[3], State().currentSlot);  // the last slot with the label

    EXPECT_EQ(status::tokenSelectFailed, AsOperation(SelectToken, "alpha"));
    EXPECT_EQ(nullptr, State().currentSlot);
    const std::string message(State().opMessage.view());
    EXPECT_NE(std::string::npos, message.find("PKCS11 library")) << message;
    EXPECT_NE(std::string::npos, message.find("no token available")) << message;

    // Unloading keeps the operation's message.
    UnloadDriver();
    EXPECT_EQ(message, State().opMessage.view());
    EXPECT_EQ(nullptr, State().context);
    EXPECT_EQ(0u, State().slotCount);
}

TEST_F(CardDetectionTest, ListingWithoutTokensOrSlots) {
    Scenario("slot\nslot\n");
    ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
    char labels[64] = {};
    EXPECT_EQ(status::tokenListFailed, AsOperation(ListTokens, labels, sizeof labels));
    EXPECT_EQ("no token!!", State().opMessage.view());

    Scenario("library description=\"No slots\"\n");
    ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
    EXPECT_EQ(status::tokenListFailed, AsOperation(ListTokens, labels, sizeof labels));
    EXPECT_EQ("no token!!", State().opMessage.view());

    Scenario("slot\ntoken label=\"T\"\nanswer C_GetTokenInfo CKR_DEVICE_ERROR\n");
    ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
    EXPECT_EQ(status::tokenListFailed, AsOperation(ListTokens, labels, sizeof labels));
    const std::string message(State().opMessage.view());
    EXPECT_NE(std::string::npos, message.find("PKCS11_check_token:Device error")) << message;
}

TEST_F(CardDetectionTest, LabelListNeverOverflows) {
    // 200 tokens with 32-character labels need 6600 characters; the list keeps whole labels only.
    std::string scenario;
    for (int i = 0; i < 200; ++i) {
        char label[40];
        std::snprintf(label, sizeof label, "Token %026d", i);
        scenario += std::string("slot\ntoken label=\"") + label + "\"\n";
    }
    Scenario(scenario);
    ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
    char labels[4096 + 16];
    std::memset(labels, 0, 4096);
    std::memset(labels + 4096, 'G', 16);
    ASSERT_EQ(0, AsOperation(ListTokens, labels, 4096));
    EXPECT_EQ(std::string(16, 'G'), std::string(labels + 4096, 16));
    const std::string list(labels);
    EXPECT_LE(list.size(), 4095u);
    EXPECT_EQ(124u * 33, list.size());  // 124 labels and their commas fit
    EXPECT_EQ(',', list.back());
}

TEST_F(CardDetectionTest, WithoutAReaderAnEarlierSelectionSurvives) {
    // The PC/SC client looks for its daemon at this socket, where none listens.
    setenv("PCSCLITE_CSOCK_NAME", (dir_ / "no-daemon.comm").c_str(), 1);
    Scenario("slot\ntoken label=\"Card\"\n");
    test::AsNative(Publish::statusOnly, [] { return SetTokenType(2, "VEXOPKCS11V3.dll"); });
    ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
    char labels[64] = {};
    ASSERT_EQ(0, AsOperation(ListTokens, labels, sizeof labels));
    ASSERT_EQ(0, AsOperation(SelectToken, "Card"));
    PKCS11_SLOT* selected = State().currentSlot;
    State().cardType = CardType::vexo;
    State().message.assign("earlier");

    EXPECT_EQ(2, test::AsNative(Publish::messageOnly, [] { return static_cast<int>(DetectCard()); }));
    EXPECT_EQ(selected, State().currentSlot);
    EXPECT_NE(nullptr, State().context);
    EXPECT_EQ(CardType::vexo, State().cardType);
    EXPECT_EQ("earlier", State().message.view());
    unsetenv("PCSCLITE_CSOCK_NAME");
}

TEST_F(CardDetectionTest, SoftwareTokenAndEmptyDriverList) {
    State().tokenType = TokenType::software;
    State().message.assign("earlier");
    EXPECT_EQ(2, test::AsNative(Publish::messageOnly, [] { return static_cast<int>(DetectCard()); }));
    EXPECT_EQ("earlier", State().message.view());
    EXPECT_EQ(nullptr, State().selected);  // nothing changes for a software token

    State().tokenType = TokenType::hardware;  // no driver list yet: no driver, no token
    EXPECT_EQ(1, test::AsNative(Publish::messageOnly, [] { return static_cast<int>(DetectCard()); }));
    EXPECT_EQ("No Token!", State().message.view());
    EXPECT_NE(nullptr, State().selected);
}

}  // namespace
}  // namespace vexo
