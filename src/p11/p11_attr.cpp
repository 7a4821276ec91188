#include "p11/p11_attr.hpp"

#include <openssl/crypto.h>

#include <cstring>
#include <vector>

#include "p11/p11_card_failure.hpp"
#include "p11/p11_driver_call.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_slot.hpp"

namespace vexo {

CK_RV PKCS11_get_attribute(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, void* buffer,
                           CK_ULONG* length) {
    PKCS11_SLOT* slot = token->priv->slot;
    auto functions = PKCS11_slot_driver(slot);
    CK_ATTRIBUTE attribute{type, buffer, *length};
    CK_RV rv =
        functions ? PKCS11_call_driver(functions->C_GetAttributeValue, slot->priv->sessionHandle, object, &attribute, 1)
                  : CKR_CRYPTOKI_NOT_INITIALIZED;
    PKCS11_note_card_answer(token, rv);
    // A length beyond the buffer from a driver that claims success would send readers past its
    // end. CK_UNAVAILABLE_INFORMATION is passed on for the caller to judge.
    if (rv == CKR_OK && attribute.ulValueLen > *length && attribute.ulValueLen != CK_UNAVAILABLE_INFORMATION)
        rv = CKR_BUFFER_TOO_SMALL;
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::getAttribute, rv);
        return rv;
    }
    *length = attribute.ulValueLen;
    return CKR_OK;
}

CK_RV PKCS11_get_attribute_zeroed(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, void* buffer,
                                  CK_ULONG size, CK_ULONG* length) {
    std::memset(buffer, 0, size);
    *length = size;
    return PKCS11_get_attribute(token, object, type, buffer, length);
}

CK_RV PKCS11_get_attribute_bn(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                              Owned<BIGNUM>* number) {
    std::vector<unsigned char> bytes(kBignumAttributeCapacity);
    CK_ULONG length = kBignumAttributeCapacity;
    const CK_RV rv = PKCS11_get_attribute(token, object, type, bytes.data(), &length);
    if (rv != CKR_OK) return rv;
    if (length == CK_UNAVAILABLE_INFORMATION) {
        PKCS11_put_error(P11Function::getAttribute, CKR_ATTRIBUTE_TYPE_INVALID);
        return CKR_ATTRIBUTE_TYPE_INVALID;
    }
    BIGNUM* converted = BN_bin2bn(bytes.data(), static_cast<int>(length), number->get());
    if (!converted) return CKR_HOST_MEMORY;
    if (!*number) number->reset(converted);
    return CKR_OK;
}

CK_RV PKCS11_get_attribute_ulong(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                                 CK_ULONG* value) {
    // Cryptoki sizes these values as CK_ULONG (8 bytes on this platform).
    *value = 0;
    CK_ULONG length = sizeof *value;
    return PKCS11_get_attribute(token, object, type, value, &length);
}

CryptoText PKCS11_read_label(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object) {
    // A fixed room for labels: cards' labels are short, and a longer one fails the read rather
    // than being asked for twice, and the object has no label.
    constexpr CK_ULONG kLabelCapacity = 256;
    unsigned char bytes[kLabelCapacity];
    CK_ULONG length = 0;
    if (PKCS11_get_attribute_zeroed(token, object, CKA_LABEL, bytes, kLabelCapacity, &length) != CKR_OK) return nullptr;
    // The text ends at the first zero byte or at the value's end, whichever comes first.
    std::size_t limit = length < kLabelCapacity ? length : kLabelCapacity;
    std::size_t textLength = 0;
    while (textLength < limit && bytes[textLength] != 0) ++textLength;
    CryptoText label(static_cast<char*>(OPENSSL_malloc(textLength + 1)));
    if (!label) return nullptr;
    std::memcpy(label.get(), bytes, textLength);
    label.get()[textLength] = '\0';
    return label;
}

void PKCS11_read_ids(PKCS11_TOKEN* token, CK_OBJECT_HANDLE object, CryptoBytes* id, int* idLength, unsigned char* rawId,
                     CK_ULONG* rawIdLength) {
    unsigned char bytes[kRawIdCapacity];
    CK_ULONG length = kRawIdCapacity;
    id->reset();
    *idLength = 0;
    if (PKCS11_get_attribute(token, object, CKA_ID, bytes, &length) == CKR_OK && length != CK_UNAVAILABLE_INFORMATION &&
        length > 0) {
        id->reset(static_cast<unsigned char*>(OPENSSL_memdup(bytes, length)));
        if (*id) *idLength = static_cast<int>(length);
    }

    // The second read goes into the record's own buffer, one byte short of its size.
    length = kRawIdCapacity - 1;
    if (PKCS11_get_attribute(token, object, CKA_ID, rawId, &length) == CKR_OK && length != CK_UNAVAILABLE_INFORMATION)
        *rawIdLength = length;
    else
        *rawIdLength = 0;
}

}  // namespace vexo
