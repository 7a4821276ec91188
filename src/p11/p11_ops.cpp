#include "p11/p11_ops.hpp"

#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <vector>

#include "p11/p11_driver_call.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_slot.hpp"

namespace vexo {
namespace {

// PKCS#1 v1.5 padding takes at least 11 bytes of the modulus.
constexpr int kPkcs1PaddingOverhead = 11;
constexpr unsigned int kMd5Sha1Length = 36;

// The DER DigestInfo of a digest: SEQUENCE { AlgorithmIdentifier { oid, NULL }, OCTET STRING }.
// Empty when the digest has no object identifier, the encoding fails, or it does not fit a
// signature of keySize bytes.
std::vector<unsigned char> EncodeDigestInfo(int digestNid, const unsigned char* digest, unsigned int digestLength,
                                            int keySize) {
    ASN1_OBJECT* algorithm = OBJ_nid2obj(digestNid);
    if (!algorithm || OBJ_length(algorithm) == 0) return {};
    Owned<X509_SIG> digestInfo(X509_SIG_new());
    if (!digestInfo) return {};
    X509_ALGOR* algor = nullptr;
    ASN1_OCTET_STRING* octets = nullptr;
    X509_SIG_getm(digestInfo.get(), &algor, &octets);
    if (!X509_ALGOR_set0(algor, algorithm, V_ASN1_NULL, nullptr) ||
        !ASN1_OCTET_STRING_set(octets, digest, static_cast<int>(digestLength)))
        return {};
    int length = i2d_X509_SIG(digestInfo.get(), nullptr);
    if (length <= 0 || length + kPkcs1PaddingOverhead > keySize) return {};
    std::vector<unsigned char> encoded(static_cast<std::size_t>(keySize));
    unsigned char* cursor = encoded.data();
    if (i2d_X509_SIG(digestInfo.get(), &cursor) != length) return {};
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

// The session and the key object of a token key; the slot's driver must still be initialised.
struct TokenCall {
    std::shared_ptr<const CK_FUNCTION_LIST> functions;
    CK_SESSION_HANDLE session = 0;
    CK_OBJECT_HANDLE object = 0;
};

TokenCall TokenCallFor(const PKCS11_KEY* key) {
    PKCS11_SLOT* slot = key->priv->token->priv->slot;
    return {PKCS11_slot_driver(slot), slot->priv->sessionHandle, key->priv->object};
}

// The raw signature with the key size kept since the key's holder was built: C_SignInit and
// C_Sign, nothing else of the token.
int SignWithKeySize(int length, const unsigned char* input, unsigned char* out, PKCS11_KEY* key, int size) {
    if (length < 0 || length + kPkcs1PaddingOverhead > size) return -1;

    TokenCall call = TokenCallFor(key);
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    CK_RV rv = call.functions ? PKCS11_call_driver(call.functions->C_SignInit, call.session, &mechanism, call.object)
                              : CKR_CRYPTOKI_NOT_INITIALIZED;
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::rsaSign, rv);
        return -1;
    }
    CK_ULONG signatureLength = static_cast<CK_ULONG>(size);
    rv = PKCS11_call_driver(call.functions->C_Sign, call.session, const_cast<unsigned char*>(input),
                            static_cast<CK_ULONG>(length), out, &signatureLength);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::rsaSign, rv);
        return -1;
    }
    return signatureLength == static_cast<CK_ULONG>(size) ? size : -1;
}

}  // namespace

int PKCS11_rsa_sign_digest(int digestNid, const unsigned char* digest, unsigned int digestLength,
                           unsigned char* signature, unsigned int* signatureLength, PKCS11_KEY* key) {
    if (!key) return 0;
    const int size = key->priv->keySize;
    std::vector<unsigned char> input;
    if (digestNid == NID_md5_sha1) {
        // TLS's concatenated MD5 and SHA-1 digests are signed without a DigestInfo.
        if (digestLength != kMd5Sha1Length || size < static_cast<int>(kMd5Sha1Length) + kPkcs1PaddingOverhead) return 0;
        input.assign(digest, digest + digestLength);
    } else {
        input = EncodeDigestInfo(digestNid, digest, digestLength, size);
        if (input.empty()) return 0;
    }
    int signedLength = SignWithKeySize(static_cast<int>(input.size()), input.data(), signature, key, size);
    if (signedLength <= 0) return 0;
    *signatureLength = static_cast<unsigned int>(signedLength);
    return 1;
}

int PKCS11_rsa_sign(int length, const unsigned char* input, unsigned char* out, PKCS11_KEY* key, int padding) {
    if (!key || padding != RSA_PKCS1_PADDING) return -1;
    return SignWithKeySize(length, input, out, key, key->priv->keySize);
}

int PKCS11_rsa_decrypt(int length, const unsigned char* input, unsigned char* out, CK_ULONG outCapacity,
                       PKCS11_KEY* key, int padding) {
    if (padding != RSA_PKCS1_PADDING) {
        std::fputs("pkcs11 engine: only RSA_PKCS1_PADDING allowed so far\n", stdout);
        return -1;
    }
    if (!key || length < 0) return -1;

    TokenCall call = TokenCallFor(key);
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    CK_RV rv = call.functions ? PKCS11_call_driver(call.functions->C_DecryptInit, call.session, &mechanism, call.object)
                              : CKR_CRYPTOKI_NOT_INITIALIZED;
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::rsaDecrypt, rv);
        return 0;
    }
    CK_ULONG plainLength = outCapacity;
    rv = PKCS11_call_driver(call.functions->C_Decrypt, call.session, const_cast<unsigned char*>(input),
                            static_cast<CK_ULONG>(length), out, &plainLength);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::rsaDecrypt, rv);
        return 0;
    }
    // A driver that claims more than the room it was given is not believed.
    return plainLength <= outCapacity ? static_cast<int>(plainLength) : 0;
}

}  // namespace vexo
