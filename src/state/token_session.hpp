#pragma once

#include "state/card_session.hpp"
#include "state/selection.hpp"
#include "state/soft_token_state.hpp"
#include "state/token_settings.hpp"

namespace vexo {

// The token the caller works with: what it declared, the card behind a driver or the PKCS#12
// software token, and the certificate selected on it.
struct TokenSession {
    TokenSettings settings;
    CardSession card;
    SoftTokenState softToken;
    Selection selection;
};

}  // namespace vexo
