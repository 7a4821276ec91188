#pragma once

#include <cstddef>
#include <vector>

namespace vexo {

// The identifier and length octets of one DER element.
struct DerHeader {
    unsigned char tag = 0;   // the identifier octet (see DerHeaderRules)
    std::size_t size = 0;    // identifier and length octets together
    std::size_t length = 0;  // content octets, as the length says
};

// Which headers besides the shortest DER form a reading accepts. Either way the length is definite.
enum class DerHeaderRules {
    // The tag as its first identifier octet, in low-tag or high-tag form; a length of at most four
    // octets.
    strict,
    // As the crypto library's parser reads them: a tag number below 31 in the high-tag form counts
    // as its one-octet identifier, and a length may have any number of octets, leading zero octets
    // among them, as long as its value fits a size_t.
    cryptoLibrary,
};

// Reads the header of the element at pos inside bytes[0..end) under the given rules. False when
// the header runs past end or the length is indefinite or one the rules refuse. Whether the
// content fits before end is the caller's to check.
bool ReadDerHeader(const unsigned char* bytes, std::size_t end, std::size_t pos, DerHeader& header,
                   DerHeaderRules rules = DerHeaderRules::strict);

// The size of a whole element (header and content) with a low-tag identifier and contentLength
// content octets, its length in the shortest definite form.
std::size_t DerElementSize(std::size_t contentLength);

// Appends the header of such an element: the one identifier octet tag, then the length.
void AppendDerHeader(std::vector<unsigned char>& out, unsigned char tag, std::size_t contentLength);

}  // namespace vexo
