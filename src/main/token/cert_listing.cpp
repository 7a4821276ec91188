/*
 * Turns the certificates on a token into plain text records for listing and matching.
 * ListTokenCerts enumerates them, has DescribeCert build each record from the X.509 data, and adds
 * whether a private key with the same ID is on the token. DescribeCert also serves the choice of a
 * single certificate, so its text forms matter there too: IDs are lower-case hexadecimal,
 * fingerprints upper-case.
 */
#include "main/token/cert_listing.hpp"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

#include "main/cert/cert_fields.hpp"
#include "main/token/cert_selection.hpp"
#include "p11/p11_cert.hpp"
#include "p11/p11_id_lookup.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

// form must print exactly two digits per byte, as digits has room for two and the terminator: with
// "%02X" the bytes 0A FF give "0AFF".
std::string Hex(const unsigned char* bytes, std::size_t length, const char* form) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, form, bytes[i]);
        text += digits;
    }
    return text;
}

std::string DigestHex(const X509* cert, const EVP_MD* digest) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty text and does not make the certificate unreadable.
    if (X509_digest(cert, digest, value, &length) != 1) return {};
    return Hex(value, length, "%02X");
}

// ChooseByKey compares this text with "RSA" exactly. An RSA-PSS key has a base id of its own, so
// it falls to the default case and is not named "RSA".
std::string KeyTypeName(const X509* cert) {
    const EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) return "unknown";
    switch (EVP_PKEY_get_base_id(key)) {
        case EVP_PKEY_RSA:
            return "RSA";
        case EVP_PKEY_EC:
            return "EC";
        case EVP_PKEY_DSA:
            return "DSA";
        case EVP_PKEY_ED25519:
            return "Ed25519";
        case EVP_PKEY_ED448:
            return "Ed448";
        default:
            break;
    }
    const char* name = OBJ_nid2sn(EVP_PKEY_get_base_id(key));
    return name ? name : "unknown";
}

// The key usage bits by their names in RFC 5280, in bit order.
std::string KeyUsageNames(const X509* cert) {
    static const char* const kNames[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                         "dataEncipherment", "keyAgreement",   "keyCertSign",
                                         "cRLSign",          "encipherOnly",   "decipherOnly"};
    // Null when the extension is absent or cannot be decoded; the usage text is then empty.
    Owned<ASN1_BIT_STRING> bits(static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(cert, NID_key_usage, nullptr, nullptr)));
    std::string text;
    if (!bits) return text;
    for (int bit = 0; bit < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++bit) {
        // Bits past the end of a short string read as 0, so asking for all the names is fine. With
        // bits 0 and 1 set the text is "digitalSignature,nonRepudiation".
        if (ASN1_BIT_STRING_get_bit(bits.get(), bit) != 1) continue;
        if (!text.empty()) text += ",";
        text += kNames[bit];
    }
    return text;
}

}  // namespace

// Label and ID come from the token object and are set even when the certificate itself cannot be
// read; callers must check readable before using the other texts. privateKeyFound is left to
// ListTokenCerts.
ListedCert DescribeCert(Operation& op, const PKCS11_CERT& cert) {
    ListedCert listed;
    listed.label = cert.label ? cert.label.get() : "";
    if (cert.id && cert.idLength > 0)
        listed.idHex = Hex(cert.id.get(), static_cast<std::size_t>(cert.idLength), "%02x");
    const X509* x509 = cert.x509.get();
    if (!x509) return listed;

    // The texts are those the selected certificate's getters give; a certificate without them is
    // listed as unreadable, and the listing goes on.
    CertFieldTexts texts;
    if (ReadCertFields(op, x509, nullptr, texts) != status::ok) {
        op.ForgetFailure();
        return listed;
    }
    listed.readable = true;
    listed.certText = std::move(texts.certText);
    listed.subject = std::move(texts.subject);
    listed.issuer = std::move(texts.issuer);
    listed.serial = std::move(texts.serial);
    listed.notBefore = std::move(texts.notBefore);
    listed.notAfter = std::move(texts.notAfter);
    listed.keyType = KeyTypeName(x509);
    listed.keyUsage = KeyUsageNames(x509);
    listed.signing = IsSignCert(x509);
    listed.encryption = IsEncryptCert(x509);
    listed.sha1 = DigestHex(x509, EVP_sha1());
    listed.sha256 = DigestHex(x509, EVP_sha256());
    return listed;
}

int ListTokenCerts(Operation& op, bool cryptoReady, PKCS11_SLOT* slot, std::vector<ListedCert>& certs) {
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    if (!slot || !slot->token) return op.Fail(status::notReady, msg::noSlot);

    PKCS11_TOKEN* token = slot->token.get();
    // Certificates from an earlier enumeration of this token are gone after this, so pointers to
    // them must not be kept across a listing.
    PKCS11_destroy_certs(token);
    PKCS11_CERT* found = nullptr;
    unsigned int count = 0;
    if (PKCS11_enum_certs(token, &found, &count) != CKR_OK) return op.FailWithCryptoError(status::certListFailed);

    // Gathered apart, so certs keeps its former contents when the listing fails midway.
    std::vector<ListedCert> listed;
    for (unsigned int i = 0; i < count; ++i) {
        ListedCert described = DescribeCert(op, found[i]);
        // A certificate without an ID cannot be paired with a key, so the lookup is skipped. A
        // lookup that fails ends the whole listing, whereas an unreadable certificate does not.
        if (found[i].id && found[i].idLength > 0 &&
            PKCS11_has_object_with_id(token, CKO_PRIVATE_KEY, found[i].id.get(),
                                      static_cast<CK_ULONG>(found[i].idLength), &described.privateKeyFound) != CKR_OK)
            return op.FailWithCryptoError(status::certListFailed);
        listed.push_back(std::move(described));
    }
    // Unreadable labels or IDs leave errors behind that the listing passes over.
    op.ForgetCryptoErrors();
    certs = std::move(listed);
    return op.Ok();
}

}  // namespace vexo
