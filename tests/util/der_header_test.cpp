/*
 * Checks how DER headers are read under two rule sets and how they are written. A table pairs
 * header bytes with the reading expected from the strict and the cryptoLibrary rules, and each
 * entry is read at two buffer positions. A separate round trip appends headers for lengths around
 * the size boundaries and reads them back with the default rules.
 */
#include "util/der_header.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vexo {
namespace {

using Bytes = std::vector<unsigned char>;

// What a reading gives: refused, or the identifier octet, the header size and the length.
struct Reading {
    bool accepted = false;
    unsigned char tag = 0;
    // Counts the identifier and length octets from the header's own start, so it stays the same
    // when the header sits at position 3.
    std::size_t size = 0;
    // The announced content length, which may reach past the buffer: 0x30 0x81 0x80 is accepted
    // with length 128 although no content follows.
    std::size_t length = 0;
};
constexpr Reading kRefused{};

struct HeaderCase {
    const char* what;
    Bytes bytes;
    Reading strict;
    Reading cryptoLibrary;
};

TEST(DerHeader, ReadsUnderBothRules) {
    // The rules part on two points. Five or more length octets are refused by strict, yet 0x85
    // followed by 0, 0, 0, 0, 7 gives cryptoLibrary length 7. A high-tag number below 31 is folded
    // into one octet by cryptoLibrary only: 0x3F 0x10 becomes 0x20 | 0x10 = 0x30, while strict
    // reports 0x3F.
    const HeaderCase cases[] = {
        {"short length", {0x04, 0x03, 1, 2, 3}, {true, 0x04, 2, 3}, {true, 0x04, 2, 3}},
        {"one length octet", {0x30, 0x81, 0x80}, {true, 0x30, 3, 0x80}, {true, 0x30, 3, 0x80}},
        {"one length octet, value that fits the short form",
         {0x04, 0x81, 0x00},
         {true, 0x04, 3, 0},
         {true, 0x04, 3, 0}},
        {"four length octets, leading zeros", {0x04, 0x84, 0, 0, 1, 0}, {true, 0x04, 6, 0x100}, {true, 0x04, 6, 0x100}},
        {"five length octets, leading zeros", {0x04, 0x85, 0, 0, 0, 0, 7}, kRefused, {true, 0x04, 7, 7}},
        {"nine length octets, leading zeros", {0x04, 0x89, 0, 0, 0, 0, 0, 0, 0, 0, 7}, kRefused, {true, 0x04, 11, 7}},
        {"length beyond a size_t", {0x04, 0x89, 1, 0, 0, 0, 0, 0, 0, 0, 0}, kRefused, kRefused},
        {"indefinite length", {0x30, 0x80, 0, 0}, kRefused, kRefused},
        {"length octets past the end", {0x04, 0x82, 0x01}, kRefused, kRefused},
        {"no length octet", {0x04}, kRefused, kRefused},
        {"high-tag form of SEQUENCE", {0x3F, 0x10, 0x00}, {true, 0x3F, 3, 0}, {true, 0x30, 3, 0}},
        {"high-tag form of [0], padded", {0xBF, 0x80, 0x80, 0x00, 0x01, 0xAA}, {true, 0xBF, 5, 1}, {true, 0xA0, 5, 1}},
        {"high tag number 31", {0x1F, 0x1F, 0x00}, {true, 0x1F, 3, 0}, {true, 0x1F, 3, 0}},
        {"high tag number 144", {0x1F, 0x81, 0x10, 0x00}, {true, 0x1F, 4, 0}, {true, 0x1F, 4, 0}},
        {"high tag running past the end", {0x1F, 0x81, 0x82}, kRefused, kRefused},
        {"high tag without length", {0x3F, 0x10}, kRefused, kRefused},
    };
    for (const auto& c : cases) {
        for (const DerHeaderRules rules : {DerHeaderRules::strict, DerHeaderRules::cryptoLibrary}) {
            const Reading& expected = rules == DerHeaderRules::strict ? c.strict : c.cryptoLibrary;
            const std::string where =
                std::string(c.what) + (rules == DerHeaderRules::strict ? ", strict" : ", lenient");
            // The same header further into a buffer reads the same, its end being the buffer's.
            for (const std::size_t pos : {std::size_t{0}, std::size_t{3}}) {
                Bytes bytes(pos, 0xEE);
                bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
                DerHeader header;
                ASSERT_EQ(expected.accepted, ReadDerHeader(bytes.data(), bytes.size(), pos, header, rules)) << where;
                if (!expected.accepted) continue;
                EXPECT_EQ(expected.tag, header.tag) << where;
                EXPECT_EQ(expected.size, header.size) << where;
                EXPECT_EQ(expected.length, header.length) << where;
            }
        }
    }
}

TEST(DerHeader, StrictIsTheDefault) {
    // The five length octets make strict refuse this; its high-tag form alone would pass, as the
    // table shows.
    const Bytes bytes = {0x3F, 0x10, 0x85, 0, 0, 0, 0, 0};
    DerHeader header;
    EXPECT_FALSE(ReadDerHeader(bytes.data(), bytes.size(), 0, header));
    EXPECT_TRUE(ReadDerHeader(bytes.data(), bytes.size(), 0, header, DerHeaderRules::cryptoLibrary));
}

TEST(DerHeader, WrittenHeadersReadBackInTheShortestForm) {
    // One identifier octet, one length octet and, from 128 on, as many further octets as the
    // length needs: 65536 takes three, so 1 + 1 + 3 = 5.
    const struct {
        std::size_t length;
        std::size_t headerSize;
    } cases[] = {{0, 2},        {127, 2},        {128, 3},   {255, 3},
                 {256, 4},      {65535, 4},      {65536, 5}, {(1u << 24) - 1, 5},
                 {1u << 24, 6}, {0x7FFFFFFFu, 6}};
    for (const auto& c : cases) {
        Bytes out;
        AppendDerHeader(out, 0x04, c.length);
        ASSERT_EQ(c.headerSize, out.size()) << c.length;
        EXPECT_EQ(c.headerSize + c.length, DerElementSize(c.length)) << c.length;
        DerHeader header;
        ASSERT_TRUE(ReadDerHeader(out.data(), out.size(), 0, header)) << c.length;
        EXPECT_EQ(0x04, header.tag);
        EXPECT_EQ(c.headerSize, header.size) << c.length;
        EXPECT_EQ(c.length, header.length) << c.length;
    }
}

}  // namespace
}  // namespace vexo
