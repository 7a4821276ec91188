#pragma once

#include <cstddef>
#include <string>

#include "state/cert_records.hpp"

namespace vexo {

// Walks the DER value of a subject directory attributes extension and writes up to three
// (type, value) text pairs: each attribute's identifier as the type, the first value of its SET
// as the value. The block is not cleared first. Whatever the bytes, the walk ends and reads only
// bytes[0..length).
void ReadSdaFields(const unsigned char* bytes, std::size_t length, SdaFields& fields);

// Dotted-decimal text of the content bytes of an object identifier. A component left open by the
// last byte is dropped; no bytes give the empty text.
std::string OidToText(const unsigned char* content, std::size_t count);

}  // namespace vexo
