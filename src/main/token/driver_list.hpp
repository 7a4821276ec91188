#pragma once

#include <memory>

#include "state/cert_records.hpp"
#include "state/operation.hpp"
#include "state/token_settings.hpp"

namespace vexo {

// The Cryptoki driver modules card detection tries, in order.
inline constexpr const char* kBuiltInDriverList = "VEXOPKCS11V3.dll,VEXODaVARPKCS11V3.dll";

// True when the module loads; it is unloaded again at once and none of its functions is called.
bool ProbeDriver(const char* moduleName);

// Records the token type and the driver list in settings, makes an empty attribute block and probes
// every listed driver: ok, or driverProbeFailed with the first missing driver's name in the message.
int SetTokenType(Operation& op, int tokenType, const char* driverList, TokenSettings& settings,
                 std::unique_ptr<SdaFields>& sdaFields);

}  // namespace vexo
