#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/operation.hpp"
#include "util/byte_source.hpp"
#include "util/text_argument.hpp"
#include "util/text_sink.hpp"

namespace vexo {

// Triple DES (EDE, three keys) in CBC mode with PKCS#5 padding, under this one fixed IV for every
// encryption and decryption.
inline constexpr unsigned char kSymIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
inline constexpr std::size_t kSymKeyLength = 24;

// The key is the first 24 bytes of key[0..keyLength); a shorter key is completed with zero bytes.
// On success out holds the base64 ciphertext of the data, written once. Returns the status; data
// whose ciphertext text could not fit one Java array is refused before the cipher runs (tooLarge).
int SymEncrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength, const ByteSource& data,
               TextSink& out);
// The same over data[0..length); null data or a length of 0 or less is no data.
int SymEncrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength,
               const unsigned char* data, std::int64_t length, TextSink& out);

// Decrypts base64 text, the source's bytes up to its first zero byte; on success out holds the
// base64 of the plaintext, written once (tooLarge, before the cipher runs, when its text could not
// fit one Java array). The text is read twice, piece by piece: once to check it and find the
// plaintext's length, once to decipher it; no decoded copy of the whole is made.
int SymDecrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength, const ByteSource& text,
               TextSink& out);
// The same over a text in memory; null is no text.
int SymDecrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength, TextArgument text,
               TextSink& out);

}  // namespace vexo
