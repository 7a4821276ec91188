#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <functional>
#include <vector>

#include "util/openssl_holders.hpp"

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

// That signed data built around one pass of its content: begun before the content, it can give the
// encoding's bytes before the signature exists (a placeholder as long as the key's signatures where
// the signature goes), so the text around the content can be written while the content is digested.
// The content only passes through the digest (stream()); it is framed into the encoding afterwards.
class Pkcs7Signing {
public:
    // Builds the signed data up to its digest stream.
    SignStep Begin(X509* cert, EVP_PKEY* key);
    // Where the content is written; valid after Begin.
    BIO* stream() const { return stream_.get(); }
    // The DER without the content as Finish gives it when the signature is as long as the key's
    // signatures are (always so for RSA), with zero bytes in the signature's place.
    SignStep EncodeWithPlaceholder(std::vector<unsigned char>& der);
    // Signs the digest the stream holds (the stream keeps it), checks the signature against the
    // certificate's public key and encodes. A card's driver may answer C_Sign with bytes of the right
    // length that are no signature.
    SignStep Finish(std::vector<unsigned char>& der);

private:
    X509* cert_ = nullptr;
    EVP_PKEY* key_ = nullptr;
    Owned<PKCS7> p7_;
    Owned<BIO> stream_;
};

// Writes the whole content into the signing stream; false when a write fails.
using ContentFeeder = std::function<bool(BIO* stream)>;

// The DER of that signed data without its content, the content fed once through the digest.
SignStep EncodePkcs7WithoutContent(X509* cert, EVP_PKEY* key, const ContentFeeder& feed,
                                   std::vector<unsigned char>& der);

}  // namespace vexo
