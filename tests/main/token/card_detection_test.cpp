/*
 * Loads a scriptable PKCS#11 module and checks driver loading, token listing, token selection and
 * card detection on one library record. A scenario has to be written before the driver is loaded,
 * and the steps then depend on each other: listing needs a loaded driver, and selecting needs the
 * slots that listing found. They share the card session in the record, so a test sees what one
 * step leaves for the next. Detection goes through the native publishing path, because its effect
 * on the stored report is part of what is checked.
 */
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
#include "state/library.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::RunStep;
using test::StepReport;

namespace fs = std::filesystem;

// The directory is set at build time, so the module is found whatever the working directory is.
const std::string kFakeModule = std::string(VEXO_TEST_FIXTURE_DIR) + "/libfake_cryptoki.so";

// The fault-injecting module, with a scenario written for the test, and the library record that
// the detection natives work on.
class CardDetectionTest : public ::testing::Test {
protected:
    // The driver goes first, then the variable that names its scenario. The environment belongs to
    // the process, so a value left behind would reach the next test.
    void TearDown() override {
        UnloadDriver(card());
        unsetenv("VEXO_FAKE_P11_SCENARIO");
    }
    // Overwrites the same file on each call, so a test can load several scenarios in turn; each
    // takes effect with the Load that follows it.
    void Scenario(const std::string& text) {
        const fs::path file = dir_ / "scenario.p11";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the module can read the file.
        std::ofstream(file) << text;
        setenv("VEXO_FAKE_P11_SCENARIO", file.c_str(), 1);
    }

    CardSession& card() { return library_.token.card; }
    StepReport Load(const char* module) {
        return RunStep([&](Operation& op) { return LoadDriver(op, library_.cryptoReady, card(), module); });
    }
    StepReport List(char* labels, unsigned int capacity) {
        return RunStep([&](Operation& op) { return ListTokens(op, card(), labels, capacity); });
    }
    StepReport Select(const char* label) {
        return RunStep([&](Operation& op) { return SelectToken(op, card(), label); });
    }
    // Card detection as jniGetCardStatus runs it: the answer does not touch Java's status.
    int DetectCardAsNative() {
        return test::AsNative(library_.report, Publish::messageOnly, [&](Operation& op) {
            return static_cast<int>(
                DetectCard(op, library_.token.settings, library_.cryptoReady, card(), library_.token.selection));
        });
    }

    Library library_;
    test::TempFolder folder_;
    // Initialised from folder_, so it must stay declared after it.
    fs::path dir_ = folder_.path();
};

// The name is matched with regard to case, as the lower-case spelling falls to type 3, the answer
// for unknown and empty names. A directory in front does not disturb the match.
TEST_F(CardDetectionTest, CardTypeFollowsTheDriverName) {
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"VEXOPKCS11V3.dll", 2},   {"VEXODaVARPKCS11V3.dll", 1},
        {"/opt/x/dkck232.dll", 4}, {"vexopkcs11v3.dll", 3},
        {"other.so", 3},           {"", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type, static_cast<int>(CardTypeOfDriver(c.name))) << c.name;
}

