#pragma once

#include <cstdint>

namespace vexo {

inline constexpr int kSha1Length = 20;

// SHA-1 of length bytes into out. 0, or 36900 with opMessage set (opStatus untouched).
int Sha1Digest(const unsigned char* data, std::int64_t length, unsigned char out[kSha1Length]);

// Digests the bytes and stores the base64 text as hashedData. Clears opMessage first; returns the
// status.
int HashData(const unsigned char* data, std::int64_t length);

}  // namespace vexo
