#pragma once

namespace vexo {

// The Cryptoki driver modules card detection tries, in order.
inline constexpr const char* kBuiltInDriverList = "VEXOPKCS11V3.dll,VEXODaVARPKCS11V3.dll";

// True when the module loads; it is unloaded again at once and none of its functions is called.
bool ProbeDriver(const char* moduleName);

// Records the token type and the driver list, makes an empty attribute block and probes every
// listed driver: ok, or driverProbeFailed with the first missing driver's name in the message.
int SetTokenType(int tokenType, const char* driverList);

}  // namespace vexo
