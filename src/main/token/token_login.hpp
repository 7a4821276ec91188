#pragma once

#include "p11/p11_records.hpp"
#include "state/operation.hpp"

namespace vexo {

// Logs the user in on the slot with the PIN; a wrong PIN gives pinIncorrect, a locked
// one pinLocked, any other refusal loginFailed with the token layer's error text.
int TokenLogin(Operation& op, PKCS11_SLOT* slot, const char* pin);

// Logs the user out of the slot: ok, notReady without a slot, or logoutFailed.
int TokenLogout(Operation& op, PKCS11_SLOT* slot);

}  // namespace vexo
