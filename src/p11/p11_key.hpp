#pragma once

#include <openssl/x509.h>

#include <string>
#include <unordered_map>

#include "p11/p11_records.hpp"

namespace vexo {

// The token's RSA keys, public keys first, then private keys, read from the token on the first
// call after the list was dropped. A failed search drops the list.
CK_RV PKCS11_enum_keys(PKCS11_TOKEN* token, PKCS11_KEY** keys, unsigned int* count);

// Drops the key list with the key holders; the next enumeration reads the token again.
void PKCS11_destroy_keys(PKCS11_TOKEN* token);

// The key whose RSA modulus equals the certificate's, of the asked class (private when
// wantPrivate), or none. Builds, and keeps, the key holder of every key it visits.
PKCS11_KEY* PKCS11_find_key_for_cert(PKCS11_TOKEN* token, X509* cert, bool wantPrivate);

// The keys of one class of a token by their RSA modulus, for matching many certificates: the keys
// are listed and their holders built once, on the first lookup, so matching every certificate of
// a listing costs one pass over the keys, not one per certificate. Each lookup answers as
// PKCS11_find_key_for_cert does: the first key of the class in list order whose modulus is the
// certificate's, among the keys before the first whose holder cannot be built. The token's key
// list must stay as it is while the index is used.
class KeysByModulus {
public:
    KeysByModulus(PKCS11_TOKEN* token, bool wantPrivate) : token_(token), wantPrivate_(wantPrivate) {}

    PKCS11_KEY* find(X509* cert);

private:
    void build();

    PKCS11_TOKEN* token_;
    bool wantPrivate_;
    bool built_ = false;
    std::unordered_map<std::string, PKCS11_KEY*> keys_;
};

// The key's holder, built on the first request and owned by the key record: a caller that keeps
// it past the key list takes its own reference. None when it cannot be built. A key record has one
// holder, whichever of the two is asked for.
EVP_PKEY* PKCS11_get_private_key(PKCS11_KEY* key);
EVP_PKEY* PKCS11_get_public_key(PKCS11_KEY* key);

// The key's modulus size in bytes, read from the token at each call; 0 when it cannot be read.
int PKCS11_get_key_size(const PKCS11_KEY* key);

}  // namespace vexo
