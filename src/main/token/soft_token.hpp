#pragma once

#include <string>

#include "state/operation.hpp"
#include "state/soft_token_state.hpp"

namespace vexo {

// Loads the private key and certificate of the PKCS#12 file at path, protected by password, into
// the software token. Initialises the crypto library first, so even a failing login leaves it ready.
int SoftTokenLogin(Operation& op, bool& cryptoReady, const char* path, const char* password, SoftTokenState& token);

// The loaded certificate's DER encoding as base64 text.
int SoftTokenCertB64(Operation& op, const SoftTokenState& token, std::string& text);

// Forgets the loaded key and certificate.
void SoftTokenReset(SoftTokenState& token);

}  // namespace vexo
