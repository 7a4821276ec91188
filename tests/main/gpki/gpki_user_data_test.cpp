#include "main/gpki/gpki_user_data.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "state/operation.hpp"
#include "state/publish.hpp"
#include "state/report.hpp"
#include "state/results.hpp"
#include "state/status_codes.hpp"
#include "support/p11_test_support.hpp"

// These tests run with the stand-in card library of tests/fixtures on the loader's search path.
namespace vexo {
namespace {

using test::TempFolder;
using test::WriteFile;

// The openssl library's base64 of the bytes, to check ours against.
std::string Base64(const std::vector<unsigned char>& bytes) {
    // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a closing zero
    // byte: 10 bytes need 4 * 4 + 1 = 17.
    std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(text.data(), bytes.data(), static_cast<int>(bytes.size()));
    // The returned count leaves out the closing zero, so those 10 bytes give a string of 16
    // characters.
    return std::string(reinterpret_cast<const char*>(text.data()), n);
}

std::vector<unsigned char> Repeat(unsigned char byte, std::size_t count) {
    // Round brackets choose the constructor taking a count; braces would ask for a list of two
    // elements.
    return std::vector<unsigned char>(count, byte);
}

class GpkiUserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VEXO_FAKE_CARD_ANSWER", folder_.file("answer.txt").c_str(), 1);
        setenv("VEXO_FAKE_CARD_LOG", folder_.file("calls.log").c_str(), 1);
        // Gives Calls() a file to read even when the library is never reached.
        WriteFile(folder_.file("calls.log"), "");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so later tests would otherwise inherit
        // paths into this test's folder.
        unsetenv("VEXO_FAKE_CARD_ANSWER");
        unsetenv("VEXO_FAKE_CARD_LOG");
    }
    void Answer(const std::string& text) const { WriteFile(folder_.file("answer.txt"), text); }
    std::string Calls() const {
        const std::vector<unsigned char> bytes = test::ReadFile(folder_.file("calls.log"));
        return std::string(bytes.begin(), bytes.end());
    }
    // Leaves data of an earlier read, to show that each read starts afresh.
    void EarlierRead() {
        std::memset(data_.bytes, 0x5A, GpkiUserData::kCapacity);
        data_.length = 100;
        data_.delivered = true;
    }
    // An earlier operation's failure, published as the read's native publishes.
    void EarlierFailure(int result, const char* message) {
        OperationMessage text;
        text.assign(message);
        PublishResult(report_, Publish::statusAndMessage, result, text);
    }
    // Runs the read as its native does: a read that does not run publishes nothing.
    std::optional<int> Read(const char* first, const char* second) {
        Operation op;
        // An empty optional means the read did not apply to the card type, which differs from a
        // result of 0: publishing 0 would wipe the earlier failure from the report.
        const std::optional<int> result = ReadGPKIUserData(op, cardType_, first, second, data_);
        if (result) PublishResult(report_, Publish::statusAndMessage, *result, op.message());
        return result;
    }
    std::string Text() const { return GPKIUserDataText(cardType_, data_); }

    TempFolder folder_;
    CardType cardType_ = CardType::daVar;
    GpkiUserData data_;
    Report report_;
};

