#pragma once

#include <cstddef>
#include <string>

namespace vexo {

// Turns bytes that arrive piece by piece into one base64 text as they come, so that they are
// never held whole: pieces of any length may follow one another, and Finish() adds the last
// group with its padding. The text is the one Base64Encode makes of all the pieces together.
class Base64TextWriter {
public:
    // text is emptied; expectedBytes, when known, sizes it once.
    explicit Base64TextWriter(std::string& text, std::size_t expectedBytes = 0);
    Base64TextWriter(const Base64TextWriter&) = delete;
    Base64TextWriter& operator=(const Base64TextWriter&) = delete;

    void Write(const unsigned char* bytes, std::size_t length);
    void Finish();

private:
    void Append(const unsigned char* bytes, std::size_t length);

    std::string& text_;
    unsigned char held_[3] = {};
    std::size_t heldCount_ = 0;
};

}  // namespace vexo
