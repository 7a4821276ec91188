#pragma once

#include <openssl/pkcs12.h>

#include <cstdint>

namespace vexo {

// A PKCS#12 file names the key-derivation work its reader must do: an iteration count for the MAC,
// for each encrypted part and for each encrypted key (for scrypt, N x r x p). Real tools write 2,048
// to 600,000; counts above these bounds would block a login for minutes, so such files are refused.
inline constexpr std::uint64_t kMaxPkcs12Iterations = 1'000'000;      // any one count
inline constexpr std::uint64_t kMaxPkcs12FileIterations = 3'000'000;  // all counts of one file

// True when every count of the file is within the bounds. Each count is looked at before any key is
// derived with it: the counts of the keys inside encrypted parts are read by opening those parts
// with the password once their own counts have passed. A part that does not open is left to the
// parse, which reports why.
bool Pkcs12IterationsWithinBounds(const PKCS12* container, const char* password);

}  // namespace vexo
