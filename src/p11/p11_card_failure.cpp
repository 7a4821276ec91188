/*
 * Sorts driver answers into card failures and refusals about one object, and holds a token's first
 * failure until it is taken.
 */
#include "p11/p11_card_failure.hpp"

namespace vexo {

bool PKCS11_is_card_failure(CK_RV rv) {
    switch (rv) {
        case CKR_OK:
        case CKR_ATTRIBUTE_SENSITIVE:
        case CKR_ATTRIBUTE_TYPE_INVALID:
        case CKR_BUFFER_TOO_SMALL:
            return false;
        // Codes not listed above, vendor-defined ones included, count as card failures.
        default:
            return true;
    }
}

void PKCS11_note_card_answer(PKCS11_TOKEN* token, CK_RV rv) {
    PKCS11_TOKEN_PRIV& priv = *token->priv;
    if (priv.cardFailure == CKR_OK && PKCS11_is_card_failure(rv)) priv.cardFailure = rv;
}

CK_RV PKCS11_take_card_failure(PKCS11_TOKEN* token) {
    PKCS11_TOKEN_PRIV& priv = *token->priv;
    const CK_RV failure = priv.cardFailure;
    priv.cardFailure = CKR_OK;
    return failure;
}

}  // namespace vexo
