#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "util/encoded_file_reader.hpp"

namespace vexo {

// The header of one BER element read from a stream: definite or indefinite length, the tag in its
// one-octet form (tag numbers above 30 are not read: no element of signed data has one).
struct BerHeader {
    unsigned char tag = 0;
    bool indefinite = false;
    std::uint64_t length = 0;
    std::vector<unsigned char> bytes;  // the header as read
    std::uint64_t contentStart = 0;    // stream position just past the header

    bool endOfContents() const { return tag == 0 && !indefinite && length == 0; }
    std::uint64_t end() const { return contentStart + length; }  // definite only
};

// Reads the next header; false when the stream ends or the header is malformed.
bool ReadBerHeader(EncodedFileReader& in, BerHeader& header);

// Appends the whole element whose header was just read, as it is encoded (indefinite lengths
// kept), to out; false when it is malformed, nests deeper than a few levels, or would take out
// past budget bytes.
bool CopyBerElement(EncodedFileReader& in, const BerHeader& header, std::vector<unsigned char>& out,
                    std::size_t budget);

// Hands the content octets of the OCTET STRING whose header was just read to consume, in blocks,
// whether it is primitive or constructed of pieces (of any length form); false when it is
// malformed or consume returns false.
bool StreamOctetString(EncodedFileReader& in, const BerHeader& header,
                       const std::function<bool(const unsigned char*, std::size_t)>& consume);

// After the content of a container: for an indefinite one, reads its end-of-contents octets;
// for a definite one, checks that the stream is at its end.
bool CloseContainer(EncodedFileReader& in, const BerHeader& header);

}  // namespace vexo
