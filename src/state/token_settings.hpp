#pragma once

#include "state/token_kinds.hpp"
#include "util/fixed_text.hpp"

namespace vexo {

// What the caller declared: the token type and the driver modules card detection tries.
struct TokenSettings {
    TokenType tokenType = TokenType::hardware;
    FixedText<1024> driverList;
};

}  // namespace vexo
