/*
 * Loads and unloads driver modules and makes buffers and texts with the crypto library's
 * allocator. A module record goes through PKCS11_unload_module when its owning pointer lets go,
 * also when loading fails halfway.
 */
#include "p11/p11_misc.hpp"

#include <openssl/crypto.h>

#include <cstring>

#include "p11/p11_driver_call.hpp"

namespace vexo {

Pkcs11ModulePtr PKCS11_load_module(const char* fileName, CK_FUNCTION_LIST_PTR* functionList) {
    if (!fileName) return nullptr;
    Pkcs11ModulePtr module(new PKCS11_MODULE);
    // Set before the first step that can fail, because PKCS11_unload_module does not free a record
    // without it.
    module->magic = kModuleMagic;
    module->library = platform::LoadedModule(fileName);
    if (!module->library) return nullptr;
    auto getFunctionList = reinterpret_cast<CK_C_GetFunctionList>(module->library.symbol("C_GetFunctionList"));
    if (!getFunctionList || PKCS11_call_driver(getFunctionList, functionList) != CKR_OK) return nullptr;
    return module;
}

CK_RV PKCS11_unload_module(PKCS11_MODULE* module) {
    if (!module || module->magic != kModuleMagic) return CKR_ARGUMENTS_BAD;
    module->library.reset();
    module->magic = 0;
    delete module;
    return CKR_OK;
}

CryptoBytes PKCS11_alloc_zeroed(std::size_t size) {
    if (size == 0) return nullptr;
    return CryptoBytes(static_cast<unsigned char*>(OPENSSL_zalloc(size)));
}

CryptoText PKCS11_dup_trimmed(const unsigned char* field, std::size_t width) {
    // A field "AB  " of width 4 gives length 2 and a 3-byte allocation; an all-blank field gives
    // an empty text, not none.
    std::size_t length = width;
    while (length > 0 && field[length - 1] == ' ') --length;
    CryptoText text(static_cast<char*>(OPENSSL_malloc(length + 1)));
    if (!text) return nullptr;
    std::memcpy(text.get(), field, length);
    text.get()[length] = '\0';
    return text;
}

}  // namespace vexo
