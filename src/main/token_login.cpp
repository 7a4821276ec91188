#include "main/token_login.hpp"

#include "state/library_state.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int TokenLogin(const char* pin) {
    BeginOperation();
    if (!pin) return FailOperation(status::missingInput, msg::noLoginPassword);
    // No slot can be selected until card detection has found a token.
    return FailOperation(status::notReady, msg::noSlot);
}

int TokenLogout() {
    BeginOperation();
    return FailOperation(status::notReady, msg::noSlot);
}

void UnloadDriver() {}

}  // namespace vexo
