/*
 * Drives OpenSSL's PKCS#7 calls to sign content that is streamed through a digest and left out of
 * the encoding. Begin builds the structure and the stream, the caller writes the content, and
 * Finish signs, checks and encodes. EncodeWithPlaceholder fits in between because it empties the
 * signature field again. The structure and the stream carry the state from call to call;
 * certificate and key are kept as plain pointers and must outlive Finish.
 */
#include "main/pkcs7/pkcs7_signing.hpp"

namespace vexo {
namespace {

// Null unless there is exactly one signer, so callers need not choose among several.
PKCS7_SIGNER_INFO* OnlySignerInfo(PKCS7* p7) {
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
    if (!signers || sk_PKCS7_SIGNER_INFO_num(signers) != 1) return nullptr;
    return sk_PKCS7_SIGNER_INFO_value(signers, 0);
}

// Whether the one signature of the signed data verifies with the certificate's public key; the
// check costs one public-key operation on the digest the stream already holds.
bool SignatureMatchesCertificate(PKCS7* p7, BIO* stream, X509* cert) {
    PKCS7_SIGNER_INFO* signer = OnlySignerInfo(p7);
    return signer && PKCS7_signatureVerify(stream, p7, signer, cert) == 1;
}

// The first call only measures; the second writes and advances the pointer it is given, hence the
// separate cursor.
bool Encode(PKCS7* p7, std::vector<unsigned char>& der) {
    const int length = i2d_PKCS7(p7, nullptr);
    if (length <= 0) return false;
    der.resize(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    return i2d_PKCS7(p7, &cursor) == length;
}

}  // namespace

SignStep Pkcs7Signing::Begin(X509* cert, EVP_PKEY* key) {
    cert_ = cert;
    key_ = key;
    p7_.reset(PKCS7_new());
    if (!p7_) return SignStep::pkcs7New;
    if (!PKCS7_set_type(p7_.get(), NID_pkcs7_signed)) return SignStep::setType;
    if (!PKCS7_add_signature(p7_.get(), cert, key, EVP_sha256())) return SignStep::addSignature;
    if (!PKCS7_add_certificate(p7_.get(), cert) || !PKCS7_content_new(p7_.get(), NID_pkcs7_data))
        return SignStep::addCertificate;
    // Must precede PKCS7_dataInit, which then ends the chain in a null sink instead of a memory
    // buffer, so the content is not held.
    if (!PKCS7_set_detached(p7_.get(), 1)) return SignStep::addCertificate;
    stream_.reset(PKCS7_dataInit(p7_.get(), nullptr));
    if (!stream_) return SignStep::dataInit;
    return SignStep::done;
}

SignStep Pkcs7Signing::EncodeWithPlaceholder(std::vector<unsigned char>& der) {
    PKCS7_SIGNER_INFO* signer = OnlySignerInfo(p7_.get());
    const int signatureLength = EVP_PKEY_get_size(key_);
    if (!signer || !signer->enc_digest || signatureLength <= 0) return SignStep::encode;
    // A 2048-bit RSA key gives 256 zero bytes, so the enclosing DER lengths come out as they will
    // with the real signature.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(signatureLength));
    if (!ASN1_STRING_set(signer->enc_digest, zeros.data(), signatureLength)) return SignStep::encode;
    // The result is kept, not returned at once, so the placeholder is removed after a failed
    // encoding too.
    const bool encoded = Encode(p7_.get(), der);
    // The signing puts its own signature there; until then the signed data holds none.
    ASN1_STRING_set0(signer->enc_digest, nullptr, 0);
    return encoded ? SignStep::done : SignStep::encode;
}

SignStep Pkcs7Signing::Finish(std::vector<unsigned char>& der) {
    if (BIO_flush(stream_.get()) <= 0) return SignStep::bioFlush;
    if (!PKCS7_dataFinal(p7_.get(), stream_.get())) return SignStep::dataFinal;
    if (!SignatureMatchesCertificate(p7_.get(), stream_.get(), cert_)) return SignStep::dataFinal;
    return Encode(p7_.get(), der) ? SignStep::done : SignStep::encode;
}

SignStep EncodePkcs7WithoutContent(X509* cert, EVP_PKEY* key, const ContentFeeder& feed,
                                   std::vector<unsigned char>& der) {
    Pkcs7Signing signing;
    const SignStep begun = signing.Begin(cert, key);
    if (begun != SignStep::done) return begun;
    // A feeder that returns false ends the work here, before anything is signed.
    if (!feed(signing.stream())) return SignStep::bioWrite;
    return signing.Finish(der);
}

}  // namespace vexo
