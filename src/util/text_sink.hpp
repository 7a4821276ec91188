#pragma once

#include <cstddef>
#include <string>

namespace vexo {

// The largest Java byte array, and so the longest result text a sink is asked to hold.
inline constexpr std::size_t kMaxJavaArrayLength = 2147483639;  // 2^31 - 9

// Where an operation writes a text result: it opens the text with its exact length once that is
// known, then writes it front to back in pieces, so the text is written once where it is kept.
class TextSink {
public:
    virtual ~TextSink() = default;
    // Room for a text of exactly length characters; false when no text that long can be kept, and
    // then nothing may be written. Opening again starts a new text in place of the one begun.
    virtual bool Open(std::size_t length) = 0;
    // Writes the next count characters of the opened text.
    virtual void Write(const char* text, std::size_t count) = 0;
};

// A text kept in a native string; opening it empties the string and reserves the whole length.
class StringSink final : public TextSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    bool Open(std::size_t length) override {
        out_.clear();
        out_.reserve(length);
        return true;
    }
    void Write(const char* text, std::size_t count) override { out_.append(text, count); }

private:
    std::string& out_;
};

}  // namespace vexo
