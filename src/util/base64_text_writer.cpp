/*
 * Encodes a byte stream into a string: whole groups go straight from the input, and up to two
 * leftover bytes wait in held_ for the next Write or Finish.
 */
#include "util/base64_text_writer.hpp"

#include "util/base64.hpp"

namespace vexo {

Base64TextWriter::Base64TextWriter(std::string& text, std::size_t expectedBytes) : text_(text) {
    text_.clear();
    if (expectedBytes > 0) text_.reserve(Base64TextLength(expectedBytes));
}

void Base64TextWriter::Write(const unsigned char* bytes, std::size_t length) {
    std::size_t used = 0;
    // A group begun by the last piece is completed first.
    while (heldCount_ > 0 && heldCount_ < 3 && used < length) held_[heldCount_++] = bytes[used++];
    if (heldCount_ == 3) {
        Append(held_, 3);
        heldCount_ = 0;
    }
    // With pieces of 4 and 5 bytes, the first leaves one byte held; the second completes that
    // group with two and encodes its other three here.
    const std::size_t whole = (length - used) / 3 * 3;
    Append(bytes + used, whole);
    used += whole;
    while (used < length) held_[heldCount_++] = bytes[used++];
}

void Base64TextWriter::Finish() {
    // Padding arises only here, since Write appends multiples of three.
    Append(held_, heldCount_);
    heldCount_ = 0;
}

void Base64TextWriter::Append(const unsigned char* bytes, std::size_t length) {
    if (length == 0) return;
    const std::size_t at = text_.size();
    text_.resize(at + Base64TextLength(length));
    EncodeBase64Into(&text_[at], bytes, length);
}

}  // namespace vexo
