/*
 * Lists a token's RSA keys, builds their OpenSSL key holders on demand and matches certificates to
 * them by modulus. A listing runs two object searches and keeps the resulting records in the
 * token's private part until they are dropped. A holder is built from its record and cached there,
 * so both go with the list unless a caller took its own holder reference. Certificate matching
 * rests on these steps: it lists the keys, builds their holders and looks the certificate's
 * modulus bytes up in an index.
 */
#include "p11/p11_key.hpp"
#include "p11/p11_rsa_holder.hpp"

#include <openssl/rsa.h>

#include "p11/p11_attr.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_rsa.hpp"
#include "p11/p11_search.hpp"

namespace vexo {
namespace {

// In bytes, so moduli of up to 32768 bits are compared.
constexpr int kModulusCompareCapacity = 4096;

CK_RV NothingAfterLoad(PKCS11_KEY*, EVP_PKEY*) {
    return CKR_OK;
}

// The fields run key type, afterLoad, load, although GetKeyHolder calls load first.
const PKCS11_KEY_OPS kRsaKeyOps = {EVP_PKEY_RSA, NothingAfterLoad, PKCS11_load_rsa_key};

// A key of another type is skipped with CKR_OK so that the search goes on; any other answer ends
// the whole listing.
CK_RV InitKey(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_OBJECT_CLASS objectClass) {
    CK_ULONG keyType = 0;
    const CK_RV rv = PKCS11_get_attribute_ulong(token, object, CKA_KEY_TYPE, &keyType);
    if (rv != CKR_OK) return rv;
    if (keyType != CKK_RSA) return CKR_OK;  // only RSA keys are listed

    PKCS11_TOKEN_PRIV& tokenPriv = *token->priv;
    auto priv = std::make_unique<PKCS11_KEY_PRIV>();
    priv->token = token;
    priv->object = object;
    priv->ops = &kRsaKeyOps;
    tokenPriv.keys.emplace_back();
    tokenPriv.keyCount = static_cast<int>(tokenPriv.keys.size());
    PKCS11_KEY& key = tokenPriv.keys.back();
    key.priv = std::move(priv);
    key.label = PKCS11_read_label(token, object);
    PKCS11_read_ids(token, object, &key.id, &key.idLength, key.priv->rawId, &key.priv->rawIdLength);
    key.isPrivateKey = objectClass == CKO_PRIVATE_KEY;
    return CKR_OK;
}

CK_RV FindKeys(PKCS11_TOKEN* token, CK_OBJECT_CLASS objectClass) {
    ObjectSearch search(token, objectClass, P11Function::enumKeys);
    if (search.startResult() != CKR_OK) return search.startResult();
    for (;;) {
        CK_OBJECT_HANDLE object = 0;
        bool found = false;
        CK_RV rv = search.next(&object, &found);
        if (rv == CKR_OK && found) rv = InitKey(token, object, objectClass);
        // Stops at the first error, or with CKR_OK once the search has no more objects.
        if (rv != CKR_OK || !found) return rv;
    }
}

EVP_PKEY* GetKeyHolder(PKCS11_KEY* key) {
    if (key->evpKey) return key->evpKey.get();
    TokenKeyHolderPtr holder(EVP_PKEY_new());
    if (!holder) return nullptr;
    const PKCS11_KEY_OPS& ops = *key->priv->ops;
    // On failure the unfinished holder is released and nothing is cached, so the next request
    // tries again.
    if (ops.load(key, holder.get()) != CKR_OK || ops.afterLoad(key, holder.get()) != CKR_OK) return nullptr;
    key->evpKey = std::move(holder);
    return key->evpKey.get();
}

// The RSA modulus of a key holder, or none when it is no RSA key or the modulus is longer than
// the comparison allows.
const BIGNUM* ComparableModulus(const EVP_PKEY* holder) {
    if (EVP_PKEY_get_base_id(holder) != EVP_PKEY_RSA) return nullptr;
    const RSA* rsa = EVP_PKEY_get0_RSA(holder);
    const BIGNUM* modulus = rsa ? RSA_get0_n(rsa) : nullptr;
    if (!modulus || BN_num_bytes(modulus) > kModulusCompareCapacity) return nullptr;
    return modulus;
}

// A modulus as big-endian bytes without leading zero bytes: equal moduli, equal bytes.
std::string ModulusBytes(const BIGNUM* modulus) {
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(modulus)), '\0');
    BN_bn2bin(modulus, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

}  // namespace

void TokenKeyHolderRelease::operator()(EVP_PKEY* holder) const {
    if (EVP_PKEY_get_base_id(holder) == EVP_PKEY_RSA) {
        // EVP_PKEY_get1_RSA adds a reference, which Owned drops again. The RSA object is the one a
        // caller's kept holder shares, so the cleared slot shows there too.
        Owned<RSA> rsa(EVP_PKEY_get1_RSA(holder));
        if (rsa) RSA_set_ex_data(rsa.get(), 0, nullptr);
    }
    EVP_PKEY_free(holder);
}

CK_RV PKCS11_enum_keys(PKCS11_TOKEN* token, PKCS11_KEY** keys, unsigned int* count) {
    PKCS11_TOKEN_PRIV& priv = *token->priv;
    if (priv.keyCount < 0) {
        // Zero marks the list as read, so a token without RSA keys is not searched again; InitKey
        // updates the count with each key.
        priv.keyCount = 0;
        CK_RV rv = FindKeys(token, CKO_PUBLIC_KEY);
        if (rv == CKR_OK) rv = FindKeys(token, CKO_PRIVATE_KEY);
        if (rv != CKR_OK) {
            PKCS11_destroy_keys(token);
            return rv;
        }
    }
    // The array's address is handed out only after both searches, since adding a key may move the
    // records.
    priv.keysReturned = priv.keyCount;
    *keys = priv.keys.data();
    *count = static_cast<unsigned int>(priv.keysReturned);
    return CKR_OK;
}

void PKCS11_destroy_keys(PKCS11_TOKEN* token) {
    PKCS11_TOKEN_PRIV& priv = *token->priv;
    priv.keys.clear();
    priv.keyCount = -1;
    priv.keysReturned = -1;
}

EVP_PKEY* PKCS11_get_private_key(PKCS11_KEY* key) {
    return GetKeyHolder(key);
}

EVP_PKEY* PKCS11_get_public_key(PKCS11_KEY* key) {
    return GetKeyHolder(key);
}

int PKCS11_get_key_size(const PKCS11_KEY* key) {
    Owned<BIGNUM> modulus;
    if (PKCS11_get_attribute_bn(key->priv->token, key->priv->object, CKA_MODULUS, &modulus) != CKR_OK) return 0;
    // Rounds up to whole bytes: 2048 bits give 256, 1025 bits give 129.
    return (BN_num_bits(modulus.get()) + 7) / 8;
}

PKCS11_KEY* PKCS11_find_key_for_cert(PKCS11_TOKEN* token, X509* cert, bool wantPrivate) {
    // The index is a temporary, but the result points into the token's key list and outlives it.
    return KeysByModulus(token, wantPrivate).find(cert);
}

PKCS11_KEY* KeysByModulus::find(X509* cert) {
    if (!cert) return nullptr;
    const EVP_PKEY* certKey = X509_get0_pubkey(cert);
    const BIGNUM* certModulus = certKey ? ComparableModulus(certKey) : nullptr;
    if (!certModulus) return nullptr;
    // Reached only with a comparable modulus, so other certificates cause no listing.
    if (!built_) build();
    const auto found = keys_.find(ModulusBytes(certModulus));
    return found == keys_.end() ? nullptr : found->second;
}

void KeysByModulus::build() {
    // Set before the work, so a failed listing is not retried and later lookups in this index find
    // nothing.
    built_ = true;
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    if (PKCS11_enum_keys(token_, &keys, &count) != CKR_OK) return;
    for (unsigned int i = 0; i < count; ++i) {
        PKCS11_KEY* key = &keys[i];
        // A holder that cannot be built ends the listing: later keys match nothing.
        EVP_PKEY* holder = wantPrivate_ ? PKCS11_get_private_key(key) : PKCS11_get_public_key(key);
        if (!holder) return;
        const BIGNUM* keyModulus = ComparableModulus(holder);
        // The first key of a modulus is the one found.
        if (key->isPrivateKey == wantPrivate_ && keyModulus) keys_.emplace(ModulusBytes(keyModulus), key);
    }
}

}  // namespace vexo
