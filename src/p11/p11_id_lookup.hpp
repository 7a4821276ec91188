#pragma once

#include "p11/p11_records.hpp"

namespace vexo {

// Whether the token shows an object of the class whose CKA_ID is exactly these bytes (of any key
// type). Private objects are seen only after the login on tokens that hide them. found is set on
// CKR_OK only.
CK_RV PKCS11_has_object_with_id(PKCS11_TOKEN* token, CK_OBJECT_CLASS objectClass, const unsigned char* id,
                                CK_ULONG idLength, bool* found);

}  // namespace vexo
