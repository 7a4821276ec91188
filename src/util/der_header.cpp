#include "util/der_header.hpp"

#include <cstdint>

namespace vexo {

bool ReadDerHeader(const unsigned char* bytes, std::size_t end, std::size_t pos, DerHeader& header) {
    if (pos >= end) return false;
    std::size_t q = pos + 1;
    // A high tag number goes on in the following octets while their top bit is set.
    if ((bytes[pos] & 0x1F) == 0x1F) {
        while (q < end && (bytes[q] & 0x80)) ++q;
        ++q;
    }
    if (q >= end) return false;
    const unsigned char first = bytes[q++];
    std::size_t length = first;
    if (first & 0x80) {
        const std::size_t count = first & 0x7F;
        if (count == 0 || count > sizeof(std::uint32_t) || count > end - q) return false;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes[q++];
    }
    header.tag = bytes[pos];
    header.size = q - pos;
    header.length = length;
    return true;
}

namespace {

std::size_t LengthOctets(std::size_t contentLength) {
    std::size_t count = 0;
    for (std::size_t n = contentLength; n > 0; n >>= 8) ++count;
    return count;
}

}  // namespace

std::size_t DerElementSize(std::size_t contentLength) {
    const std::size_t headerSize = contentLength < 0x80 ? 2 : 2 + LengthOctets(contentLength);
    return headerSize + contentLength;
}

void AppendDerHeader(std::vector<unsigned char>& out, unsigned char tag, std::size_t contentLength) {
    out.push_back(tag);
    if (contentLength < 0x80) {
        out.push_back(static_cast<unsigned char>(contentLength));
        return;
    }
    std::size_t count = LengthOctets(contentLength);
    out.push_back(static_cast<unsigned char>(0x80 | count));
    while (count > 0) out.push_back(static_cast<unsigned char>(contentLength >> (8 * --count)));
}

}  // namespace vexo
