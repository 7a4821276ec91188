#pragma once

#include "p11/p11_records.hpp"

namespace vexo {

// The buffer size for the big-number attributes (modulus, public exponent). Fixed rather than
// asked of the token, as callers have always had it: a longer value is refused, never cut.
inline constexpr CK_ULONG kBignumAttributeCapacity = 4196;

// Reads one attribute of a token object on the session of the token's slot (none is opened
// here). length: the buffer size in, the value length out; unchanged on failure. A value that the
// driver reports as longer than the buffer is refused as CKR_BUFFER_TOO_SMALL.
CK_RV PKCS11_get_attribute(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, void* buffer,
                           CK_ULONG* length);

// The same with the buffer cleared first; length receives the value length.
CK_RV PKCS11_get_attribute_zeroed(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, void* buffer,
                                  CK_ULONG size, CK_ULONG* length);

// Reads a big-endian unsigned attribute into number (reused when present, made when none). A
// value the driver marks unavailable is CKR_ATTRIBUTE_TYPE_INVALID.
CK_RV PKCS11_get_attribute_bn(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                              Owned<BIGNUM>* number);

// Reads a CK_ULONG attribute (object class, key type, certificate type).
CK_RV PKCS11_get_attribute_ulong(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, CK_ULONG* value);

// The object's CKA_LABEL as text (up to its first zero byte), or none when it cannot be read;
// the failed read's error stays queued.
CryptoText PKCS11_read_label(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object);

// Reads the object's CKA_ID twice: a copy into id and idLength, and into rawId (at most
// kRawIdCapacity - 1 bytes) and rawIdLength. A read that fails leaves none and 0, with its error
// queued.
void PKCS11_read_ids(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CryptoBytes* id, int* idLength, unsigned char* rawId,
                     CK_ULONG* rawIdLength);

}  // namespace vexo
