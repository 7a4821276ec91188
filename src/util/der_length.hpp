#pragma once

#include <cstdint>
#include <vector>

namespace vexo {

// DER headers for elements of any size a file holds, beyond what one address space holds: the
// size of a whole element with a one-octet identifier and contentLength content octets, its length
// in the shortest definite form.
inline std::uint64_t DerElementSize64(std::uint64_t contentLength) {
    std::uint64_t lengthOctets = 1;
    if (contentLength >= 0x80)
        for (std::uint64_t rest = contentLength; rest > 0; rest >>= 8) ++lengthOctets;
    return 1 + lengthOctets + contentLength;
}

// Appends such an element's header: the identifier octet tag, then the length.
inline void AppendDerHeader64(std::vector<unsigned char>& out, unsigned char tag, std::uint64_t contentLength) {
    out.push_back(tag);
    if (contentLength < 0x80) {
        out.push_back(static_cast<unsigned char>(contentLength));
        return;
    }
    unsigned char octets[8];
    int count = 0;
    for (std::uint64_t rest = contentLength; rest > 0; rest >>= 8) octets[count++] = static_cast<unsigned char>(rest);
    out.push_back(static_cast<unsigned char>(0x80 | count));
    while (count > 0) out.push_back(octets[--count]);
}

}  // namespace vexo
