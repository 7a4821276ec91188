#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vexo {
namespace {

struct EncodeCase {
    std::string input;
    std::string text;
};

std::string Repeat(const std::string& part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

TEST(Base64Encode, KnownVectors) {
    const EncodeCase cases[] = {
        {"a", "YQ=="},       {"ab", "YWI="},          {"abc", "YWJj"},
        {"abcd", "YWJjZA=="}, {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xfe\xfd", "//79"},
        {std::string(60, 'x'), Repeat("eHh4", 20)},  // long input, still no line break
    };
    for (const auto& c : cases) {
        std::int32_t needed = 0;
        ASSERT_EQ(-1, Base64Encode(nullptr, &needed, reinterpret_cast<const unsigned char*>(c.input.data()),
                                   static_cast<std::int32_t>(c.input.size())));
        EXPECT_EQ(static_cast<std::int32_t>(c.text.size() + 1), needed) << c.text;
        std::vector<char> out(needed, '#');
        std::int32_t length = needed;
        ASSERT_EQ(0, Base64Encode(out.data(), &length, reinterpret_cast<const unsigned char*>(c.input.data()),
                                  static_cast<std::int32_t>(c.input.size())));
        EXPECT_EQ(static_cast<std::int32_t>(c.text.size()), length);
        EXPECT_EQ(c.text, std::string(out.data()));  // zero-terminated, no line breaks
    }
}

TEST(Base64Encode, CapacityRules) {
    const unsigned char abc[] = {'a', 'b', 'c'};
    char out[8];
    std::int32_t length = 4;
    EXPECT_EQ(-1, Base64Encode(out, &length, abc, 3));
    EXPECT_EQ(5, length);
    length = 5;
    EXPECT_EQ(0, Base64Encode(out, &length, abc, 3));
    EXPECT_EQ(4, length);

    length = -7;  // a negative capacity is too small
    EXPECT_EQ(-1, Base64Encode(out, &length, abc, 3));
    EXPECT_EQ(5, length);

    const unsigned char twenty[20] = {};
    length = 0;
    EXPECT_EQ(-1, Base64Encode(nullptr, &length, twenty, 20));
    EXPECT_EQ(29, length);
}

TEST(Base64Encode, EmptyInputWritesNothing) {
    char out[4] = {'#', '#', '#', '#'};
    std::int32_t length = 4;
    EXPECT_EQ(0, Base64Encode(out, &length, reinterpret_cast<const unsigned char*>(""), 0));
    EXPECT_EQ(4, length);
    EXPECT_EQ('#', out[0]);
}

TEST(Base64Encode, InputTooLargeForA32BitTextIsRefused) {
    // The text of 2^31 - 1 input bytes cannot have a 32-bit length; nothing is read or written.
    std::int32_t length = 0;
    const unsigned char byte = 0;
    EXPECT_EQ(-1, Base64Encode(nullptr, &length, &byte, INT_MAX));
    EXPECT_EQ(0, length);
}

struct DecodeCase {
    std::string text;
    std::string bytes;
    std::int32_t needed;  // capacity reported for a capacity of 0
};

TEST(Base64Decode, ValidTexts) {
    const DecodeCase cases[] = {
        {"QQ==", "A", 3},
        {"QUJD", "ABC", 3},
        {"QUJD=", "ABC", 4},
        {"QQ", "", 2},
        {"QQ=", "", 3},
        {"QUJDQQ", "ABC", 5},
        {"QQ\r\n==", "A", 3},
        {"Q\nQ==", "A", 3},
        {"QQ==\r\n", "A", 3},
        {"AAAA", std::string("\0\0\0", 3), 3},
        {"//79", "\xff\xfe\xfd", 3},
    };
    for (const auto& c : cases) {
        const auto n = static_cast<std::int32_t>(c.text.size());
        std::int32_t length = 0;
        ASSERT_EQ(-1, Base64Decode(nullptr, &length, c.text.data(), n)) << c.text;
        EXPECT_EQ(c.needed, length) << c.text;
        std::vector<unsigned char> out(length, 0xAA);
        ASSERT_EQ(0, Base64Decode(out.data(), &length, c.text.data(), n)) << c.text;
        EXPECT_EQ(c.bytes, std::string(out.begin(), out.begin() + length)) << c.text;
    }
}

TEST(Base64Decode, InvalidTextsLeaveLengthUnchanged) {
    const std::string cases[] = {
        "Q===", "QQ==Q", "QQ==\r", "QQ\r==", "QQ ==", "QQ\t==", std::string("QQ\xc3\xa9", 4),
        "QQ-_", std::string("QQ\0=", 4),
    };
    for (const auto& text : cases) {
        unsigned char out[16];
        std::int32_t length = 16;
        EXPECT_EQ(-1, Base64Decode(out, &length, text.data(), static_cast<std::int32_t>(text.size())));
        EXPECT_EQ(16, length);
    }
}

TEST(Base64Decode, NothingToDecode) {
    std::int32_t length = 9;
    EXPECT_EQ(0, Base64Decode(nullptr, &length, "\r\n", 2));
    EXPECT_EQ(9, length);
    EXPECT_EQ(0, Base64Decode(nullptr, &length, "", 0));
    EXPECT_EQ(9, length);
}

TEST(Base64Text, RoundTripOfEveryByteValue) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256 * 3 + 1; ++i) bytes.push_back(static_cast<unsigned char>(i * 7));
    std::string text;
    ASSERT_TRUE(EncodeBase64Text(bytes.data(), bytes.size(), text));
    EXPECT_EQ(4 * ((bytes.size() + 2) / 3), text.size());
    std::vector<unsigned char> back;
    ASSERT_TRUE(DecodeBase64Text(text.data(), text.size(), back));
    EXPECT_EQ(bytes, back);

    EXPECT_FALSE(DecodeBase64Text("QQ=A", 4, back));
    ASSERT_TRUE(DecodeBase64Text("\r\n", 2, back));
    EXPECT_TRUE(back.empty());
}

}  // namespace
}  // namespace vexo
