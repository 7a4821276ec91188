#pragma once

namespace vexo {

// The token the natives work with: a PKCS#12 file, or a token behind a driver module.
enum class TokenType { software = 1, hardware = 2 };

// The kind of card the last successful detection found, from the file name of its driver.
enum class CardType { none = 0, daVar = 1, vexo = 2, other = 3, dkck232 = 4 };

}  // namespace vexo
