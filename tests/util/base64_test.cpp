/*
 * Tests the base64 encoder and decoder against fixed tables and against DecodeByRules and
 * EncodeByRules, which apply the same rules one character or group at a time. The calls with a
 * capacity are made in two steps: with too little room they return -1 and store the capacity
 * needed, and with that much room they return 0 and store the length written. Random input comes
 * from generators with fixed seeds, so a failing text turns up again in the next run. Output
 * buffers are filled with a marker, and several have spare room at the end, so that a write past
 * the allowed range shows.
 */
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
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
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xfe\xfd", "//79"},
        {std::string(60, 'x'), Repeat("eHh4", 20)},  // long input, still no line break
    };
    for (const auto& c : cases) {
        std::int32_t needed = 0;
        ASSERT_EQ(-1, Base64Encode(nullptr, &needed, reinterpret_cast<const unsigned char*>(c.input.data()),
                                   static_cast<std::int32_t>(c.input.size())));
        // The capacity counts the terminating zero and the length stored on success does not:
        // "YQ==" needs 5 and then reports 4.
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
    // Three bytes give four characters and the zero, so 4 is one too few and 5 just fits.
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
    // 20 bytes make six full groups and a rest of two, so seven groups of four characters plus the
    // zero need 29.
    length = 0;
    EXPECT_EQ(-1, Base64Encode(nullptr, &length, twenty, 20));
    EXPECT_EQ(29, length);
}

TEST(Base64Encode, EmptyInputWritesNothing) {
    char out[4] = {'#', '#', '#', '#'};
    std::int32_t length = 4;
    // Success here does not mean a terminated string: with no input not even the zero is stored,
    // and the length keeps the capacity passed in.
    EXPECT_EQ(0, Base64Encode(out, &length, reinterpret_cast<const unsigned char*>(""), 0));
    EXPECT_EQ(4, length);
    EXPECT_EQ('#', out[0]);
}

TEST(Base64Encode, InputTooLargeForA32BitTextIsRefused) {
    // The text of 2^31 - 1 input bytes cannot have a 32-bit length; nothing is read or written.
    std::int32_t length = 0;
    // The text would have 4 * 715827883 = 2863311532 characters, more than INT_MAX. Just one byte
    // lies behind the pointer, so the size must be refused before any reading. The length stays 0,
    // unlike the answer for a buffer that is too small.
    const unsigned char byte = 0;
    EXPECT_EQ(-1, Base64Encode(nullptr, &length, &byte, INT_MAX));
    EXPECT_EQ(0, length);
}

struct DecodeCase {
    std::string text;
    std::string bytes;
    std::int32_t needed;  // capacity reported for a capacity of 0
};

// The capacity needed comes from the number of characters without line breaks, pads included, and
// can exceed the bytes decoded. "QUJDQQ" has six characters and needs (6 * 6 + 7) >> 3 = 5, but
// gives three bytes because its unfinished last group is dropped.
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
        "Q===",
        "QQ==Q",
        "QQ==\r",
        "QQ\r==",
        "QQ ==",
        "QQ\t==",
        std::string("QQ\xc3\xa9", 4),
        "QQ-_",
        std::string("QQ\0=", 4),
    };
    for (const auto& text : cases) {
        unsigned char out[16];
        // Room for 16 bytes is more than any of these texts needs, so -1 can only mean that the
        // text itself is refused.
        std::int32_t length = 16;
        EXPECT_EQ(-1, Base64Decode(out, &length, text.data(), static_cast<std::int32_t>(text.size())));
        EXPECT_EQ(16, length);
    }
}

TEST(Base64Decode, NothingToDecode) {
    // With nothing to decode the answer is 0 even for a null buffer, and the length is left alone,
    // not set to 0. A caller that asks for the capacity must therefore treat 0 as a finished call.
    std::int32_t length = 9;
    EXPECT_EQ(0, Base64Decode(nullptr, &length, "\r\n", 2));
    EXPECT_EQ(9, length);
    EXPECT_EQ(0, Base64Decode(nullptr, &length, "", 0));
    EXPECT_EQ(9, length);
}

