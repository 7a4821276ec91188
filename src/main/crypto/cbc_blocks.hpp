#pragma once

#include <cstddef>

namespace vexo {

// The most threads one decryption uses.
inline constexpr unsigned kMaxCipherThreads = 8;

// How many threads deciphering length bytes is worth: one below two parts of 64 KiB, otherwise as
// many as the machine has cores, at most kMaxCipherThreads and one for each such part.
unsigned CipherThreadsFor(std::size_t length);

// Deciphers the whole triple-DES CBC blocks cipherText[0..length) (length a multiple of 8) under
// the 24-byte key into out, iv being the block before the first, without removing any padding.
// CBC decryption needs only the previous ciphertext block, so the blocks are split into ranges
// deciphered on up to threads threads at once; the output is the same for any count. The threads
// end before this returns. False when a cipher call fails.
bool DecipherCbcBlocks(const unsigned char* key, const unsigned char* iv, const unsigned char* cipherText,
                       std::size_t length, unsigned char* out, unsigned threads);

}  // namespace vexo
