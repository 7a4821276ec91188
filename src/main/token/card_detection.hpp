#pragma once

#include "state/card_session.hpp"
#include "state/operation.hpp"
#include "state/selection.hpp"
#include "state/token_settings.hpp"

namespace vexo {

// The card type that follows from the file name of the driver that showed a token.
CardType CardTypeOfDriver(const char* moduleName);

// The answer of card detection (not a status code).
enum class CardStatus { tokenSelected = 0, noToken = 1, noReaderOrSoftToken = 2 };

// Reader check, driver search over the settings' driver list and token selection into the card
// session; the selection is emptied. noToken leaves "No Token!" as the operation's message; the
// other answers leave none. A software token has no card: nothing is detected and nothing changes.
CardStatus DetectCard(Operation& op, const TokenSettings& settings, bool& cryptoReady, CardSession& card,
                      Selection& selection);

}  // namespace vexo
