#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/text_argument.hpp"

namespace vexo {

// Triple DES (EDE, three keys) in CBC mode with PKCS#5 padding, under this one fixed IV for every
// encryption and decryption.
inline constexpr unsigned char kSymIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
inline constexpr std::size_t kSymKeyLength = 24;

// The key is the first 24 bytes of key[0..keyLength); a shorter key is completed with zero bytes.
// On success result becomes the base64 ciphertext. Returns the status.
int SymEncrypt(const unsigned char* key, std::size_t keyLength, const unsigned char* data, std::int64_t length,
               std::string& result);

// Decrypts base64 text (up to its first zero byte); on success result becomes the base64 of the
// plaintext.
int SymDecrypt(const unsigned char* key, std::size_t keyLength, TextArgument text, std::string& result);

}  // namespace vexo
