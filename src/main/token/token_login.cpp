#include "main/token/token_login.hpp"

#include <openssl/err.h>
#include <p11-kit/pkcs11.h>

#include "p11/p11_slot.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int TokenLogin(const char* pin) {
    BeginOperation();
    LibraryState& s = State();
    if (!pin) return FailOperation(status::missingInput, msg::noLoginPassword);
    if (!s.currentSlot) return FailOperation(status::notReady, msg::noSlot);
    if (PKCS11_login(s.currentSlot, pin) == 0) return s.opStatus;

    // The token's answer is the reason of the queued error.
    const unsigned long reason = ERR_GET_REASON(ERR_peek_error());
    ReportCryptoError();
    if (reason == CKR_PIN_INCORRECT) return FailOperation(status::pinIncorrect, msg::pinIncorrect);
    if (reason == CKR_PIN_LOCKED) return FailOperation(status::pinLocked, msg::pinLocked);
    s.opStatus = status::loginFailed;
    return s.opStatus;
}

int TokenLogout() {
    BeginOperation();
    LibraryState& s = State();
    if (!s.currentSlot) return FailOperation(status::notReady, msg::noSlot);
    if (PKCS11_logout(s.currentSlot) == 0) return s.opStatus;
    return FailOperationWithCryptoError(status::logoutFailed);
}

}  // namespace vexo
