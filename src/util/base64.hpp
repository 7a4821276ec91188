#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

// Standard base64 (RFC 4648 alphabet, '=' padding), no line breaks on output.
//
// *length holds the output capacity on entry. On success it becomes the number of characters
// (encoder, the terminating zero not counted) or bytes (decoder) written; when the capacity is too
// small it becomes the capacity needed and the result is -1 with nothing written. An empty input
// returns 0 and leaves *length and the output untouched. An invalid text, or an input whose text
// would not fit a 32-bit length, returns -1 with *length unchanged.
int Base64Encode(char* out, std::int32_t* length, const unsigned char* in, std::int32_t inLength);
int Base64Decode(unsigned char* out, std::int32_t* length, const char* in, std::int32_t inLength);

// Encodes into a string of exactly the needed size (empty for empty input). False when the input
// is too large for a base64 text.
bool EncodeBase64Text(const unsigned char* in, std::size_t inLength, std::string& text);

// Decodes text[0..inLength) into bytes of exactly the decoded size. False for invalid base64.
bool DecodeBase64Text(const char* in, std::size_t inLength, std::vector<unsigned char>& bytes);

}  // namespace vexo