// The decoding rules written out character by character, as the oracle for the fast codec: a
// first pass that validates and counts, a second that decodes complete groups of four.
struct ReferenceDecode {
    int result = 0;           // 0 or -1
    std::int32_t needed = 0;  // capacity needed, 0 when nothing is to be decoded
    std::string bytes;
};

ReferenceDecode DecodeByRules(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    ReferenceDecode r;
    const std::size_t n = text.size();
    std::int64_t count = 0;
    int pads = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // A CR is skipped only right before an LF, which the next round skips in turn. A lone CR
        // falls through to the alphabet check and is refused.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') continue;
        if (c == '\n') continue;
        if (c == '=') {
            // Only the number of pads is limited, not their place in a group, so "QUJD=" and "QQ="
            // pass.
            if (++pads > 2) return {-1, 0, ""};
        } else if (alphabet.find(c) == std::string::npos || c == '\0') {
            return {-1, 0, ""};
        } else if (pads > 0) {
            // After a pad only another pad or line breaks may follow, so "QQ==Q" ends here.
            return {-1, 0, ""};
        }
        ++count;
    }
    // An empty text or one of line breaks alone is valid and needs no room.
    if (count == 0) return r;
    // Six bits for each character, pads too, rounded up to whole bytes: "QQ==" needs (24 + 7) >> 3
    // = 3, though it decodes to one byte.
    r.needed = static_cast<std::int32_t>((6 * count + 7) >> 3);
    std::uint32_t accumulator = 0;
    int inGroup = 0, groupBytes = 3;
    for (const char c : text) {
        // Any CR can be skipped without looking ahead, since the first pass has refused the lone
        // ones.
        if (c == '\r' || c == '\n') continue;
        if (c == '=') {
            // A pad takes one byte from the group but still shifts, so the data stays in the top
            // bits. "QQ==" builds 0x410000 with groupBytes at 1, and only 0x41, "A", is written.
            --groupBytes;
            accumulator <<= 6;
        } else {
            accumulator = (accumulator << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        }
        if (++inGroup == 4) {
            if (groupBytes > 0) r.bytes += static_cast<char>(accumulator >> 16);
            if (groupBytes > 1) r.bytes += static_cast<char>(accumulator >> 8);
            if (groupBytes > 2) r.bytes += static_cast<char>(accumulator);
            // groupBytes needs no reset: it changes only at a pad, and after that at most one more
            // pad can come, too few to fill another group.
            inGroup = 0;
            accumulator = 0;
        }
    }
    // Characters still waiting in an unfinished group are dropped without an error.
    return r;
}

std::string EncodeByRules(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes above 127 from becoming negative where char is signed, which would
        // spoil the table indexes.
        const unsigned b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]),
                       b2 = static_cast<unsigned char>(bytes[i + 2]);
        text += {alphabet[b0 >> 2], alphabet[((b0 & 3) << 4) | (b1 >> 4)], alphabet[((b1 & 15) << 2) | (b2 >> 6)],
                 alphabet[b2 & 63]};
    }
    // One byte left over gives two characters and two pads. For "a", 0x61, the indexes are 0x61 >>
    // 2 = 24 and (0x61 & 3) << 4 = 16, which makes "YQ==".
    if (bytes.size() - i == 1) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        text += {alphabet[b0 >> 2], alphabet[(b0 & 3) << 4], '=', '='};
    } else if (bytes.size() - i == 2) {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        text += {alphabet[b0 >> 2], alphabet[((b0 & 3) << 4) | (b1 >> 4)], alphabet[(b1 & 15) << 2], '='};
    }
    return text;
}

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string bytes(n, '\0');
    // The generator's raw output is fixed by the C++ standard, unlike that of the library's
    // distributions, so a seed gives the same bytes everywhere.
    for (auto& b : bytes) b = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Texts around the places where the fast path hands over to the character-wise one: line breaks,
