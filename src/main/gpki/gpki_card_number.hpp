#pragma once

#include "state/card_session.hpp"
#include "state/operation.hpp"
#include "util/fixed_text.hpp"

namespace vexo {

// The GPKI card number text: the 16 bytes of the token's serial number field exactly as the driver
// fills them (blanks kept), followed by zero bytes; a zero byte inside the field ends the text.
using GpkiCardNumber = FixedText<20>;

// Reads the card number of the card's selected token through its driver into number, which stays empty
// on failure. Needs a detected card, not a login. The card of type 2 has no card number: 0 and an
// empty text, without asking the driver. 0, or 36915 without a selected slot or when the driver
// refuses C_GetTokenInfo.
int GetPKICardNo(Operation& op, const CardSession& card, GpkiCardNumber& number);

}  // namespace vexo
