#pragma once

#include <cstddef>
#include <string>

namespace vexo::test {

// The text with lineBreak after every lineLength characters, and after its last line too when
// atEnd: the line forms base64 texts come in.
inline std::string WithLineBreaks(const std::string& text, std::size_t lineLength, const std::string& lineBreak,
                                  bool atEnd = true) {
    std::string lines;
    lines.reserve(text.size() + (text.size() / lineLength + 1) * lineBreak.size());
    for (std::size_t at = 0; at < text.size(); at += lineLength) {
        lines.append(text, at, lineLength);
        if (at + lineLength < text.size() || atEnd) lines += lineBreak;
    }
    return lines;
}

}  // namespace vexo::test
