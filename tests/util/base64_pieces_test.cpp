#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/checked_byte_source.hpp"
#include "support/text_lines.hpp"
#include "util/base64.hpp"
#include "util/base64_text_reader.hpp"
#include "util/byte_source.hpp"

namespace vexo {
namespace {

using Result = Base64PieceDecoder::Result;
using Bytes = std::vector<unsigned char>;

// What the whole-text decoder gives for the text up to its first zero byte: whether it is valid,
// and its bytes.
struct Decoded {
    bool valid = false;
    Bytes bytes;
};

bool operator==(const Decoded& a, const Decoded& b) {
    return a.valid == b.valid && (!a.valid || a.bytes == b.bytes);
}

Decoded Whole(const std::string& bytes) {
    const std::size_t zero = bytes.find('\0');
    const std::string text = bytes.substr(0, zero);
    Decoded d;
    d.bytes.resize(Base64DecodedBound(text.size()));
    std::size_t written = 0;
    d.valid = DecodeBase64Into(d.bytes.data(), &written, text.data(), text.size());
    d.bytes.resize(written);
    return d;
}

// The same text given to the piece decoder in pieces that end at the given places.
Decoded InPieces(const std::string& bytes, const std::vector<std::size_t>& ends) {
    Base64PieceDecoder decoder;
    Decoded d;
    std::size_t start = 0;
    Result result = Result::goesOn;
    for (std::size_t k = 0; k <= ends.size() && result == Result::goesOn; ++k) {
        const std::size_t end = k < ends.size() ? ends[k] : bytes.size();
        const std::size_t n = end - start;
        Bytes out(Base64PieceDecoder::DecodedBound(n));
        std::size_t written = 0;
        result = decoder.Decode(bytes.data() + start, n, out.data(), &written);
        EXPECT_LE(written, out.size());
        if (result != Result::invalid) d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + written);
        start = end;
    }
    d.valid = result == Result::ended || (result == Result::goesOn && decoder.Finish());
    return d;
}

TEST(Base64Pieces, EverySplitGivesTheWholeTextsBytes) {
    const std::string texts[] = {
        "QUJD",
        "QUJDREVG",
        "QQ==",
        "QUI=",
        "QUJD=",
        "QUJDQQ",
        "QUJD\r\nREVG",
        "QU\r\nJD\nRE\r\nVG\r\n",
        "QUJD\rREVG",
        "QUJD\r",
        "QUJD\n\r",
        "QQ==QUJD",
        "Q===",
        "QUJD REVG",
        std::string("QUJD\0REVG", 9),
        std::string("QUJD\r\0\n", 7),
        std::string("QQ=\0=", 5),
        std::string("\0QUJD", 5),
        "QUJD*",
        "",
    };
    for (const std::string& text : texts) {
        const Decoded whole = Whole(text);
        EXPECT_EQ(whole, InPieces(text, {})) << text;
        for (std::size_t a = 0; a <= text.size(); ++a) {
            EXPECT_EQ(whole, InPieces(text, {a})) << text << " at " << a;
            for (std::size_t b = a; b <= text.size(); ++b)
                EXPECT_EQ(whole, InPieces(text, {a, b})) << text << " at " << a << ", " << b;
        }
    }
}

// A long text of random bytes, with line breaks of both kinds, in pieces of many sizes: the wide
// steps of the decoder meet the piece ends everywhere.
std::string LongText(std::size_t length, std::size_t width) {
    std::mt19937 random(7);
    Bytes data(length);
    for (auto& byte : data) byte = static_cast<unsigned char>(random());
    std::string text;
    EncodeBase64Text(data.data(), data.size(), text);
    if (width == 0) return text;
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += width) {
        lines += text.substr(at, width);
        lines += (at / width) % 2 ? "\r\n" : "\n";
    }
    return lines;
}

TEST(Base64Pieces, LongTextsInPiecesOfEverySize) {
    for (const std::size_t width : {std::size_t{0}, std::size_t{64}, std::size_t{76}}) {
        const std::string text = LongText(5000, width);
        const Decoded whole = Whole(text);
        ASSERT_TRUE(whole.valid);
        for (const std::size_t piece : {1, 2, 3, 4, 5, 7, 16, 31, 32, 33, 47, 64, 65, 77, 1000, 4096}) {
            std::vector<std::size_t> ends;
            for (std::size_t at = piece; at < text.size(); at += piece) ends.push_back(at);
            EXPECT_EQ(whole, InPieces(text, ends)) << width << " " << piece;
        }
    }
}

// The text of the given number of bytes.
std::string Text(std::size_t bytes) {
    Bytes data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 37 + i / 7);
    std::string text;
    EXPECT_TRUE(EncodeBase64Text(data.data(), data.size(), text));
    return text;
}

