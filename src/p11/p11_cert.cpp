/*
 * Reads a token's certificate objects into a list kept in the token's private record and hands out
 * pointers into it. The sign of certCount is the state: negative means not read yet, zero or more
 * means the list stands, even when empty. An error that ends the search drops the whole list, so
 * callers get a complete listing or none.
 */
#include "p11/p11_cert.hpp"

#include <openssl/x509.h>

#include <vector>

#include "p11/p11_attr.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_search.hpp"

namespace vexo {
namespace {

// Certificate values are read into this fixed room, the largest certificate the library takes
// from a token; a larger certificate is listed without a parsed certificate.
constexpr CK_ULONG kCertValueCapacity = 4096;

// Only an unreadable type fails here, and it is read before the record is added, so no half-made
// entry is left. A label, value or ID that cannot be read just stays empty in the record.
CK_RV InitCert(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object) {
    // Every certificate object is listed whatever its type, but the type must be readable.
    CK_ULONG certificateType = 0;
    const CK_RV rv = PKCS11_get_attribute_ulong(token, object, CKA_CERTIFICATE_TYPE, &certificateType);
    if (rv != CKR_OK) return rv;

    PKCS11_TOKEN_PRIV& tokenPriv = *token->priv;
    auto priv = std::make_unique<PKCS11_CERT_PRIV>();
    priv->token = token;
    priv->object = object;
    tokenPriv.certs.emplace_back();
    tokenPriv.certCount = static_cast<int>(tokenPriv.certs.size());
    // This reference holds because nothing more is appended before the function returns.
    PKCS11_CERT& cert = tokenPriv.certs.back();
    cert.priv = std::move(priv);

    cert.label = PKCS11_read_label(token, object);
    std::vector<unsigned char> value(kCertValueCapacity);
    CK_ULONG length = kCertValueCapacity;
    // The length test also drops CK_UNAVAILABLE_INFORMATION, which the read passes on as a success
    // and which is the largest CK_ULONG.
    if (PKCS11_get_attribute(token, object, CKA_VALUE, value.data(), &length) == CKR_OK &&
        length <= kCertValueCapacity) {
        const unsigned char* der = value.data();
        cert.x509.reset(d2i_X509(nullptr, &der, static_cast<long>(length)));
    }
    PKCS11_read_ids(token, object, &cert.id, &cert.idLength, cert.priv->rawId, &cert.priv->rawIdLength);
    return CKR_OK;
}

CK_RV FindCerts(PKCS11_TOKEN* token) {
    ObjectSearch search(token, CKO_CERTIFICATE, P11Function::enumCerts);
    if (search.startResult() != CKR_OK) return search.startResult();
    for (;;) {
        CK_OBJECT_HANDLE object = 0;
        bool found = false;
        CK_RV rv = search.next(&object, &found);
        if (rv == CKR_OK && found) rv = InitCert(token, object);
        // CKR_OK with nothing found is the normal end of the search.
        if (rv != CKR_OK || !found) return rv;
    }
}

}  // namespace

CK_RV PKCS11_enum_certs(PKCS11_TOKEN* token, PKCS11_CERT** certs, unsigned int* count) {
    PKCS11_TOKEN_PRIV& priv = *token->priv;
    if (priv.certCount < 0) {
        // Set before the search so that a token without certificates ends at 0 and is not searched
        // again on the next call.
        priv.certCount = 0;
        const CK_RV rv = FindCerts(token);
        if (rv != CKR_OK) {
            PKCS11_destroy_certs(token);
            return rv;
        }
    }
    *certs = priv.certs.data();
    *count = static_cast<unsigned int>(priv.certCount);
    return CKR_OK;
}

void PKCS11_destroy_certs(PKCS11_TOKEN* token) {
    PKCS11_TOKEN_PRIV& priv = *token->priv;
    priv.certs.clear();
    priv.certCount = -1;
}

}  // namespace vexo
