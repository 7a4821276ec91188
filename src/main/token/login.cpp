#include "main/token/login.hpp"

#include <cstring>
#include <memory>

#include "main/token/driver_session.hpp"
#include "main/token/soft_token.hpp"
#include "main/token/token_login.hpp"
#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int Login(const char* pin, const char* path) {
    Operation op;
    LibraryState& s = State();
    if (s.tokenType == TokenType::software) {
        s.softTokenPath.clear();
        // A path too long for the field is not cut into another file's name: the field stays
        // empty, which no file answers to.
        if (path && std::strlen(path) < s.softTokenPath.kCapacity) s.softTokenPath.assign(path);
        return SoftTokenLogin(op, path ? s.softTokenPath.c_str() : nullptr, pin);
    }
    // The login drops the token's key list, which a selection refers to.
    s.selected = std::make_unique<SelectedCert>();
    return TokenLogin(op, pin);
}

int Logout() {
    Operation op;
    if (State().tokenType == TokenType::software) {
        SoftTokenReset(op);
        return op.Ok();
    }
    const int result = TokenLogout(op);
    UnloadDriver();
    return result;
}

}  // namespace vexo
