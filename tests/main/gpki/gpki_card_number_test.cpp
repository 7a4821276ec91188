#include "main/gpki/gpki_card_number.hpp"

#include <gtest/gtest.h>

#include <string>

#include "main/token/driver_session.hpp"
#include "state/card_session.hpp"
#include "state/publish.hpp"
#include "state/report.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"
#include "support/p11_test_support.hpp"

namespace vexo {
namespace {

using test::AsOperation;
using test::FakeScenario;
using test::kFakeModule;
using test::RunStep;
using test::StepReport;

class GpkiCardNumberTest : public ::testing::Test {
protected:
    void TearDown() override { UnloadDriver(card_); }

    // Card detection's steps on the fault-injecting module: its token "Card" is selected.
    void Detect(int cardType) {
        ASSERT_EQ(0, AsOperation(LoadDriver, cryptoReady_, card_, kFakeModule.c_str()));
        char labels[256] = {};
        ASSERT_EQ(0, AsOperation(ListTokens, card_, labels, 256u));
        ASSERT_EQ(0, AsOperation(SelectToken, card_, "Card"));
        card_.cardType = static_cast<CardType>(cardType);
    }

    StepReport ReadNumber(GpkiCardNumber& number) {
        return RunStep([&](Operation& op) { return GetPKICardNo(op, card_, number); });
    }

    bool cryptoReady_ = false;
    CardSession card_;
};

TEST_F(GpkiCardNumberTest, TheSerialFieldExactlyAsTheDriverFillsIt) {
    const struct {
        const char* serial;  // as the scenario writes it
        std::string number;
    } cases[] = {
        {"1234567890123456", "1234567890123456"},
        {"12345", "12345           "},                                    // the driver's blank padding is kept
        {"\" 12\\xFF\"", std::string(" 12\xFF") + std::string(12, ' ')},  // nothing is trimmed
        {"\"1234\\x005678\"", "1234"},                                    // a zero byte ends the text
        {"\"\\x00\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        FakeScenario scenario(std::string("slot\ntoken label=Card serial=") + c.serial + "\n");
        for (int cardType : {1, 3, 4}) {
            Detect(cardType);
            GpkiCardNumber number;
            number.assign("left over");
            const StepReport report = ReadNumber(number);
            EXPECT_EQ(0, report.status);
            EXPECT_EQ("", report.message);
            EXPECT_EQ(c.number, number.view());
        }
        EXPECT_EQ(0, scenario.count("C_Login"));  // a detected card is enough
    }
}

TEST_F(GpkiCardNumberTest, FailuresLeaveAnEmptyNumber) {
    GpkiCardNumber number;
    // Nothing detected yet.
    number.assign("x");
    const StepReport undetected = ReadNumber(number);
    EXPECT_EQ(status::gpkiCardNoFailed, undetected.status);
    EXPECT_EQ("GetPKICardNo no slot!!", undetected.message);
    EXPECT_TRUE(number.empty());

    // The listing's token read passes; the card number's is refused, every time it is asked.
    FakeScenario scenario(
        "slot\ntoken label=Card serial=1234567890123456\n"
        "answer C_GetTokenInfo CKR_DEVICE_ERROR after=1\n");
    Detect(1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        number.assign("x");
        const StepReport refused = ReadNumber(number);
        EXPECT_EQ(status::gpkiCardNoFailed, refused.status);
        EXPECT_EQ("GetPKICardNo C_GetTokenInfo Error!!", refused.message);
        EXPECT_TRUE(number.empty());
    }
    EXPECT_EQ(3, scenario.count("C_GetTokenInfo"));

    // Once the driver is unloaded there is no slot until the next detection.
    UnloadDriver(card_);
    const StepReport unloaded = ReadNumber(number);
    EXPECT_EQ(status::gpkiCardNoFailed, unloaded.status);
    EXPECT_EQ("GetPKICardNo no slot!!", unloaded.message);
}

TEST_F(GpkiCardNumberTest, TheCardOfType2HasNoNumberAndTheDriverIsNotAsked) {
    FakeScenario scenario("slot\ntoken label=Card serial=1234567890123456\n");
    Detect(2);
    // An earlier failure is in the report; the card number's native publishes status and message.
    Report report;
    OperationMessage earlier;
    earlier.assign("PINCode Error!!");
    PublishResult(report, Publish::statusAndMessage, status::pinIncorrect, earlier);
    scenario.clearCalls();

    GpkiCardNumber number;
    number.assign("x");
    EXPECT_EQ(0, test::AsNative(report, Publish::statusAndMessage,
                                [&](Operation& op) { return GetPKICardNo(op, card_, number); }));
    EXPECT_TRUE(number.empty());
    EXPECT_EQ(0, report.opStatus);
    EXPECT_EQ("", report.opMessage.view());
    EXPECT_EQ(0, report.status);
    EXPECT_EQ("", report.message.view());
    EXPECT_TRUE(scenario.calls().empty());

    UnloadDriver(card_);  // no slot either: still nothing to report for this card
    const StepReport unloaded = ReadNumber(number);
    EXPECT_EQ(0, unloaded.status);
    EXPECT_EQ("", unloaded.message);
}

}  // namespace
}  // namespace vexo
