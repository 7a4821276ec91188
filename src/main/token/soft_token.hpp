#pragma once

#include <string>

#include "state/operation.hpp"

namespace vexo {

// Loads the private key and certificate of the PKCS#12 file at path, protected by password.
// Initialises the crypto library first, so even a failing login leaves it ready.
int SoftTokenLogin(Operation& op, const char* path, const char* password);

// The loaded certificate's DER encoding as base64 text.
int SoftTokenCertB64(Operation& op, std::string& text);

// Forgets the loaded key and certificate.
void SoftTokenReset(Operation& op);

}  // namespace vexo