TEST_F(CardDetectionTest, LoadFailuresAndMissingPieces) {
    // A null path and a path that cannot be loaded give the same status, and only the message
    // tells them apart.
    StepReport report = Load(nullptr);
    EXPECT_EQ(status::driverLoadFailed, report.status);
    EXPECT_EQ("no pkcs11 driver!!", report.message);
    EXPECT_TRUE(library_.cryptoReady);  // the first load initialises the crypto library

    report = Load("/nowhere/driver.so");
    EXPECT_EQ(status::driverLoadFailed, report.status);
    EXPECT_EQ("create PKCS11_CTX_load Error!!", report.message);
    EXPECT_EQ(nullptr, card().context);

    // Each step runs as the table is built, in its order.
    char labels[64] = {};
    // Nothing is loaded here, so two conditions fail at once in the rows with a null argument.
    // Their messages show that the argument is checked before the driver or slots.
    const struct {
        StepReport report;
        int status;
        const char* message;
    } cases[] = {
        {List(nullptr, 0), status::tokenListFailed, "para p error!!"},
        {List(labels, sizeof labels), status::tokenListFailed, "no load CTX!!"},
        {Select(nullptr), status::tokenSelectFailed, "no para slot data!!"},
        {Select("x"), status::tokenSelectFailed, "no load slots!!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, c.report.status) << c.message;
        EXPECT_EQ(c.message, c.report.message);
    }
}

TEST_F(CardDetectionTest, ListsLabelsInSlotOrderAndSelectsByExactLabel) {
    // Four slots, the second without a token. The label list skips it, but slotCount and the slot
    // indexes still count it, which is why the second "Alpha" is slots[3].
    Scenario(
        "slot\ntoken label=\"Alpha\"\nslot\nslot\ntoken label=\"Beta Card\"\n"
        "slot\ntoken label=\"Alpha\"\n");
    ASSERT_EQ(0, Load(kFakeModule.c_str()).status);
    char labels[4096] = {};
    ASSERT_EQ(0, List(labels, sizeof labels).status);
    EXPECT_STREQ("Alpha,Beta Card,Alpha,", labels);
    EXPECT_EQ(4u, card().slotCount);

    ASSERT_EQ(0, Select("Alpha").status);
    EXPECT_EQ(&card().slots[3], card().currentSlot);  // the last slot with the label

    // The step is called on an operation kept by the test, not through Select, so that its message
    // can be read again after the driver is unloaded.
    Operation op;
    EXPECT_EQ(status::tokenSelectFailed, SelectToken(op, card(), "alpha"));
    // A failed selection also drops the earlier one: "Alpha" was selected before this call.
    EXPECT_EQ(nullptr, card().currentSlot);
    const std::string message(op.message().view());
    EXPECT_NE(std::string::npos, message.find("PKCS11 library")) << message;
    EXPECT_NE(std::string::npos, message.find("no token available")) << message;

    // Unloading keeps the operation's message.
    UnloadDriver(card());
    EXPECT_EQ(message, op.message().view());
    EXPECT_EQ(nullptr, card().context);
    EXPECT_EQ(0u, card().slotCount);
}

// Slots without tokens and no slots at all give the same answer. A token whose information cannot
// be read keeps that status but carries the PKCS#11 error as its message.
TEST_F(CardDetectionTest, ListingWithoutTokensOrSlots) {
    Scenario("slot\nslot\n");
    ASSERT_EQ(0, Load(kFakeModule.c_str()).status);
    char labels[64] = {};
    StepReport listed = List(labels, sizeof labels);
    EXPECT_EQ(status::tokenListFailed, listed.status);
    EXPECT_EQ("no token!!", listed.message);

    Scenario("library description=\"No slots\"\n");
    ASSERT_EQ(0, Load(kFakeModule.c_str()).status);
    listed = List(labels, sizeof labels);
    EXPECT_EQ(status::tokenListFailed, listed.status);
    EXPECT_EQ("no token!!", listed.message);

    Scenario("slot\ntoken label=\"T\"\nanswer C_GetTokenInfo CKR_DEVICE_ERROR\n");
    ASSERT_EQ(0, Load(kFakeModule.c_str()).status);
    listed = List(labels, sizeof labels);
    EXPECT_EQ(status::tokenListFailed, listed.status);
    EXPECT_NE(std::string::npos, listed.message.find("PKCS11_check_token:Device error")) << listed.message;
}

TEST_F(CardDetectionTest, LabelListNeverOverflows) {
    // 200 tokens with 32-character labels need 6600 characters; the list keeps whole labels only.
    std::string scenario;
    for (int i = 0; i < 200; ++i) {
        char label[40];
        // "Token " and 26 digits make 32 characters, 33 with the comma, so 200 labels need 6600.
        std::snprintf(label, sizeof label, "Token %026d", i);
        scenario += std::string("slot\ntoken label=\"") + label + "\"\n";
    }
    Scenario(scenario);
    ASSERT_EQ(0, Load(kFakeModule.c_str()).status);
    // Sixteen guard bytes follow the 4096 the function is told about; a write past the capacity
    // would change them.
    char labels[4096 + 16];
    std::memset(labels, 0, 4096);
    std::memset(labels + 4096, 'G', 16);
    ASSERT_EQ(0, List(labels, 4096).status);
    EXPECT_EQ(std::string(16, 'G'), std::string(labels + 4096, 16));
    const std::string list(labels);
    EXPECT_LE(list.size(), 4095u);
    // One byte of the 4096 is for the ending zero. 4095 / 33 gives 124 whole labels, or 4092
    // characters; the three left over stay unused, as no part of a label is written.
    EXPECT_EQ(124u * 33, list.size());  // 124 labels and their commas fit
    EXPECT_EQ(',', list.back());
}

TEST_F(CardDetectionTest, WithoutAReaderAnEarlierSelectionSurvives) {
    // The PC/SC client looks for its daemon at this socket, where none listens.
    setenv("PCSCLITE_CSOCK_NAME", (dir_ / "no-daemon.comm").c_str(), 1);
    Scenario("slot\ntoken label=\"Card\"\n");
    // The listed driver is not on the search path: only the list matters, detection never gets to it.
    test::AsNative(library_.report, Publish::statusOnly, [&](Operation& op) {
        return SetTokenType(op, 2, "VEXOPKCS11V3.dll", library_.token.settings, library_.results.sdaFields);
    });
    ASSERT_EQ(0, Load(kFakeModule.c_str()).status);
    char labels[64] = {};
    ASSERT_EQ(0, List(labels, sizeof labels).status);
    ASSERT_EQ(0, Select("Card").status);
    PKCS11_SLOT* selected = card().currentSlot;
    // Set by hand so that the checks below can tell whether detection rewrote it.
    card().cardType = CardType::vexo;
    library_.report.message.assign("earlier");

    // With no reader to ask, the answer is 2, and the selected slot, the loaded driver, the card
    // type and the stored message all stay as they were.
    EXPECT_EQ(2, DetectCardAsNative());
    EXPECT_EQ(selected, card().currentSlot);
    EXPECT_NE(nullptr, card().context);
    EXPECT_EQ(CardType::vexo, card().cardType);
    EXPECT_EQ("earlier", library_.report.message.view());
    // TearDown clears only the scenario variable, so this one is removed here.
    unsetenv("PCSCLITE_CSOCK_NAME");
}

TEST_F(CardDetectionTest, SoftwareTokenAndEmptyDriverList) {
    // The software type gives 2 with the record left alone. The same record switched to hardware
    // gives 1, with a message and a selection object that exists although no token was found, so
    // the two answers differ in side effects too.
    library_.token.settings.tokenType = TokenType::software;
    library_.report.message.assign("earlier");
    EXPECT_EQ(2, DetectCardAsNative());
    EXPECT_EQ("earlier", library_.report.message.view());
    EXPECT_EQ(nullptr, library_.token.selection.selected);  // nothing changes for a software token

    library_.token.settings.tokenType = TokenType::hardware;  // no driver list yet: no driver, no token
    EXPECT_EQ(1, DetectCardAsNative());
    EXPECT_EQ("No Token!", library_.report.message.view());
    EXPECT_NE(nullptr, library_.token.selection.selected);
}

}  // namespace
}  // namespace vexo
