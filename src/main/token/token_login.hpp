#pragma once

namespace vexo {

// Logs the user in on the selected slot with the PIN; maps the token's answers to PIN statuses.
int TokenLogin(const char* pin);
// Logs the user out of the selected slot.
int TokenLogout();

}  // namespace vexo
