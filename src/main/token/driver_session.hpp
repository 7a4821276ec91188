#pragma once

#include "state/card_session.hpp"
#include "state/operation.hpp"

namespace vexo {

// Steps of card detection: each reports into the operation that runs it.

// Loads a driver module as a Cryptoki module into a new context of the card session, replacing any
// loaded one. Initialises the crypto library on first use. ok or driverLoadFailed.
int LoadDriver(Operation& op, bool& cryptoReady, CardSession& card, const char* moduleName);

// Forgets the slots and unloads the driver module; reports nothing.
void UnloadDriver(CardSession& card);

// Lists the loaded driver's slots and writes the labels of their tokens, each followed by ",",
// into labels (capacity bytes, zero-filled by the caller). ok or tokenListFailed.
int ListTokens(Operation& op, CardSession& card, char* labels, unsigned int capacity);

// Selects the last listed slot whose token carries exactly this label. ok or tokenSelectFailed.
int SelectToken(Operation& op, CardSession& card, const char* label);

}  // namespace vexo
