#pragma once

#include <optional>
#include <string>

#include "state/operation.hpp"
#include "state/results.hpp"
#include "state/token_kinds.hpp"

namespace vexo {

// Reads the GPKI user data of a card of the given type through the card library's readUserData into data, with
// the two zero-terminated texts (none counts as the empty text). Only the card of type 1 has user
// data: for any other card nothing is read, nothing changes and nothing is reported (none).
// Otherwise 0, the card library's own non-zero result (reported with an empty message), or 36916
// when the card library or its readUserData cannot be found.
std::optional<int> ReadGPKIUserData(Operation& op, CardType cardType, const char* first, const char* second,
                                    GpkiUserData& data);

// The user data of the last read as base64 text. Empty on a card other than type 1, before any
// read, after a failed read that delivered nothing, and for data whose first byte is zero.
std::string GPKIUserDataText(CardType cardType, const GpkiUserData& data);

}  // namespace vexo
