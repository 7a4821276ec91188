#pragma once

#include "state/signer.hpp"
#include "state/token_session.hpp"

namespace vexo {

// The signer of the token's type: the software token's key and certificate, or the certificate
// selected on the card with its key, which signs on the token. It carries the refusals that signing
// reports for a token that cannot sign yet (crypto library not ready, no slot, no certificate or
// key, in the order signing checks them).
Signer CurrentSigner(bool cryptoReady, const TokenSession& token);

}  // namespace vexo
