#pragma once

// Shared pieces of the signing tests: the plain OpenSSL construction that signatures must equal,
// the openssl command as a verifying peer, and a token opened the way the natives open it.

#include <openssl/pkcs7.h>

#include <string>
#include <vector>

#include "support/p11_test_support.hpp"

namespace vexo::test {

using Bytes = std::vector<unsigned char>;

// Signed data made step by step as the crypto library's own API makes it (content kept in the
// memory stream, DER, then base64), with one signer, SHA-256 and no signed attributes.
std::string PlainSignature(X509* cert, EVP_PKEY* key, const Bytes& content, bool detached = false);

// What `openssl cms -verify -inform DER -binary -noverify` gives back for a base64 signature.
struct PeerVerdict {
    bool verified = false;
    Bytes content;
    Owned<X509> signer;
    int signerCount = 0;
    int digestNid = 0;
};
PeerVerdict VerifyWithOpenssl(const std::string& signatureText);

// Loads the module as the driver, selects the token with the label and logs in.
void OpenToken(const std::string& module, const char* label, const char* pin);

}  // namespace vexo::test
