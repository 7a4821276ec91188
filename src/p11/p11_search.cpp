/*
 * Runs one PKCS#11 object search over a token's slot session. The constructor opens the session if
 * needed and starts the search, next fetches one handle per call, and the destructor ends the
 * search. Each driver answer up to that point also goes to PKCS11_note_card_answer.
 */
#include "p11/p11_search.hpp"

#include "p11/p11_card_failure.hpp"
#include "p11/p11_driver_call.hpp"
#include "p11/p11_slot.hpp"

namespace vexo {

ObjectSearch::ObjectSearch(PKCS11_TOKEN* token, CK_OBJECT_CLASS objectClass, P11Function function,
                           const CK_ATTRIBUTE* alsoMatching)
    : token_(token), function_(function) {
    PKCS11_SLOT* slot = token->priv->slot;
    if (!slot->priv->sessionOpen) {
        startResult_ = PKCS11_open_session(slot);
        PKCS11_note_card_answer(token, startResult_);
        if (startResult_ != CKR_OK) return;
    }
    functions_ = PKCS11_slot_driver(slot);
    session_ = slot->priv->sessionHandle;
    // The template lives for this search only, so two searches never share a class value.
    CK_ATTRIBUTE searchTemplate[2] = {{CKA_CLASS, &objectClass, sizeof objectClass}, {}};
    CK_ULONG templateLength = 1;
    // Copies only the attribute record, so the value it points to must stay valid until
    // C_FindObjectsInit returns.
    if (alsoMatching) searchTemplate[templateLength++] = *alsoMatching;
    CK_RV rv = functions_ ? PKCS11_call_driver(functions_->C_FindObjectsInit, session_, searchTemplate, templateLength)
                          : CKR_CRYPTOKI_NOT_INITIALIZED;
    PKCS11_note_card_answer(token, rv);
    if (rv != CKR_OK) PKCS11_put_error(function_, rv);
    startResult_ = rv;
}

// Only a started search is ended; left active, it would make the session refuse the next
// C_FindObjectsInit.
ObjectSearch::~ObjectSearch() {
    if (startResult_ == CKR_OK) PKCS11_call_driver(functions_->C_FindObjectsFinal, session_);
}

CK_RV ObjectSearch::next(CK_OBJECT_HANDLE* object, bool* found) {
    *found = false;
    // With 4096 objects found, the next call reports a normal end without asking the driver.
    if (found_ >= kMaxObjects) return CKR_OK;
    CK_ULONG count = 0;
    CK_RV rv = PKCS11_call_driver(functions_->C_FindObjects, session_, object, 1, &count);
    PKCS11_note_card_answer(token_, rv);
    if (rv != CKR_OK) {
        PKCS11_put_error(function_, rv);
        return rv;
    }
    if (count == 0) return CKR_OK;
    ++found_;
    *found = true;
    return CKR_OK;
}

}  // namespace vexo
