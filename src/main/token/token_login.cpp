/*
 * Passes login and logout on to the token layer and turns its CK_RV into the operation's status.
 */
#include "main/token/token_login.hpp"

#include <p11-kit/pkcs11.h>

#include "p11/p11_slot.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int TokenLogin(Operation& op, PKCS11_SLOT* slot, const char* pin) {
    // The PIN is checked before the slot, so a call that lacks both reports missingInput.
    if (!pin) return op.Fail(status::missingInput, msg::noLoginPassword);
    if (!slot) return op.Fail(status::notReady, msg::noSlot);
    const CK_RV rv = PKCS11_login(slot, pin);
    if (rv == CKR_OK) return op.Ok();
    if (rv == CKR_PIN_INCORRECT) return op.Fail(status::pinIncorrect, msg::pinIncorrect);
    if (rv == CKR_PIN_LOCKED) return op.Fail(status::pinLocked, msg::pinLocked);
    // Reasons without a status of their own share loginFailed and differ only in their error text.
    return op.FailWithCryptoError(status::loginFailed);
}

int TokenLogout(Operation& op, PKCS11_SLOT* slot) {
    if (!slot) return op.Fail(status::notReady, msg::noSlot);
    if (PKCS11_logout(slot) == CKR_OK) return op.Ok();
    return op.FailWithCryptoError(status::logoutFailed);
}

}  // namespace vexo
