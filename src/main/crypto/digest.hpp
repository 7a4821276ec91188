#pragma once

#include <cstdint>
#include <string>

#include "state/operation.hpp"

namespace vexo {

inline constexpr int kSha1Length = 20;

// SHA-1 of length bytes into out: ok, missingInput for no data or no length, or internalError when
// the crypto library cannot digest (out is then no digest).
int Sha1Digest(Operation& op, const unsigned char* data, std::int64_t length, unsigned char out[kSha1Length]);

// Digests the bytes; on success result becomes the digest's base64 text. Returns the status.
int HashData(Operation& op, const unsigned char* data, std::int64_t length, std::string& result);

// Digests the whole file at path the same way; a file that yields no bytes (missing, unreadable
// or empty) gives fileYieldsNoBytes.
int HashFile(Operation& op, const char* path, std::string& result);

}  // namespace vexo
