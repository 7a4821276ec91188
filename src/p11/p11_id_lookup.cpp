#include "p11/p11_id_lookup.hpp"

#include "p11/p11_search.hpp"

namespace vexo {

CK_RV PKCS11_has_object_with_id(PKCS11_TOKEN* token, CK_OBJECT_CLASS objectClass, const unsigned char* id,
                                CK_ULONG idLength, bool* found) {
    // The template only reads the value, but Cryptoki's structure holds a writable pointer.
    CK_ATTRIBUTE idAttribute{CKA_ID, const_cast<unsigned char*>(id), idLength};
    ObjectSearch search(token, objectClass, P11Function::enumKeys, &idAttribute);
    if (search.startResult() != CKR_OK) return search.startResult();
    CK_OBJECT_HANDLE object = 0;
    bool any = false;
    const CK_RV rv = search.next(&object, &any);
    if (rv == CKR_OK) *found = any;
    return rv;
}

}  // namespace vexo
