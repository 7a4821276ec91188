#pragma once

#include <p11-kit/pkcs11.h>

namespace vexo {

// The library number of every error the token layer queues (the crypto library's ERR_LIB_USER).
inline constexpr int PKCS11_ERR_LIB = 128;

// The operation that queued an error. OpenSSL 3 no longer packs a function code into its error
// codes, so the operation travels as the function name recorded with the error.
enum class P11Function : int {
    ctxLoad = 1,
    enumSlots = 2,
    checkToken = 3,
    openSession = 4,
    login = 5,
    enumKeys = 6,
    getKey = 7,
    rsaDecrypt = 8,
    rsaEncrypt = 9,
    rsaSign = 10,
    rsaVerify = 11,
    enumCerts = 12,
    initToken = 13,
    initPin = 14,
    logout = 15,
    storePrivateKey = 16,
    generateKey = 17,
    storePublicKey = 18,
    storeCertificate = 19,
    changePin = 22,
    getAttribute = 40,
    findTokenSlot = 50,
};

// The layer's own reasons, returned and (all but kReasonNoEnumSlots) queued; every other reason is
// a CK_RV of the driver or of Cryptoki.
enum P11Reason : CK_RV {
    kReasonUnableToLoadModule = 0x401,
    kReasonAlreadyLoaded = 0x402,
    kReasonNotSupported = 0x404,
    kReasonNoSessionOpen = 0x405,
    kReasonNoTokenAvailable = 0x407,
    // A driver that reports no slots, or more than any driver has; nothing is queued for it.
    kReasonNoEnumSlots = 0x40B,
};

// The function name recorded with an error of the given operation; an operation without a text
// shows as "func(N)", the crypto library's classic placeholder.
const char* PKCS11_function_name(P11Function function);

// Queues one error: library 128, the low 12 bits of the reason, and the operation's name with
// the caller's source position.
void PKCS11_put_error(P11Function function, CK_RV reason, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());

// Registers the library and reason texts with the crypto library, once per process.
void PKCS11_load_error_strings();

}  // namespace vexo
