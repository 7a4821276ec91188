#pragma once

#include "state/operation.hpp"

namespace vexo {

// Steps of card detection: each reports into the operation that runs it.

// Loads a driver module as a Cryptoki module into a new context, replacing any loaded one.
// Initialises the crypto library on first use. ok or driverLoadFailed.
int LoadDriver(Operation& op, const char* moduleName);

// Forgets the slots and unloads the driver module; touches neither opStatus nor opMessage.
void UnloadDriver();

// Lists the loaded driver's slots and writes the labels of their tokens, each followed by ",",
// into labels (capacity bytes, zero-filled by the caller). ok or tokenListFailed.
int ListTokens(Operation& op, char* labels, unsigned int capacity);

// Selects the last listed slot whose token carries exactly this label. ok or tokenSelectFailed.
int SelectToken(Operation& op, const char* label);

}  // namespace vexo