TEST_F(GpkiUserDataTest, WhatAReadKeeps) {
    const std::vector<unsigned char> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // On success the count is held within 0 to 4096, then the data ends at the first FF from the
    // third byte on: 41 FF followed by fill keeps 2 bytes, FF included. A failure is not cut this
    // way, so 41 42 FF stays 3 bytes long. The length and the text can disagree: a first byte of
    // zero keeps length 2 but yields no text.
    const struct {
        const char* name;
        const char* answer;
        int status;
        std::size_t length;
        std::vector<unsigned char> text;  // the bytes the getter's base64 text holds
    } cases[] = {
        {"ten bytes then fill", "data 0102030405060708090A\nfill FF 256\n", 0, 10, ten},
        {"fill after the first two bytes", "data 41FF\nfill FF 256\n", 0, 2, {0x41, 0xFF}},
        {"no fill keeps the delivered length", "data 4142434445\n", 0, 5, {'A', 'B', 'C', 'D', 'E'}},
        {"two bytes", "data 41FF\n", 0, 2, {0x41, 0xFF}},
        {"one byte", "data 41\n", 0, 1, {0x41}},
        {"the whole buffer without fill", "fill 41 4096\n", 0, 4096, Repeat(0x41, 4096)},
        {"a count beyond the buffer", "fill 41 4096\ncount 5000\n", 0, 4096, Repeat(0x41, 4096)},
        {"a count beyond the buffer, with fill", "data 4142\nfill FF 4096\ncount 2147483647\n", 0, 2, {'A', 'B'}},
        {"a negative count", "data 4142\ncount -5\n", 0, 0, {}},
        {"a first byte of zero", "data 0041\nfill FF 16\n", 0, 2, {}},
        {"success delivering nothing", "", 0, 0, {}},
        {"a failure that wrote nothing", "result 7\ncount 4096\n", 7, 4096, {}},
        {"a failure keeps what it delivered, uncut", "result -3\ndata 4142FF\n", -3, 3, {'A', 'B', 0xFF}},
        {"a failure with a count beyond the buffer", "result 9\nfill 41 4096\ncount 9999\n", 9, 4096, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because the comparison below expects exactly one logged call.
        WriteFile(folder_.file("calls.log"), "");
        Answer(c.answer);
        EarlierRead();
        EarlierFailure(1, "earlier");
        EXPECT_EQ(c.status, Read("1234567-1234567", "secret"));
        EXPECT_EQ(c.status, report_.opStatus);
        EXPECT_EQ("", report_.opMessage.view());
        EXPECT_EQ(c.status, report_.status);
        EXPECT_EQ("", report_.message.view());
        EXPECT_EQ(c.length, data_.length);
        EXPECT_EQ(c.text.empty() ? "" : Base64(c.text), Text());
        // The 15 is the length of the first text, 7 + 1 + 7. The buffer must arrive with all 4096
        // bytes zero although EarlierRead filled it with 5A.
        EXPECT_EQ("readUserData 0 \"1234567-1234567\" 15 \"secret\" capacity=4096 zeroed=4096\n", Calls());
    }
}

TEST_F(GpkiUserDataTest, ArgumentsAndTheGetterBeforeAnyRead) {
    EXPECT_EQ("", Text());

    Answer("data 4142\n");
    EXPECT_EQ(0, Read(nullptr, nullptr));  // absent texts go as empty ones
    EXPECT_EQ(0, Read("", "x"));
    EXPECT_EQ(
        "readUserData 0 \"\" 0 \"\" capacity=4096 zeroed=4096\n"
        "readUserData 0 \"\" 0 \"x\" capacity=4096 zeroed=4096\n",
        Calls());
    // Bytes 41 42 make three characters and one pad. The second read replaced the first one's data
    // rather than adding to it.
    EXPECT_EQ("QUI=", Text());
    EXPECT_EQ("QUI=", Text());  // kept, not handed over
}

TEST_F(GpkiUserDataTest, OtherCardsReadNothingAndChangeNothing) {
    Answer("data 4142\n");
    ASSERT_EQ(0, Read("a", "b"));
    // Snapshot holding the single type-1 call; an equal log after the loop proves that no other
    // card type added a line.
    const std::string calls = Calls();
    for (int cardType : {0, 2, 3, 4}) {
        SCOPED_TRACE(cardType);
        cardType_ = static_cast<CardType>(cardType);
        EarlierFailure(status::pinIncorrect, "PINCode Error!!");
        EXPECT_EQ(std::nullopt, Read("a", "b"));
        EXPECT_EQ(status::pinIncorrect, report_.opStatus);
        EXPECT_EQ("PINCode Error!!", report_.opMessage.view());
        EXPECT_EQ(status::pinIncorrect, report_.status);
        EXPECT_EQ("PINCode Error!!", report_.message.view());
        // The getter looks at the current card type too, so the text is empty although the two
        // bytes are still held.
        EXPECT_EQ("", Text());
    }
    EXPECT_EQ(calls, Calls());  // the card library was not called
    cardType_ = CardType::daVar;
    EXPECT_EQ("QUI=", Text());  // the data of the type-1 read is still there
}

}  // namespace
}  // namespace vexo
