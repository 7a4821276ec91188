/*
 * Checks the code that turns DER bytes into dotted identifier text and into three type and value
 * pairs. Inputs are written as hex strings, which Hex turns into bytes; Sequence puts an outer
 * header around attributes, and Walk runs the reader on fresh fields and copies the six texts out
 * for comparison. Tables of cases cover well-formed, cut-off and odd encodings. The later tests
 * look at what Walk can't show: texts left untouched, and reads past the end, which hit an
 * unreadable page and crash the run.
 */
#include "main/cert/sda_fields.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexo {
namespace {

std::vector<unsigned char> Hex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') digits += c;
    }
    // Digits are taken in pairs once the blanks are gone, so a single digit left at the end is
    // dropped without notice and an empty string gives no bytes.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

using Pairs = std::array<std::string, 6>;  // type 1, value 1, type 2, value 2, type 3, value 3

// The bytes may be an empty vector, whose data() can be null, so the reader must cope with length
// 0. The copies in Pairs outlive the local fields that the views point into.
Pairs Walk(const std::vector<unsigned char>& bytes) {
    SdaFields fields;
    ReadSdaFields(bytes.data(), bytes.size(), fields);
    Pairs texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = std::string(fields.texts[i].view());
    return texts;
}

// The first number holds two components: 88 37 is 8 * 128 + 55 = 1079, and 1079 - 80 = 999 gives
// 2.999. In the 2.25 case, A0 contributes 32 and five more groups of 7 bits follow, so the
// component is 32 * 2^35 = 2^40.
TEST(OidToText, DottedDecimal) {
    const struct {
        std::string content;
        std::string text;
    } cases[] = {
        {"55 04 03", "2.5.4.3"},
        {"2A 86 48 86 F7 0D 01 09 01", "1.2.840.113549.1.9.1"},
        {"06", "0.6"},
        {"06 01", "0.6.1"},
        {"88 37", "2.999"},
        {"2A 86", "1.2"},  // the open last component is dropped
        {"", ""},
        {"69 A0 80 80 80 80 00", "2.25.1099511627776"},  // a component beyond 32 bits
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> content = Hex(c.content);
        EXPECT_EQ(c.text, OidToText(content.data(), content.size())) << c.content;
    }
}

// Attribute: SEQUENCE { OID 2.5.4.5, SET { PrintableString "AB" } } and friends.
const std::string kSerialAB = "30 0B 06 03 55 04 05 31 04 13 02 41 42";
const std::string kCnUtf8 = "30 0C 06 03 55 04 03 31 05 0C 03 61 62 63";          // 2.5.4.3 = "abc"
const std::string kOidValue = "30 0E 06 03 55 04 2A 31 07 06 05 2B 06 01 05 07";  // 2.5.4.42 = 1.3.6.1.5.7
const std::string kFourth = "30 0A 06 02 2A 03 31 04 0C 02 34 34";                // 1.2.3 = "44"

// The length is counted from the decoded bytes, not the characters: one 13-byte attribute gives
// "30 0D ". It is written as a single short-form byte, so inner must stay below 128 bytes; at 128
// the header would read as an indefinite length.
std::string Sequence(const std::string& inner) {
    const std::size_t length = Hex(inner).size();
    char header[16];
    std::snprintf(header, sizeof header, "30 %02zX ", length);
    return header + inner;
}

