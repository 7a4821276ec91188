#pragma once

// Shared pieces of the signing tests: the plain OpenSSL construction that signatures must equal,
// the openssl command as a verifying peer, a token opened the way the natives open it, and signing
// as the natives sign.

#include <openssl/pkcs7.h>

#include <cstddef>
#include <string>
#include <vector>

#include "state/library.hpp"
#include "state/operation.hpp"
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

// Loads the module as the card's driver, selects the token with the label and logs in.
void OpenToken(bool& cryptoReady, CardSession& card, const std::string& module, const char* label, const char* pin);

// Signs data[0..length) (attached) or the file at path with the signer of the library's token, and
// keeps the text as pkcs7Data on success only, as jniSignPKCS7 and jniSignPKCS7ByFile do.
int SignAndKeep(Operation& op, Library& library, const unsigned char* data, std::size_t length);
int SignFileAndKeep(Operation& op, Library& library, const char* path);

}  // namespace vexo::test