// Wherever pieces of equal size fall, they decode to the bytes of the whole text, and a text is
// refused in pieces exactly when it is refused at once: line breaks of both kinds anywhere (a CR LF
// split across two pieces included), padding, a third '=', characters after a '=', characters
// outside the alphabet, a lone CR, a zero byte that ends the text, an unfinished last group.
TEST(Base64Pieces, PiecesOfEachSizeJoinedAreTheWholeTextDecoded) {
    const std::string plain = Text(201);   // no padding
    const std::string onePad = Text(62);   // "=" last
    const std::string twoPads = Text(61);  // "==" last
    const std::string middle = plain.substr(0, 100);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"whole text", plain},
        {"one pad", onePad},
        {"two pads", twoPads},
        {"LF lines of 64", test::WithLineBreaks(plain, 64, "\n", false)},
        {"CR LF lines of 76, one at the end", test::WithLineBreaks(onePad, 76, "\r\n")},
        {"CR LF lines of 3", test::WithLineBreaks(twoPads, 3, "\r\n", false)},
        {"LF lines of 1", test::WithLineBreaks(plain, 1, "\n")},
        {"only line breaks", "\n\r\n\n\r\n"},
        {"line breaks after the padding", twoPads + "\n\r\n\n"},
        {"a third pad", twoPads + "="},
        {"a pad after line breaks", onePad + "\n\r\n="},
        {"a pad then more", middle + "QQ==" + middle},
        {"a pad in the middle of a group", middle + "Q=QQ" + middle},
        {"an unfinished last group", plain + "QU"},
        {"an unfinished group of one pad", plain + "QUJ="},
        {"a character outside the alphabet", middle + "*" + middle},
        {"a blank", middle + " " + middle},
        {"a lone CR", middle + "\r" + middle},
        {"a CR last", plain + "\r"},
        {"a zero byte ends the text", middle + std::string(1, '\0') + "*not read*"},
        {"a zero byte inside a group", plain.substr(0, 102) + std::string(1, '\0') + plain.substr(103)},
        {"a byte above 127", middle + "\xC3" + middle},
    };
    // Invalid characters and zero bytes at every place of a short text.
    for (std::size_t at = 0; at <= 12; ++at) {
        cases.push_back({"'!' at " + std::to_string(at), Text(9).insert(at, "!")});
        cases.push_back({"LF at " + std::to_string(at), Text(9).insert(at, "\n")});
        cases.push_back({"CR LF at " + std::to_string(at), Text(9).insert(at, "\r\n")});
        cases.push_back({"zero at " + std::to_string(at), Text(9).insert(at, std::string(1, '\0'))});
    }
    for (const auto& [name, text] : cases) {
        const Decoded whole = Whole(text);
        for (const std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 64u, 1000u}) {
            std::vector<std::size_t> ends;
            for (std::size_t at = piece; at < text.size(); at += piece) ends.push_back(at);
            EXPECT_EQ(whole, InPieces(text, ends)) << name << ", pieces of " << piece;
        }
    }
}

// The text through the reader; the source checks that each byte it reads is read once, in order.
Decoded ThroughReader(const std::string& bytes) {
    const test::CheckedByteSource source(Bytes(bytes.begin(), bytes.end()));
    Bytes textRoom(Base64TextReader::kPieceLength);
    Base64TextReader reader(source, textRoom.data());
    Decoded d;
    Bytes out(Base64TextReader::kMaxPieceBytes);
    for (;;) {
        std::size_t written = 0;
        const Result result = reader.Next(out.data(), &written);
        EXPECT_LE(written, out.size());
        if (result == Result::invalid) return d;
        d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + written);
        if (result == Result::ended) {
            d.valid = true;
            // Nothing more is read once the text has ended.
            EXPECT_EQ(Result::ended, reader.Next(out.data(), &written));
            EXPECT_EQ(0u, written);
            return d;
        }
    }
}

TEST(Base64Pieces, TheReaderGivesTheWholeTextsBytes) {
    const std::size_t piece = Base64TextReader::kPieceLength;
    std::string brokenAtPiece = LongText(200000, 0);
    brokenAtPiece.insert(piece - 1, "\r\n");
    std::string loneCrAtPiece = brokenAtPiece;
    loneCrAtPiece[piece] = 'A';
    const std::string texts[] = {
        LongText(200000, 0),
        LongText(200000, 64),
        LongText(200000, 76),
        LongText(3 * piece / 4, 0),
        brokenAtPiece,
        loneCrAtPiece,
        LongText(200000, 0) + std::string(1, '\0') + "not read *",
        LongText(200000, 0) + "\r",
        LongText(200000, 0).substr(0, piece) + "*" + LongText(1000, 0),
        "QUJD",
        "",
    };
    for (const std::string& text : texts) EXPECT_EQ(Whole(text), ThroughReader(text)) << text.size();
}

}  // namespace
}  // namespace vexo
