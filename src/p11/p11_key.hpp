#pragma once

#include <openssl/x509.h>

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

// The key's holder, built on the first request and owned by the key record: a caller that keeps
// it past the key list takes its own reference. None when it cannot be built. A key record has one
// holder, whichever of the two is asked for.
EVP_PKEY* PKCS11_get_private_key(PKCS11_KEY* key);
EVP_PKEY* PKCS11_get_public_key(PKCS11_KEY* key);

// The key's modulus size in bytes, read from the token at each call; 0 when it cannot be read.
int PKCS11_get_key_size(const PKCS11_KEY* key);

}  // namespace vexo
