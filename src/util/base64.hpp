#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexo {

// Standard base64 (RFC 4648 alphabet, '=' padding), no line breaks on output. The decoder skips
// LF and CR LF anywhere; any other character outside the alphabet, a third '=', or an alphabet
// character after a '=' makes the text invalid. Characters after the last complete group of four
// produce nothing.
//
// *length holds the output capacity on entry. On success it becomes the number of characters
// (encoder, the terminating zero not counted) or bytes (decoder) written; when the capacity is too
// small it becomes the capacity needed and the result is -1 with nothing written. An empty input
// returns 0 and leaves *length and the output untouched. An invalid text, or an input whose text
// would not fit a 32-bit length, returns -1 with *length unchanged.
int Base64Encode(char* out, std::int32_t* length, const unsigned char* in, std::int32_t inLength);
int Base64Decode(unsigned char* out, std::int32_t* length, const char* in, std::int32_t inLength);

// Characters of the text of n bytes: 4 * ceil(n / 3).
constexpr std::size_t Base64TextLength(std::size_t n) {
    return (n + 2) / 3 * 4;
}
// Bytes that a text of n characters can decode to at most.
constexpr std::size_t Base64DecodedBound(std::size_t n) {
    return n / 4 * 3;
}

// Writes the Base64TextLength(n) characters of in[0..n) to out, without a terminator. Input
// blocks whose length is a multiple of 3 encode to consecutive parts of one text.
void EncodeBase64Into(char* out, const unsigned char* in, std::size_t n);

// Decodes in[0..n) into out, which must hold Base64DecodedBound(n) bytes, in one pass; *written
// gets the bytes decoded. False for an invalid text, which may leave part of its bytes in out.
bool DecodeBase64Into(unsigned char* out, std::size_t* written, const char* in, std::size_t n);

// Decodes a text that arrives in pieces, by the rules above (a CR LF split between two pieces
// included), into the bytes the whole text decodes to. The text ends at its first zero byte, or
// where its pieces end; what follows a zero byte is not read.
class Base64PieceDecoder {
public:
    enum class Result {
        goesOn,   // the piece is decoded; more may follow
        ended,    // a zero byte ended the text, which is valid; nothing after it counts
        invalid,  // the text is not base64; what was written of this piece counts for nothing
    };

    // Bytes that a piece of n characters can decode to at most (the group begun before included).
    static constexpr std::size_t DecodedBound(std::size_t n) { return (n + 3) / 4 * 3; }

    Base64PieceDecoder();
    ~Base64PieceDecoder();
    Base64PieceDecoder(const Base64PieceDecoder&) = delete;
    Base64PieceDecoder& operator=(const Base64PieceDecoder&) = delete;

    // Decodes the next piece in[0..n) into out, which has room for DecodedBound(n) bytes; *written
    // gets the bytes it yields. After ended or invalid no further piece may be given.
    Result Decode(const char* in, std::size_t n, unsigned char* out, std::size_t* written);
    // Whether the text is valid when its pieces end without a zero byte.
    bool Finish() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    bool carriageReturn_ = false;
};

// Encodes into a string of exactly the needed size (empty for empty input). False when the input
// is too large for a base64 text.
bool EncodeBase64Text(const unsigned char* in, std::size_t inLength, std::string& text);

// Decodes text[0..inLength) into bytes of exactly the decoded size. False for invalid base64.
bool DecodeBase64Text(const char* in, std::size_t inLength, std::vector<unsigned char>& bytes);

}  // namespace vexo
