#pragma once

#include "p11/p11_records.hpp"

namespace vexo {

// A new context without a driver; registers the layer's error texts first. None when memory runs
// out.
Pkcs11CtxPtr PKCS11_CTX_new();

// Loads and initialises the driver module named by fileName (a bare file name or a path, handed
// to the system loader unchanged) and reads its manufacturer and description. A context that
// already holds a driver refuses with kReasonAlreadyLoaded, a module that does not load or serve
// its function list fails with kReasonUnableToLoadModule. When C_Initialize or C_GetInfo is
// refused the module stays in the context until PKCS11_CTX_unload.
CK_RV PKCS11_CTX_load(PKCS11_CTX* ctx, const char* fileName);

// Finalises the driver and unloads its module; a context without one is left as it is. Slots
// listed from the context must not be used afterwards (releasing them is still safe).
void PKCS11_CTX_unload(PKCS11_CTX* ctx);

// Releases the context. One that still holds a driver finalises and unloads it first.
void PKCS11_CTX_free(PKCS11_CTX* ctx);

}  // namespace vexo
