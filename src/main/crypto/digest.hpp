#pragma once

#include <cstdint>

#include "state/operation.hpp"

namespace vexo {

inline constexpr int kSha1Length = 20;

// SHA-1 of length bytes into out: ok, or missingInput for no data or no length.
int Sha1Digest(Operation& op, const unsigned char* data, std::int64_t length, unsigned char out[kSha1Length]);

// Digests the bytes and keeps the base64 text as hashedData. Returns the status.
int HashData(const unsigned char* data, std::int64_t length);

// Digests the whole file at path the same way; a file that yields no bytes (missing, unreadable
// or empty) gives fileYieldsNoBytes.
int HashFile(const char* path);

}  // namespace vexo
