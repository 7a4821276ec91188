#include "main/crypto/base64_pieces.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/checked_byte_source.hpp"
#include "util/base64.hpp"

namespace vexo {
namespace {

using Bytes = std::vector<unsigned char>;

struct Decoded {
    bool valid = false;
    Bytes bytes;
};

// The text up to its first zero byte decoded at once: what the pieces must give.
Decoded WholeAtOnce(const std::string& text) {
    Decoded whole;
    const std::size_t end = std::min(text.size(), std::strlen(text.c_str()));
    whole.valid = DecodeBase64Text(text.data(), end, whole.bytes);
    if (!whole.valid) whole.bytes.clear();
    return whole;
}

// The text decoded piece by piece, the pieces laid one after the other in one buffer as the
// cipher lays them; the source checks that each byte is read once, in order.
Decoded InPieces(const std::string& text, std::size_t pieceChars) {
    const test::CheckedByteSource source(Bytes(text.begin(), text.end()));
    Base64Pieces pieces(source, pieceChars);
    Decoded joined;
    std::vector<unsigned char> out;
    std::size_t at = 0;
    joined.valid = true;
    for (int guard = 0; !pieces.done(); ++guard) {
        std::size_t written = 0;
        if (!pieces.DecodeNext(out, at, written)) {
            joined.valid = false;
            return joined;
        }
        at += written;
        if (guard > 100000) {
            ADD_FAILURE() << "no end";
            break;
        }
    }
    // Done is done: nothing more comes.
    std::size_t written = 99;
    EXPECT_TRUE(pieces.DecodeNext(out, at, written));
    EXPECT_EQ(0u, written);
    joined.bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(at));
    return joined;
}

std::string Text(std::size_t bytes) {
    Bytes data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 37 + i / 7);
    std::string text;
    EXPECT_TRUE(EncodeBase64Text(data.data(), data.size(), text));
    return text;
}

// The text with a line break after every lineLength characters (and at its end when asked).
std::string Lines(const std::string& text, std::size_t lineLength, const std::string& lineBreak, bool atEnd) {
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += lineLength) {
        lines += text.substr(at, lineLength);
        if (at + lineLength < text.size() || atEnd) lines += lineBreak;
    }
    return lines;
}

// Wherever the pieces fall, they decode to the bytes of the whole text, and a text is refused in
// pieces exactly when it is refused at once: line breaks of both kinds anywhere (a CR LF split
// across two reads included), padding, a third '=', characters after a '=', characters outside the
// alphabet, a lone CR, a zero byte that ends the text, an unfinished last group.
TEST(Base64Pieces, PiecesJoinedAreTheWholeTextDecoded) {
    const std::string plain = Text(201);   // no padding
    const std::string onePad = Text(62);   // "=" last
    const std::string twoPads = Text(61);  // "==" last
    const std::string middle = plain.substr(0, 100);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"one group", "QUJD"},
        {"whole text", plain},
        {"one pad", onePad},
        {"two pads", twoPads},
        {"LF lines of 64", Lines(plain, 64, "\n", false)},
        {"CR LF lines of 76, one at the end", Lines(onePad, 76, "\r\n", true)},
        {"CR LF lines of 3", Lines(twoPads, 3, "\r\n", false)},
        {"LF lines of 1", Lines(plain, 1, "\n", true)},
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
        const Decoded whole = WholeAtOnce(text);
        for (const std::size_t pieceChars : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 64u, 1000u}) {
            const Decoded pieces = InPieces(text, pieceChars);
            EXPECT_EQ(whole.valid, pieces.valid) << name << ", pieces of " << pieceChars;
            if (whole.valid && pieces.valid) {
                EXPECT_EQ(whole.bytes, pieces.bytes) << name << ", pieces of " << pieceChars;
            }
        }
    }
}

}  // namespace
}  // namespace vexo
