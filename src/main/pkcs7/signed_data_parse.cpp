/*
 * Parses PKCS#7 signed data with its certificates taken out beforehand, so that each goes through
 * the cache, and finds the signer in the result. ParseSignedData yields the signed data and the
 * separate stack together; SignerCertificate must be given that same stack, since the signed data
 * then has no certificates to search.
 */
#include "main/pkcs7/signed_data_parse.hpp"

#include <climits>
#include <new>

#include "main/cert/cached_cert.hpp"
#include "main/pkcs7/content_split.hpp"
#include "state/status_codes.hpp"

namespace vexo {

Owned<PKCS7> ParseSignedData(const unsigned char* der, std::size_t length, CertCache& cache,
                             Owned<STACK_OF(X509)>& certificates) {
    // d2i_PKCS7 takes its length as a long, so a larger one would not survive the cast.
    if (length == 0 || length > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    CertificateSplit split;
    if (!SplitOutCertificates(der, length, split)) {
        const unsigned char* p = der;
        return Owned<PKCS7>(d2i_PKCS7(nullptr, &p, static_cast<long>(length)));
    }
    const unsigned char* p = split.withoutCertificates.data();
    Owned<PKCS7> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(split.withoutCertificates.size())));
    if (!p7) return nullptr;
    Owned<STACK_OF(X509)> parsed(sk_X509_new_null());
    if (!parsed) throw std::bad_alloc();
    for (const CertificateSplit::Place& place : split.certificates) {
        Owned<X509> cert = CachedCert(cache, der + place.start, place.length);
        if (!cert) return nullptr;
        if (!sk_X509_push(parsed.get(), cert.get())) throw std::bad_alloc();
        // The stack owns the certificate once the push succeeded; released before that, a failed
        // push would leak it.
        cert.release();
    }
    // Handed over only when every certificate has parsed, so a failure leaves the caller's stack
    // as it was.
    certificates = std::move(parsed);
    return p7;
}

X509* SignerCertificate(PKCS7* p7, PKCS7_SIGNER_INFO* signer, STACK_OF(X509) * certificatesApart) {
    if (!certificatesApart) return PKCS7_cert_from_signer_info(p7, signer);
    const PKCS7_ISSUER_AND_SERIAL* id = signer->issuer_and_serial;
    return X509_find_by_issuer_and_serial(certificatesApart, id->issuer, id->serial);
}

int OnlySigner(Operation& op, PKCS7* p7, PKCS7_SIGNER_INFO*& signer) {
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
    if (!signers) return op.Fail(status::verifyFailed, msg::verifySignerInfo);
    if (sk_PKCS7_SIGNER_INFO_num(signers) != 1) return op.Fail(status::verifyFailed, msg::verifySignerCount);
    signer = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    return op.Ok();
}

}  // namespace vexo
