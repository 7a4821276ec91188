/*
 * Puts the token layer's failures on OpenSSL's error queue and supplies the texts for them. A
 * queued error carries the layer's library number, a reason cut to 12 bits and the name of the
 * operation, which a switch provides. The texts are registered separately, under the same library
 * and reason numbers, and OpenSSL joins the two when a message is asked for. Registration
 * therefore has to come before the first message is read, not before the first error is queued.
 */
#include "p11/p11_errors.hpp"

#include <openssl/err.h>

namespace vexo {
namespace {

// True until the texts are registered; it goes false once and stays so for the life of the
// process.
bool errorStringsPending = true;

// Neither table is const, because ERR_load_strings writes the library number into the entries.
// OpenSSL also keeps pointers to them, so the tables need static storage and must stay unchanged
// once registered. An entry whose code is 0 ends a table, which is why CKR_OK cannot have a text.
// The highest Cryptoki value listed is 0x1A1, so the layer's own reasons, from 0x401 on, share the
// 12-bit range without a clash.
ERR_STRING_DATA libraryTexts[] = {
    {ERR_PACK(PKCS11_ERR_LIB, 0, 0), "PKCS11 library"},
    {0, nullptr},
};

// Reason numbers; ERR_load_strings adds the library number to each.
ERR_STRING_DATA reasonTexts[] = {
    // The layer's own reasons.
    {0x401, "Unable to load PKCS#11 module"},
    {0x402, "Already loaded module for PKCS11 context"},
    {0x403, "Symbol not found in PKCS#11 module"},
    {0x404, "Not supported"},
    {0x405, "No session open"},
    {0x407, "no token available"},
    {0x408, "X509_REQ_NEW Error"},
    {0x409, "no cert available"},
    {0x40A, "no token available"},
    {0x40B, "no enum slots"},
    {0x40C, "No init library"},
    {0x40D, "x509 cert invalid."},
    // Cryptoki return values.
    {CKR_CANCEL, "Cancel"},
    {CKR_HOST_MEMORY, "Host memory error"},
    {CKR_SLOT_ID_INVALID, "Invalid slot ID"},
    {CKR_GENERAL_ERROR, "General Error"},
    {CKR_FUNCTION_FAILED, "Function failed"},
    {CKR_ARGUMENTS_BAD, "Invalid arguments"},
    {CKR_NO_EVENT, "No event"},
    {CKR_NEED_TO_CREATE_THREADS, "Need to create threads"},
    {CKR_CANT_LOCK, "Cannott lock"},
    {CKR_ATTRIBUTE_READ_ONLY, "Attribute read only"},
    {CKR_ATTRIBUTE_SENSITIVE, "Attribute sensitive"},
    {CKR_ATTRIBUTE_TYPE_INVALID, "Attribute type invalid"},
    {CKR_ATTRIBUTE_VALUE_INVALID, "Attribute value invalid"},
    {CKR_DATA_INVALID, "Data invalid"},
    {CKR_DATA_LEN_RANGE, "Data len range"},
    {CKR_DEVICE_ERROR, "Device error"},
    {CKR_DEVICE_MEMORY, "Device memory"},
    {CKR_DEVICE_REMOVED, "Device removed"},
    {CKR_ENCRYPTED_DATA_INVALID, "Encrypted data invalid"},
    {CKR_ENCRYPTED_DATA_LEN_RANGE, "Encrypted data len range"},
    {CKR_FUNCTION_CANCELED, "Function canceled"},
    {CKR_FUNCTION_NOT_PARALLEL, "Function not parallel"},
    {CKR_FUNCTION_NOT_SUPPORTED, "Function not supported"},
    {CKR_KEY_HANDLE_INVALID, "Key handle invalid"},
    {CKR_KEY_SIZE_RANGE, "Key size range"},
    {CKR_KEY_TYPE_INCONSISTENT, "Key type inconsistent"},
    {CKR_KEY_NOT_NEEDED, "Key not needed"},
    {CKR_KEY_CHANGED, "Key changed"},
    {CKR_KEY_NEEDED, "Key needed"},
    {CKR_KEY_INDIGESTIBLE, "Key indigestible"},
    {CKR_KEY_FUNCTION_NOT_PERMITTED, "Key function not permitted"},
    {CKR_KEY_NOT_WRAPPABLE, "Key not wrappable"},
    {CKR_KEY_UNEXTRACTABLE, "Key unextractable"},
    {CKR_MECHANISM_INVALID, "Mechanism invalid"},
    {CKR_MECHANISM_PARAM_INVALID, "Mechanism param invalid"},
    {CKR_OBJECT_HANDLE_INVALID, "Object handle invalid"},
    {CKR_OPERATION_ACTIVE, "Operation active"},
    {CKR_OPERATION_NOT_INITIALIZED, "Operation not initialized"},
    {CKR_PIN_INCORRECT, "PIN incorrect"},
    {CKR_PIN_INVALID, "PIN invalid"},
    {CKR_PIN_LEN_RANGE, "Invalid PIN length"},
    {CKR_PIN_EXPIRED, "PIN expired"},
    {CKR_PIN_LOCKED, "PIN locked"},
    {CKR_SESSION_CLOSED, "Session closed"},
    {CKR_SESSION_COUNT, "Session count"},
    {CKR_SESSION_HANDLE_INVALID, "Session handle invalid"},
    {CKR_SESSION_PARALLEL_NOT_SUPPORTED, "Session parallel not supported"},
    {CKR_SESSION_READ_ONLY, "Session read only"},
    {CKR_SESSION_EXISTS, "Session exists"},
    {CKR_SESSION_READ_ONLY_EXISTS, "Read-only session exists"},
    {CKR_SESSION_READ_WRITE_SO_EXISTS, "Read/write SO session exists"},
    {CKR_SIGNATURE_INVALID, "Signature invalid"},
    {CKR_SIGNATURE_LEN_RANGE, "Signature len range"},
    {CKR_TEMPLATE_INCOMPLETE, "Incomplete template"},
    {CKR_TEMPLATE_INCONSISTENT, "Inconsistent template"},
    {CKR_TOKEN_NOT_PRESENT, "No PKCS#11 token present"},
    {CKR_TOKEN_NOT_RECOGNIZED, "PKCS#11 token not recognized"},
    {CKR_TOKEN_WRITE_PROTECTED, "Token write protected"},
    {CKR_UNWRAPPING_KEY_HANDLE_INVALID, "Unwrapping key handle invalid"},
    {CKR_UNWRAPPING_KEY_SIZE_RANGE, "Unwrapping key size range"},
    {CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT, "Unwrapping key type inconsistent"},
    {CKR_USER_ALREADY_LOGGED_IN, "User already logged in"},
    {CKR_USER_NOT_LOGGED_IN, "User not logged in"},
    {CKR_USER_PIN_NOT_INITIALIZED, "User pin not initialized"},
    {CKR_USER_TYPE_INVALID, "User type invalid"},
    {CKR_USER_ANOTHER_ALREADY_LOGGED_IN, "User another is already logged in"},
    {CKR_USER_TOO_MANY_TYPES, "User too many types"},
    {CKR_WRAPPED_KEY_INVALID, "Wrapped key invalid"},
    {CKR_WRAPPED_KEY_LEN_RANGE, "Wrapped key len range"},
    {CKR_WRAPPING_KEY_HANDLE_INVALID, "Wrapping key handle invalid"},
    {CKR_WRAPPING_KEY_SIZE_RANGE, "Wrapping key size range"},
    {CKR_WRAPPING_KEY_TYPE_INCONSISTENT, "Wrapping key type inconsistent"},
    {CKR_RANDOM_SEED_NOT_SUPPORTED, "Random seed not supported"},
    {CKR_RANDOM_NO_RNG, "Random no rng"},
    {CKR_DOMAIN_PARAMS_INVALID, "Domain params invalid"},
    {CKR_BUFFER_TOO_SMALL, "Buffer too small"},
    {CKR_SAVED_STATE_INVALID, "Saved state invalid"},
    {CKR_INFORMATION_SENSITIVE, "Information sensitive"},
    {CKR_STATE_UNSAVEABLE, "State unsaveable"},
    {CKR_CRYPTOKI_NOT_INITIALIZED, "Cryptoki not initialized"},
    {CKR_CRYPTOKI_ALREADY_INITIALIZED, "Cryptoki already initialized"},
    {CKR_MUTEX_BAD, "Mutex bad"},
    {CKR_MUTEX_NOT_LOCKED, "Mutex not locked"},
    {0, nullptr},
};

}  // namespace

// Returns string literals, so the caller has nothing to free. The switch has no default, which
// lets a compiler warn when an operation is added to P11Function without a name here.
const char* PKCS11_function_name(P11Function function) {
    switch (function) {
        case P11Function::ctxLoad:
            return "PKCS11_CTX_load";
        case P11Function::enumSlots:
            return "PKCS11_enum_slots";
        case P11Function::checkToken:
            return "PKCS11_check_token";
        case P11Function::openSession:
            return "PKCS11_open_session";
        case P11Function::login:
            return "PKCS11_login";
        case P11Function::enumKeys:
            return "PKCS11_enum_keys";
        case P11Function::getKey:
            return "PKCS11_get_key";
        case P11Function::rsaDecrypt:
            return "PKCS11_rsa_decrypt";
        case P11Function::rsaEncrypt:
            return "PKCS11_rsa_encrypt";
        case P11Function::rsaSign:
            return "PKCS11_rsa_sign";
        case P11Function::rsaVerify:
            return "PKCS11_rsa_verify";
        case P11Function::enumCerts:
            return "PKCS11_enum_certs";
        case P11Function::initToken:
            return "PKCS11_init_token";
        case P11Function::initPin:
            return "PKCS11_init_pin";
        case P11Function::logout:
            return "PKCS11_logout";
        case P11Function::storePrivateKey:
            return "PKCS11_store_private_key";
        case P11Function::generateKey:
            return "PKCS11_generate_key";
        case P11Function::storePublicKey:
            return "PKCS11_store_public_key";
        case P11Function::storeCertificate:
            return "PKCS11_store_certificate";
        case P11Function::changePin:
            return "PKCS11_change_pin";
        case P11Function::getAttribute:
            return "PKCS11_get_attribute";
        // The one text here that is not a function's name; it is what the error queue shows for
        // this operation.
        case P11Function::findTokenSlot:
            return "func(50)";
    }
    // Reached only with a value outside the enumeration; the result is still a valid string, not
    // null.
    return "";
}

// Adds one error to the calling thread's queue. The order matters: ERR_new opens a fresh record,
// and the two calls after it fill in the newest record. Without ERR_new they would overwrite the
// error queued before.
void PKCS11_put_error(P11Function function, CK_RV reason, const char* file, int line) {
    ERR_new();
    ERR_set_debug(file, line, PKCS11_function_name(function));
    // The mask leaves standard Cryptoki codes whole: CKR_PIN_INCORRECT, 0xA0, stays 0xA0. A
    // vendor-defined code loses its high bits: 0x80000005 is queued as 0x005 and reads as
    // CKR_GENERAL_ERROR. Code that must tell such answers apart has to use the returned CK_RV, not
    // the queue. The null format means that no extra text is attached.
    ERR_set_error(PKCS11_ERR_LIB, static_cast<int>(reason & 0xFFF), nullptr);
}

// Later calls return at once, so any entry point may call this without knowing whether another has
// done so.
void PKCS11_load_error_strings() {
    if (!errorStringsPending) return;
    errorStringsPending = false;
    // The library number is merged in with a bitwise or, so this entry, packed with it already,
    // keeps its value. The bare reasons of the other table gain it: with library 128, 0xA0 becomes
    // 0x400000A0, the code under which OpenSSL looks up the text for a wrong PIN. A reason without
    // an entry is shown as a number.
    ERR_load_strings(PKCS11_ERR_LIB, libraryTexts);
    // The function texts are not registered: OpenSSL 3 drops the function from its error codes,
    // and PKCS11_put_error records each operation's text with the error instead.
    ERR_load_strings(PKCS11_ERR_LIB, reasonTexts);
}

}  // namespace vexo
