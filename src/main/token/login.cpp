#include "main/token/login.hpp"

#include <cstring>
#include <memory>

#include "main/token/driver_session.hpp"
#include "main/token/soft_token.hpp"
#include "main/token/token_login.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int Login(Operation& op, bool& cryptoReady, TokenSession& token, const char* pin, const char* path) {
    if (token.settings.tokenType == TokenType::software) {
        FixedText<1024>& kept = token.softToken.softTokenPath;
        kept.clear();
        // A path too long for the field is not cut into another file's name: the field stays
        // empty, which no file answers to.
        if (path && std::strlen(path) < kept.kCapacity) kept.assign(path);
        return SoftTokenLogin(op, cryptoReady, path ? kept.c_str() : nullptr, pin, token.softToken);
    }
    // The login drops the token's key list, which a selection refers to.
    token.selection.selected = std::make_unique<SelectedCert>();
    return TokenLogin(op, token.card.currentSlot, pin);
}

int Logout(Operation& op, TokenSession& token) {
    if (token.settings.tokenType == TokenType::software) {
        SoftTokenReset(token.softToken);
        return op.Ok();
    }
    const int result = TokenLogout(op, token.card.currentSlot);
    UnloadDriver(token.card);
    return result;
}

}  // namespace vexo
