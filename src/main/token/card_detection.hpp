#pragma once

namespace vexo {

// The card type that follows from the file name of the driver that showed a token.
int CardTypeOfDriver(const char* moduleName);

// Reader check, driver search and token selection: 0 token selected, 1 no token ("No Token!" in
// message), 2 no reader or a software token.
int DetectCard();

}  // namespace vexo