// pads and foreign bytes at every position of texts of every length up to a few groups of eight.
std::vector<std::string> TextsAroundEveryPosition() {
    std::mt19937 rng(7);
    // The zero byte is built with a length because a plain "\0" literal would turn into an empty
    // string.
    const std::string inserts[] = {
        "\n", "\r\n", "\r", "=", "==", "===", " ", "\t", "-", "\x80", std::string(1, '\0'), "\n\n", "\r\r\n", "=\r\n="};
    std::vector<std::string> texts;
    // Lengths up to 40 bytes cover all three kinds of ending and give texts of up to 56
    // characters.
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string text = EncodeByRules(RandomBytes(rng, n));
        texts.push_back(text);
        // Unpadded forms: texts whose last group is incomplete.
        for (std::size_t cut = 1; cut <= 3 && cut <= text.size(); ++cut)
            texts.push_back(text.substr(0, text.size() - cut));
        // The last position lies behind the final character, so inserts also land after the
        // padding.
        for (std::size_t at = 0; at <= text.size(); ++at)
            for (const auto& insert : inserts) texts.push_back(text.substr(0, at) + insert + text.substr(at));
    }
    // Line-broken texts as mail and PEM tools write them.
    for (const std::size_t line : {64, 76}) {
        // 1000 bytes give 1336 characters, a multiple of neither 64 nor 76, so the last line is a
        // short one in both forms.
        const std::string text = EncodeByRules(RandomBytes(rng, 1000));
        for (const char* lineBreak : {"\n", "\r\n"}) {
            std::string broken;
            for (std::size_t at = 0; at < text.size(); at += line) broken += text.substr(at, line) + lineBreak;
            texts.push_back(broken);
        }
    }
    return texts;
}

TEST(Base64Decode, AgreesWithTheRulesEverywhere) {
    for (const auto& text : TextsAroundEveryPosition()) {
        const ReferenceDecode expected = DecodeByRules(text);
        const auto n = static_cast<std::int32_t>(text.size());
        std::int32_t length = 0;
        const int queried = Base64Decode(nullptr, &length, text.data(), n);
        // A refused text and one with nothing to decode both leave the length at 0, and only the
        // return value tells them apart.
        if (expected.result != 0 || expected.needed == 0) {
            EXPECT_EQ(expected.result, queried) << text;
            EXPECT_EQ(0, length) << text;
        } else {
            ASSERT_EQ(-1, queried) << text;
            ASSERT_EQ(expected.needed, length) << text;
            // Exactly the capacity needed: nothing may be written past it, nor on a failure.
            std::vector<unsigned char> out(static_cast<std::size_t>(length) + 8, 0xAA);
            ASSERT_EQ(0, Base64Decode(out.data(), &length, text.data(), n)) << text;
            EXPECT_EQ(expected.bytes, std::string(out.begin(), out.begin() + length)) << text;
            // The check starts at the needed capacity and not at length, which by now holds the
            // decoded count. The decoder is free to use the room between the two.
            for (std::size_t k = static_cast<std::size_t>(expected.needed); k < out.size(); ++k)
                ASSERT_EQ(0xAA, out[k]) << text;
        }
        if (expected.result != 0) {
            // The refused texts are all short ones that would fit into 64 bytes, so the failure
            // cannot come from the capacity. The buffer must keep its marker in full, which means
            // a text is checked to its end before anything is written.
            unsigned char out[64];
            std::memset(out, 0xAA, sizeof out);
            std::int32_t capacity = sizeof out;
            EXPECT_EQ(-1, Base64Decode(out, &capacity, text.data(), n)) << text;
            EXPECT_EQ(static_cast<std::int32_t>(sizeof out), capacity) << text;
            EXPECT_EQ(std::string(sizeof out, '\xAA'), std::string(out, out + sizeof out)) << text;
        }

        // The forms without a capacity must accept and refuse the same texts. For them a text with
        // nothing to decode is a success with no bytes.
        std::vector<unsigned char> bytes;
        ASSERT_EQ(expected.result == 0, DecodeBase64Text(text.data(), text.size(), bytes)) << text;
        if (expected.result == 0) {
            EXPECT_EQ(expected.bytes, std::string(bytes.begin(), bytes.end())) << text;
            // The one-pass form stays inside the bound it promises.
            std::vector<unsigned char> bounded(Base64DecodedBound(text.size()) + 8, 0xAA);
            std::size_t written = 0;
            ASSERT_TRUE(DecodeBase64Into(bounded.data(), &written, text.data(), text.size())) << text;
            EXPECT_EQ(expected.bytes, std::string(bounded.begin(), bounded.begin() + written)) << text;
            for (std::size_t k = Base64DecodedBound(text.size()); k < bounded.size(); ++k)
                ASSERT_EQ(0xAA, bounded[k]) << text;
        }
    }
}

