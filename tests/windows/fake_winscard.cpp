// Stands where the Windows PC/SC service (winscard.dll) stands, for a test process under Wine,
// whose own winscard has no service behind it. It offers the three calls the library makes; the
// readers it lists are read at each listing from VEXO_FAKE_READERS: names separated by '|', none
// when the variable is empty or not set.

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// winscard.h declares these calls for callers of the DLL, so only its types are repeated here
// (the result codes come from winerror.h).
using SCARDCONTEXT = ULONG_PTR;
constexpr DWORD kScopeUser = 0;  // SCARD_SCOPE_USER
constexpr SCARDCONTEXT kContext = 0x5C5C;

std::string ReaderList() {
    char value[4096] = {};
    const DWORD n = GetEnvironmentVariableA("VEXO_FAKE_READERS", value, sizeof value);
    std::string list;
    if (n == 0 || n >= sizeof value) return list;
    for (const char* c = value; *c; ++c) list += (*c == '|') ? '\0' : *c;
    list += '\0';
    return list;
}

}  // namespace

extern "C" {

__declspec(dllexport) LONG WINAPI SCardEstablishContext(DWORD scope, LPCVOID, LPCVOID, SCARDCONTEXT* context) {
    if (!context || scope != kScopeUser) return SCARD_E_INVALID_PARAMETER;
    *context = kContext;
    return SCARD_S_SUCCESS;
}

__declspec(dllexport) LONG WINAPI SCardReleaseContext(SCARDCONTEXT context) {
    return context == kContext ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

__declspec(dllexport) LONG WINAPI
    SCardListReadersA(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length) {
    if (context != kContext) return SCARD_E_INVALID_HANDLE;
    if (groups || !length) return SCARD_E_INVALID_PARAMETER;
    std::string list = ReaderList();
    if (list.empty()) return SCARD_E_NO_READERS_AVAILABLE;
    list += '\0';  // the list ends in an empty name
    const DWORD needed = static_cast<DWORD>(list.size());
    if (!readers) {
        *length = needed;
        return SCARD_S_SUCCESS;
    }
    if (*length < needed) {
        *length = needed;
        return SCARD_E_INSUFFICIENT_BUFFER;
    }
    std::memcpy(readers, list.data(), needed);
    *length = needed;
    return SCARD_S_SUCCESS;
}

}  // extern "C"
