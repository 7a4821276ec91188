#pragma once

#include "state/library_state.hpp"

namespace vexo {

// The card type that follows from the file name of the driver that showed a token.
CardType CardTypeOfDriver(const char* moduleName);

// The answer of card detection (not a status code).
enum class CardStatus { tokenSelected = 0, noToken = 1, noReaderOrSoftToken = 2 };

// Reader check, driver search and token selection. noToken leaves "No Token!" as the operation's
// message; the other answers leave none.
CardStatus DetectCard();

}  // namespace vexo
