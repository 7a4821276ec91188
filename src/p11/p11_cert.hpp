#pragma once

#include "p11/p11_records.hpp"

namespace vexo {

// The token's certificates, read from the token on the first call after the list was dropped.
// A failed search drops the list. The records stay valid until the list is dropped.
CK_RV PKCS11_enum_certs(PKCS11_TOKEN* token, PKCS11_CERT** certs, unsigned int* count);

// Drops the certificate list; the next enumeration reads the token again.
void PKCS11_destroy_certs(PKCS11_TOKEN* token);

}  // namespace vexo
