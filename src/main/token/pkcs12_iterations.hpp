#pragma once

#include <openssl/pkcs12.h>

#include <cstdint>

namespace vexo {

// A PKCS#12 file names the key-derivation work its reader must do: an iteration count for the MAC,
// for each encrypted part and for each encrypted key (for scrypt, N x r x p). What a login costs is
// bounded by time, not by a count: each derivation is priced at what it takes in this library's
// crypto library (nanoseconds per iteration and output block, measured on an ordinary x86-64 server
// core with OpenSSL 3.0), and a file whose derivations together would take longer than the budget
// is refused before any key is derived with them. Real tools write 2,048 to 2,000,000 iterations
// per derivation (a 2,000,000-iteration file of openssl's, with its MAC, encrypted certificates and
// key, prices at about 2.5 s), so the budget refuses only files made to hold a login.
inline constexpr std::uint64_t kPkcs12DerivationBudgetNs = 10'000'000'000;  // 10 s

// Reference prices of one iteration for one output block, in nanoseconds.
inline constexpr std::uint64_t kPbkdf2Sha256IterationNs = 370;  // HMAC-SHA-1, -224 and -256 alike
inline constexpr std::uint64_t kPbkdf2Sha512IterationNs = 840;  // HMAC-SHA-384 and -512
inline constexpr std::uint64_t kPkcs12KdfIterationNs = 140;     // the PKCS#12 derivation, SHA-1 or SHA-256
inline constexpr std::uint64_t kPkcs12KdfSha512IterationNs = 200;
inline constexpr std::uint64_t kScryptUnitNs = 330;  // per unit of N x r x p

// The price in nanoseconds of every derivation a login with this file does, saturating; the
// counts of the keys inside encrypted parts are read by opening those parts with the password once
// their own price has passed (so those parts are priced twice: the parse opens them again). A part
// that does not open is left to the parse, which reports why.
std::uint64_t Pkcs12DerivationPriceNs(const PKCS12* container, const char* password);

// True when the file's derivations fit the budget. Each count is looked at before any key is
// derived with it.
bool Pkcs12DerivationWithinBudget(const PKCS12* container, const char* password);

}  // namespace vexo
