#include "main/pkcs7/pkcs7_signing.hpp"

#include <openssl/pkcs7.h>

#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

// Whether the one signature of the signed data verifies with the certificate's public key. A card's
// driver may answer C_Sign with bytes of the right length that are no signature; the check costs one
// public-key operation on the digest the stream already holds.
bool SignatureMatchesCertificate(PKCS7* p7, BIO* stream, X509* cert) {
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
    if (!signers || sk_PKCS7_SIGNER_INFO_num(signers) != 1) return false;
    return PKCS7_signatureVerify(stream, p7, sk_PKCS7_SIGNER_INFO_value(signers, 0), cert) == 1;
}

}  // namespace

SignStep EncodePkcs7WithoutContent(X509* cert, EVP_PKEY* key, const ContentFeeder& feed,
                                   std::vector<unsigned char>& der) {
    Owned<PKCS7> p7(PKCS7_new());
    if (!p7) return SignStep::pkcs7New;
    if (!PKCS7_set_type(p7.get(), NID_pkcs7_signed)) return SignStep::setType;
    if (!PKCS7_add_signature(p7.get(), cert, key, EVP_sha256())) return SignStep::addSignature;
    if (!PKCS7_add_certificate(p7.get(), cert) || !PKCS7_content_new(p7.get(), NID_pkcs7_data))
        return SignStep::addCertificate;
    if (!PKCS7_set_detached(p7.get(), 1)) return SignStep::addCertificate;
    Owned<BIO> stream(PKCS7_dataInit(p7.get(), nullptr));
    if (!stream) return SignStep::dataInit;
    if (!feed(stream.get())) return SignStep::bioWrite;
    if (BIO_flush(stream.get()) <= 0) return SignStep::bioFlush;
    if (!PKCS7_dataFinal(p7.get(), stream.get())) return SignStep::dataFinal;
    if (!SignatureMatchesCertificate(p7.get(), stream.get(), cert)) return SignStep::dataFinal;

    const int derLength = i2d_PKCS7(p7.get(), nullptr);
    if (derLength <= 0) return SignStep::encode;
    der.resize(static_cast<std::size_t>(derLength));
    unsigned char* cursor = der.data();
    if (i2d_PKCS7(p7.get(), &cursor) != derLength) return SignStep::encode;
    return SignStep::done;
}

}  // namespace vexo
