#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <vector>

namespace vexo {

// The steps of building the library's own signed data (PKCS#7, one signer, SHA-256 with its NULL
// parameters, the signer certificate inside), in order; each can fail.
enum class SignStep {
    pkcs7New,
    setType,
    addSignature,
    addCertificate,
    dataInit,
    bioWrite,
    bioFlush,
    dataFinal,
    encode,
    done
};

// Writes the whole content into the signing stream; false when a write fails.
using ContentFeeder = std::function<bool(BIO* stream)>;

// The DER of that signed data without its content: the content only passes through the digest
// (feed writes it), and is framed into the encoding afterwards. The signature is checked against
// the certificate's public key before it is encoded: a card's driver may answer C_Sign with bytes
// of the right length that are no signature.
SignStep EncodePkcs7WithoutContent(X509* cert, EVP_PKEY* key, const ContentFeeder& feed,
                                   std::vector<unsigned char>& der);

}  // namespace vexo