TEST(ReadSdaFields, AttributesFillPairsInOrder) {
    const struct {
        const char* what;
        std::string der;
        Pairs texts;
    } cases[] = {
        {"one", Sequence(kSerialAB), {"2.5.4.5", "AB", "", "", "", ""}},
        {"two", Sequence(kSerialAB + kCnUtf8), {"2.5.4.5", "AB", "2.5.4.3", "abc", "", ""}},
        {"three",
         Sequence(kSerialAB + kCnUtf8 + kOidValue),
         {"2.5.4.5", "AB", "2.5.4.3", "abc", "2.5.4.42", "1.3.6.1.5.7"}},
        {"four: nothing is written past the third pair",
         Sequence(kSerialAB + kCnUtf8 + kOidValue + kFourth),
         {"2.5.4.5", "AB", "2.5.4.3", "abc", "2.5.4.42", "1.3.6.1.5.7"}},
        {"a SET with two values: the second is the next pair's type until the next identifier",
         Sequence("30 0F 06 03 55 04 05 31 08 13 02 41 42 0C 02 43 44" + kCnUtf8),
         {"2.5.4.5", "AB", "2.5.4.3", "abc", "", ""}},
        {"a SET with two values as the last attribute",
         Sequence(kSerialAB + "30 0F 06 03 55 04 03 31 08 13 02 41 42 0C 02 43 44"),
         {"2.5.4.5", "AB", "2.5.4.3", "AB", "CD", ""}},
        {"a value of another tag is skipped by its length and the pair stays open",
         Sequence("30 18 06 03 2B 06 01 31 11 18 0F 31 39 38 30 30 31 30 31 30 30 30 30 30 30 5A" + kSerialAB),
         {"2.5.4.5", "AB", "", "", "", ""}},
        {"an INTEGER between attributes", Sequence("02 02 01 00" + kSerialAB), {"2.5.4.5", "AB", "", "", "", ""}},
        {"long-form lengths",
         "30 81 11 30 81 0E 06 03 55 04 05 31 81 06 13 82 00 02 41 42",
         {"2.5.4.5", "AB", "", "", "", ""}},
        {"a high tag number is skipped whole",
         Sequence("9F 81 01 02 55 55" + kSerialAB),
         {"2.5.4.5", "AB", "", "", "", ""}},
        {"a text is cut at its first zero byte",
         Sequence("30 0C 06 03 55 04 05 31 05 0C 03 41 00 42"),
         {"2.5.4.5", "A", "", "", "", ""}},
        {"a string that runs past the end ends the walk",
         "30 0B 30 09 06 03 55 04 05 31 04 13 10 41 42",
         {"2.5.4.5", "", "", "", "", ""}},
        {"a long-form length past the end",
         "30 0B 30 09 06 03 55 04 05 31 04 13 84 FF FF FF FF 41",
         {"2.5.4.5", "", "", "", "", ""}},
        {"more length bytes than a length holds",
         "30 0A 06 03 55 04 05 31 85 01 01 01 01 01",
         {"2.5.4.5", "", "", "", "", ""}},
        {"an indefinite length ends the walk",
         "30 80 30 0B 06 03 55 04 05 31 04 13 02 41 42",
         {"", "", "", "", "", ""}},
        {"a tag without a length byte", "30 05 06 03 55 04 05 31", {"2.5.4.5", "", "", "", "", ""}},
        {"an empty value", "", {"", "", "", "", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.texts, Walk(Hex(c.der))) << c.what;
}

// The hand-written lengths depend on each other: 0x128 is the 296 characters, 0x12C adds their 4
// header bytes, 0x135 adds the identifier and the SET header, and 0x1B7 is 313 + 126 bytes for
// both attributes. Change one count and the ones around it must follow.
TEST(ReadSdaFields, TextsAreCutAtTheFieldCapacity) {
    // A 296-character UTF8String and an identifier whose dotted text is far longer than 254.
    std::string value = "30 82 01 35 06 03 55 04 05 31 82 01 2C 0C 82 01 28";
    for (int i = 0; i < 296; ++i) value += " 61";
    std::string longOid = "06 78";
    // The first 7F is 127 - 80 = 47, giving "2.47"; the other 119 each add ".127", so the full
    // text would be 4 + 476 = 480 characters.
    for (int i = 0; i < 120; ++i) longOid += " 7F";
    const std::string der = "30 82 01 B7 " + value + " 30 7C " + longOid + " 31 00";
    const Pairs texts = Walk(Hex(der));
    EXPECT_EQ(std::string(254, 'a'), texts[1]);
    EXPECT_EQ(254u, texts[2].size());
    EXPECT_EQ("2.47.127.127", texts[2].substr(0, 12));
}

TEST(ReadSdaFields, DoesNotWriteOverTextsItDoesNotFill) {
    SdaFields fields;
    // Prefilled so that an untouched text can be told from one set to empty.
    for (auto& t : fields.texts) t.assign("old");
    const std::vector<unsigned char> der = Hex(Sequence(kSerialAB));
    ReadSdaFields(der.data(), der.size(), fields);
    EXPECT_EQ("2.5.4.5", fields.type(1).view());
    EXPECT_EQ("AB", fields.value(1).view());
    EXPECT_EQ("old", fields.type(2).view());
    EXPECT_EQ("old", fields.value(3).view());
}

// Any bytes: the walk ends and reads nothing behind the value, which lies right before a page
// that cannot be read.
TEST(ReadSdaFields, AnyBytesEndTheWalkInsideTheValue) {
    const long page = sysconf(_SC_PAGESIZE);
    void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, area);
    auto* base = static_cast<unsigned char*>(area);
    // With the second page unreadable, one byte read too far stops the process at once instead of
    // passing unnoticed.
    ASSERT_EQ(0, mprotect(base + page, page, PROT_NONE));

    // A fixed seed makes the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(20240501);
    const unsigned char tags[] = {0x30, 0x31, 0x06, 0x0C, 0x13, 0x02, 0x80, 0x81, 0x82, 0x84, 0x1F, 0x9F, 0x00, 0xFF};
    for (int run = 0; run < 20000; ++run) {
        const std::size_t length = random() % 64;
        // The value ends exactly at the page boundary whatever its length; at length 0 the pointer
        // is already on the unreadable page.
        unsigned char* bytes = base + page - length;
        for (std::size_t i = 0; i < length; ++i) {
            // About half the bytes come from tags and length marks, the rest are below 16, so that
            // many elements have lengths that fit and the walk gets deeper than with evenly spread
            // bytes.
            bytes[i] = random() % 2 ? tags[random() % sizeof tags] : static_cast<unsigned char>(random() % 16);
        }
        SdaFields fields;
        ReadSdaFields(bytes, length, fields);
        for (const auto& t : fields.texts) ASSERT_LE(t.length(), 254u);
    }
    munmap(area, 2 * page);
}

}  // namespace
}  // namespace vexo
