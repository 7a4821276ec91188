#pragma once

#include "state/operation.hpp"
#include "state/token_session.hpp"

namespace vexo {

// PIN login on the token of the token type: the selected slot of a hardware token, or the
// PKCS#12 file at path (password pin) for the software token. Returns the status.
int Login(Operation& op, bool& cryptoReady, TokenSession& token, const char* pin, const char* path);

// Logs out: forgets the software token's key and certificate, or logs out of the hardware token
// and unloads its driver, whatever the logout answered. Returns the status.
int Logout(Operation& op, TokenSession& token);

}  // namespace vexo
