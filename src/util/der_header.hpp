#pragma once

#include <cstddef>
#include <vector>

namespace vexo {

// The identifier and length octets of one DER element.
struct DerHeader {
    unsigned char tag = 0;   // the first identifier octet
    std::size_t size = 0;    // identifier and length octets together
    std::size_t length = 0;  // content octets, as the length says
};

// Reads the header of the element at pos inside bytes[0..end): the tag in low-tag or high-tag form
// and a definite length of at most four octets. False when the header runs past end or the length
// is indefinite or longer. Whether the content fits before end is the caller's to check.
bool ReadDerHeader(const unsigned char* bytes, std::size_t end, std::size_t pos, DerHeader& header);

// The size of a whole element (header and content) with a low-tag identifier and contentLength
// content octets, its length in the shortest definite form.
std::size_t DerElementSize(std::size_t contentLength);

// Appends the header of such an element: the one identifier octet tag, then the length.
void AppendDerHeader(std::vector<unsigned char>& out, unsigned char tag, std::size_t contentLength);

}  // namespace vexo
