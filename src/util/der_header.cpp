#include "util/der_header.hpp"

#include <cstdint>
#include <limits>

namespace vexo {
namespace {

constexpr unsigned char kHighTagNumber = 0x1F;

// The one-octet identifier that a high-tag identifier at bytes[pos..tagEnd) stands for, or its first
// octet when its number does not fit in one octet. Octets of 0x80 before the last add nothing to the
// number.
unsigned char LowTagIdentifier(const unsigned char* bytes, std::size_t pos, std::size_t tagEnd) {
    for (std::size_t i = pos + 1; i + 1 < tagEnd; ++i)
        if (bytes[i] != 0x80) return bytes[pos];
    const unsigned char number = bytes[tagEnd - 1];
    if (number >= kHighTagNumber) return bytes[pos];
    return static_cast<unsigned char>((bytes[pos] & ~kHighTagNumber) | number);
}

// The value of count length octets at bytes[q..), or false when it does not fit a size_t.
bool LengthValue(const unsigned char* bytes, std::size_t q, std::size_t count, std::size_t& length) {
    length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (length > (std::numeric_limits<std::size_t>::max() >> 8)) return false;
        length = (length << 8) | bytes[q + i];
    }
    return true;
}

}  // namespace

bool ReadDerHeader(const unsigned char* bytes, std::size_t end, std::size_t pos, DerHeader& header,
                   DerHeaderRules rules) {
    if (pos >= end) return false;
    std::size_t q = pos + 1;
    // A high tag number goes on in the following octets while their top bit is set.
    const bool highTag = (bytes[pos] & kHighTagNumber) == kHighTagNumber;
    if (highTag) {
        while (q < end && (bytes[q] & 0x80)) ++q;
        ++q;
    }
    if (q >= end) return false;
    const std::size_t tagEnd = q;
    const unsigned char first = bytes[q++];
    std::size_t length = first;
    if (first & 0x80) {
        const std::size_t count = first & 0x7F;
        const std::size_t countLimit = rules == DerHeaderRules::strict ? sizeof(std::uint32_t) : 0x7F;
        if (count == 0 || count > countLimit || count > end - q) return false;
        if (!LengthValue(bytes, q, count, length)) return false;
        q += count;
    }
    header.tag = highTag && rules == DerHeaderRules::cryptoLibrary ? LowTagIdentifier(bytes, pos, tagEnd) : bytes[pos];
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