TEST(Base64Decode, EveryByteValueAtEveryPlaceOfALongText) {
    // Long enough for the widest step of the fast path, twice over.
    std::mt19937 rng(3);
    // 72 bytes divide evenly by three, so the text has 96 characters and no pads.
    const std::string text = EncodeByRules(RandomBytes(rng, 72));
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            std::string changed = text;
            changed[at] = static_cast<char>(value);
            // A changed text is not always invalid. An LF leaves 95 characters and so drops the
            // last group, while "=" passes only in the last place, since elsewhere a letter
            // follows it.
            const ReferenceDecode expected = DecodeByRules(changed);
            std::vector<unsigned char> out(Base64DecodedBound(changed.size()));
            std::size_t written = 0;
            const bool valid = DecodeBase64Into(out.data(), &written, changed.data(), changed.size());
            ASSERT_EQ(expected.result == 0, valid) << value << " at " << at;
            if (valid) {
                ASSERT_EQ(expected.bytes, std::string(out.begin(), out.begin() + written)) << value << " at " << at;
            }
        }
    }
}

TEST(Base64Encode, AgreesWithTheRulesAndEncodesInBlocks) {
    std::mt19937 rng(11);
    for (std::size_t n = 0; n <= 64; ++n) {
        const std::string bytes = RandomBytes(rng, n);
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        std::string text;
        ASSERT_TRUE(EncodeBase64Text(in, n, text));
        EXPECT_EQ(EncodeByRules(bytes), text);
        ASSERT_EQ(Base64TextLength(n), text.size());

        // Blocks of a multiple of three bytes give consecutive parts of the same text.
        std::string blockwise(Base64TextLength(n) + 1, '#');
        // Nine bytes become twelve characters, so the block at byte 18 goes to character 18 / 3 *
        // 4 = 24. Only the last block may be shorter, because pads in the middle would break the
        // text.
        for (std::size_t at = 0; at < n; at += 9) {
            const std::size_t block = n - at < 9 ? n - at : 9;
            EncodeBase64Into(&blockwise[at / 3 * 4], in + at, block);
        }
        // The "#" behind the text must survive: this form writes no terminating zero.
        EXPECT_EQ(text + "#", blockwise);
    }
}

TEST(Base64Text, RoundTripOfEveryByteValue) {
    std::vector<unsigned char> bytes;
    // 7 and 256 share no factor, so each run of 256 steps yields every byte value once, and three
    // runs bring each value to each place in a group of three. The one extra byte makes the text
    // end in two pads.
    for (int i = 0; i < 256 * 3 + 1; ++i) bytes.push_back(static_cast<unsigned char>(i * 7));
    std::string text;
    ASSERT_TRUE(EncodeBase64Text(bytes.data(), bytes.size(), text));
    EXPECT_EQ(4 * ((bytes.size() + 2) / 3), text.size());
    std::vector<unsigned char> back;
    ASSERT_TRUE(DecodeBase64Text(text.data(), text.size(), back));
    EXPECT_EQ(bytes, back);

    EXPECT_FALSE(DecodeBase64Text("QQ=A", 4, back));
    // Line breaks alone are a valid text of no bytes, and the vector that took 769 bytes above has
    // to come out empty.
    ASSERT_TRUE(DecodeBase64Text("\r\n", 2, back));
    EXPECT_TRUE(back.empty());
}

}  // namespace
}  // namespace vexo
