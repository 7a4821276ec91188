#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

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

Decoded ThroughReader(const std::string& bytes) {
    const MemoryByteSource source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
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
