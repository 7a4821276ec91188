#include "main/gpki/gpki_card_number.hpp"

#include <gtest/gtest.h>

#include <string>

#include "main/token/driver_session.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"
#include "support/p11_test_support.hpp"

namespace vexo {
namespace {

using test::AsOperation;
using test::FakeScenario;
using test::kFakeModule;

class GpkiCardNumberTest : public ::testing::Test {
protected:
    void SetUp() override { State() = LibraryState{}; }
    void TearDown() override { UnloadDriver(); }

    // Card detection's steps on the fault-injecting module: its token "Card" is selected.
    static void Detect(int cardType) {
        ASSERT_EQ(0, AsOperation(LoadDriver, kFakeModule.c_str()));
        char labels[256] = {};
        ASSERT_EQ(0, AsOperation(ListTokens, labels, 256u));
        ASSERT_EQ(0, AsOperation(SelectToken, "Card"));
        State().cardType = static_cast<CardType>(cardType);
    }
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
            EXPECT_EQ(0, GetPKICardNo(number));
            EXPECT_EQ(c.number, number.view());
            EXPECT_EQ(0, State().opStatus);
            EXPECT_EQ("", State().opMessage.view());
        }
        EXPECT_EQ(0, scenario.count("C_Login"));  // a detected card is enough
    }
}

TEST_F(GpkiCardNumberTest, FailuresLeaveAnEmptyNumber) {
    GpkiCardNumber number;
    // Nothing detected yet.
    number.assign("x");
    EXPECT_EQ(status::gpkiCardNoFailed, GetPKICardNo(number));
    EXPECT_EQ("GetPKICardNo no slot!!", State().opMessage.view());
    EXPECT_EQ(status::gpkiCardNoFailed, State().opStatus);
    EXPECT_TRUE(number.empty());

    // The listing's token read passes; the card number's is refused, every time it is asked.
    FakeScenario scenario(
        "slot\ntoken label=Card serial=1234567890123456\n"
        "answer C_GetTokenInfo CKR_DEVICE_ERROR after=1\n");
    Detect(1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        number.assign("x");
        EXPECT_EQ(status::gpkiCardNoFailed, GetPKICardNo(number));
        EXPECT_EQ("GetPKICardNo C_GetTokenInfo Error!!", State().opMessage.view());
        EXPECT_TRUE(number.empty());
    }
    EXPECT_EQ(3, scenario.count("C_GetTokenInfo"));

    // Once the driver is unloaded there is no slot until the next detection.
    UnloadDriver();
    EXPECT_EQ(status::gpkiCardNoFailed, GetPKICardNo(number));
    EXPECT_EQ("GetPKICardNo no slot!!", State().opMessage.view());
}

TEST_F(GpkiCardNumberTest, TheCardOfType2HasNoNumberAndTheDriverIsNotAsked) {
    FakeScenario scenario("slot\ntoken label=Card serial=1234567890123456\n");
    Detect(2);
    State().opStatus = status::pinIncorrect;
    State().opMessage.assign("PINCode Error!!");
    scenario.clearCalls();

    GpkiCardNumber number;
    number.assign("x");
    EXPECT_EQ(0, GetPKICardNo(number));
    EXPECT_TRUE(number.empty());
    EXPECT_EQ(0, State().opStatus);
    EXPECT_EQ("", State().opMessage.view());
    EXPECT_TRUE(scenario.calls().empty());

    UnloadDriver();  // no slot either: still nothing to report for this card
    EXPECT_EQ(0, GetPKICardNo(number));
}

}  // namespace
}  // namespace vexo
