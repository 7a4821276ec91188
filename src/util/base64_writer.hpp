#pragma once

#include <cstddef>

#include "util/text_sink.hpp"

namespace vexo {

// Writes the base64 text (standard alphabet, '=' padding, no line breaks) of a byte stream that
// arrives in pieces to an opened sink; the text of the pieces equals the text of their
// concatenation. The text is made in a small buffer and written from there while it is hot, so
// the sink's memory is written once: open the sink with TextLength of the whole stream first.
class Base64Writer {
public:
    // Characters of the text of n bytes, without a terminator.
    static constexpr std::size_t TextLength(std::size_t n) { return (n + 2) / 3 * 4; }

    explicit Base64Writer(TextSink& out) : out_(out) {}
    Base64Writer(const Base64Writer&) = delete;
    Base64Writer& operator=(const Base64Writer&) = delete;

    void write(const unsigned char* bytes, std::size_t count);
    // Writes the last group with its padding and appends what is still buffered.
    void finish();

private:
    static constexpr std::size_t kBufferLength = 16384;  // a multiple of 4

    void flush();

    TextSink& out_;
    char buffer_[kBufferLength];
    std::size_t used_ = 0;
    unsigned char held_[2] = {};
    std::size_t heldCount_ = 0;
};

}  // namespace vexo
