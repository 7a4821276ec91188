#pragma once

#include <cstddef>
#include <vector>

#include "util/byte_source.hpp"

namespace vexo {

// The base64 text held by a byte source, up to its first zero byte, decoded piece by piece so that
// neither the whole text nor its whole decoding is held at one time. The text is cut only where
// the decoder would stand between two groups of four with no '=' seen yet, and never between a
// CR and its LF, so the pieces' bytes joined are the bytes of the whole text decoded at once, and
// some piece is invalid exactly when the whole text is. Everything from the last cut before the
// first '=' on is one piece (for a text from an encoder that is its last few characters).
class Base64Pieces {
public:
    // Reads the text about pieceChars characters at a time (rounded up to a whole group).
    Base64Pieces(const ByteSource& source, std::size_t pieceChars);

    // Decodes the next piece into out from offset at on, growing out when it is too small, and sets
    // written to its byte count (0 once the text is done). False for an invalid text.
    bool DecodeNext(std::vector<unsigned char>& out, std::size_t at, std::size_t& written);
    // Whether every piece was decoded.
    bool done() const { return done_; }

private:
    void ReadMore();
    std::size_t LastCut() const;

    const ByteSource& source_;
    std::size_t pieceChars_;
    std::size_t readTo_ = 0;  // how far the source was read
    bool ended_ = false;      // the text's end (its first zero byte or the source's end) was read
    bool done_ = false;
    std::vector<char> text_;  // what was read and not yet decoded: text_[0..held_)
    std::size_t held_ = 0;
};

}  // namespace vexo
