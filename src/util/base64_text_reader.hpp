#pragma once

#include <cstddef>

#include "util/base64.hpp"
#include "util/byte_source.hpp"

namespace vexo {

// Reads the base64 text held by a byte source (up to its first zero byte, or all of it) piece by
// piece, as cache-sized pieces of the bytes it decodes to: the text is read once, front to back,
// and neither it nor its bytes are held whole.
class Base64TextReader {
public:
    // Characters read a piece.
    static constexpr std::size_t kPieceLength = 64 * 1024;
    // The most bytes one piece yields, and the room each Next needs.
    static constexpr std::size_t kMaxPieceBytes = Base64PieceDecoder::DecodedBound(kPieceLength);

    // Reads the text through textRoom, which holds kPieceLength bytes (a caller's kept buffer, so
    // that no call maps fresh pages for it).
    Base64TextReader(const ByteSource& text, unsigned char* textRoom);

    // Decodes the next piece into out (room for kMaxPieceBytes); *written gets its bytes. goesOn
    // while more text follows, ended with the last bytes of a valid text, invalid for a text that
    // is not base64. Nothing more is read after ended or invalid.
    Base64PieceDecoder::Result Next(unsigned char* out, std::size_t* written);

private:
    const ByteSource& text_;
    std::size_t read_ = 0;
    unsigned char* piece_;
    Base64PieceDecoder decoder_;
    Base64PieceDecoder::Result end_ = Base64PieceDecoder::Result::goesOn;  // how the text ended, once it has
};

}  // namespace vexo
