#pragma once

#include "state/operation.hpp"

namespace vexo {

// Logs the user in on the selected slot with the PIN; a wrong PIN gives pinIncorrect, a locked
// one pinLocked, any other refusal loginFailed with the token layer's error text.
int TokenLogin(Operation& op, const char* pin);

// Logs the user out of the selected slot: ok, notReady without a slot, or logoutFailed.
int TokenLogout(Operation& op);

}  // namespace vexo
