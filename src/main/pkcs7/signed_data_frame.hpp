#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo {

// The DER encoding of attached signed data, as the bytes around its content: prefix, then the
// content bytes, then suffix. Made from the encoding of the same signed data without its content,
// so that the content itself is never copied into an encoding.
struct SignedDataFrame {
    std::vector<unsigned char> prefix;
    std::vector<unsigned char> suffix;

    std::size_t totalLength(std::size_t contentLength) const { return prefix.size() + contentLength + suffix.size(); }
    // The same bytes before the content and as many after it: text or a file written for one
    // frame fits the other once its suffix is written.
    bool fits(const SignedDataFrame& other) const {
        return prefix == other.prefix && suffix.size() == other.suffix.size();
    }
};

// detachedDer is the DER of PKCS#7 signed data whose inner content info has type data and no
// content; the content may be of any size a file holds. False when the bytes do not have that shape.
bool FrameSignedData(const unsigned char* detachedDer, std::size_t derLength, std::uint64_t contentLength,
                     SignedDataFrame& frame);

}  // namespace vexo
