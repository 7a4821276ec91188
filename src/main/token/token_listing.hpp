#pragma once

#include <string_view>
#include <vector>

#include "main/token/listed_records.hpp"
#include "state/card_session.hpp"
#include "state/operation.hpp"
#include "state/selection.hpp"

namespace vexo {

// The tokens in the slots card detection listed from the loaded driver, in slot order (slots
// without a token are left out). notReady "no slot!!" before detection or after a logout.
int ListDriverTokens(Operation& op, const CardSession& card, std::vector<ListedToken>& tokens);

// What a token is chosen by.
enum class TokenKey { label = 1, serial = 2, labelOrSerial = 3 };

// Makes the listed token whose label (or serial) equals wanted exactly the card session's token,
// in place of detection's choice; a label is tried before a serial. The certificate selection is
// emptied, as after detection. tokenSelectFailed with a message that names what was looked for
// and the tokens there are; notReady "no slot!!" before detection.
int ChooseToken(Operation& op, CardSession& card, Selection& selection, TokenKey by, std::string_view wanted);

}  // namespace vexo
