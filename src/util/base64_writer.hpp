#pragma once

#include <cstddef>

namespace vexo {

// Writes the base64 text (standard alphabet, '=' padding, no line breaks) of a byte stream that
// arrives in pieces straight into a buffer the caller sized with TextLength. The text of the
// pieces equals the text of their concatenation.
class Base64Writer {
public:
    // Characters of the text of n bytes, without a terminator.
    static constexpr std::size_t TextLength(std::size_t n) { return (n + 2) / 3 * 4; }

    explicit Base64Writer(char* out) : out_(out) {}

    void write(const unsigned char* bytes, std::size_t count);
    // Writes the last group with its padding; returns the end of the text.
    char* finish();

private:
    char* out_;
    unsigned char held_[2] = {};
    std::size_t heldCount_ = 0;
};

}  // namespace vexo
