#pragma once

// The records of the token access layer: a library context with its loaded driver module, the
// slots and tokens listed from it, and the certificate and key objects of a token. Each record
// owns what it holds and releases it when it goes; the operations on them are plain functions in
// the p11_* headers.

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "p11/p11_holders.hpp"
#include "platform/module_loader.hpp"

namespace vexo {

inline constexpr std::uint32_t kModuleMagic = 0xD00BED00;

// One loaded driver module file.
struct PKCS11_MODULE {
    std::uint32_t magic = 0;
    platform::LoadedModule library;
};

// Releases a module record made by PKCS11_load_module; CKR_ARGUMENTS_BAD for none or a record
// without the magic value (then nothing is touched).
CK_RV PKCS11_unload_module(PKCS11_MODULE* module);

struct ModuleRelease {
    void operator()(PKCS11_MODULE* module) const { PKCS11_unload_module(module); }
};
using Pkcs11ModulePtr = std::unique_ptr<PKCS11_MODULE, ModuleRelease>;

struct PKCS11_CTX_PRIV {
    Pkcs11ModulePtr module;
    CK_FUNCTION_LIST_PTR functionList = nullptr;
    // Set while the driver is initialised. Slots keep a weak reference, so that a slot released
    // after its context finalised the driver (which ended all sessions) makes no call into a
    // module that is gone.
    std::shared_ptr<const CK_FUNCTION_LIST> liveDriver;

    PKCS11_CTX_PRIV() = default;
    PKCS11_CTX_PRIV(const PKCS11_CTX_PRIV&) = delete;
    PKCS11_CTX_PRIV& operator=(const PKCS11_CTX_PRIV&) = delete;
    // A context that still holds a driver finalises and unloads it.
    ~PKCS11_CTX_PRIV();
};

struct PKCS11_CTX {
    CryptoText manufacturer;
    CryptoText description;
    std::unique_ptr<PKCS11_CTX_PRIV> priv;
};

void PKCS11_CTX_free(PKCS11_CTX* ctx);

struct CtxRelease {
    void operator()(PKCS11_CTX* ctx) const { PKCS11_CTX_free(ctx); }
};
using Pkcs11CtxPtr = std::unique_ptr<PKCS11_CTX, CtxRelease>;

struct PKCS11_TOKEN;
struct PKCS11_KEY;

// The operations of one key type; both steps return CKR_OK for success.
struct PKCS11_KEY_OPS {
    int keyType;
    CK_RV (*afterLoad)(PKCS11_KEY* key, EVP_PKEY* holder);
    CK_RV (*load)(PKCS11_KEY* key, EVP_PKEY* holder);
};

inline constexpr std::size_t kRawIdCapacity = 256;

struct PKCS11_CERT_PRIV {
    PKCS11_TOKEN* token = nullptr;
    CK_OBJECT_HANDLE object = 0;
    unsigned char rawId[kRawIdCapacity] = {};
    CK_ULONG rawIdLength = 0;
};

struct PKCS11_CERT {
    CryptoText label;
    CryptoBytes id;
    int idLength = 0;
    Owned<X509> x509;
    std::unique_ptr<PKCS11_CERT_PRIV> priv;
};

struct PKCS11_KEY_PRIV {
    PKCS11_TOKEN* token = nullptr;
    CK_OBJECT_HANDLE object = 0;
    unsigned char rawId[kRawIdCapacity] = {};
    CK_ULONG rawIdLength = 0;
    const PKCS11_KEY_OPS* ops = nullptr;
    // The modulus length in bytes, kept when the key's holder is built from the modulus read then
    // (0 before): a signature needs it and reads nothing more of the token.
    int keySize = 0;
};

// Frees a token key holder. Its RSA key refers back to the key record, so that reference is
// cut first: a caller that kept its own reference to the holder then gets a refusal from the
// token operations instead of a record that is gone.
struct TokenKeyHolderRelease {
    void operator()(EVP_PKEY* holder) const;
};
using TokenKeyHolderPtr = std::unique_ptr<EVP_PKEY, TokenKeyHolderRelease>;

struct PKCS11_KEY {
    CryptoText label;
    CryptoBytes id;
    int idLength = 0;
    bool isPrivateKey = false;
    TokenKeyHolderPtr evpKey;
    std::unique_ptr<PKCS11_KEY_PRIV> priv;
};

struct PKCS11_SLOT;

struct PKCS11_TOKEN_PRIV {
    PKCS11_SLOT* slot = nullptr;
    int keyCount = -1;  // -1: not listed yet
    int keysReturned = -1;
    std::vector<PKCS11_KEY> keys;
    int certCount = -1;  // -1: not listed yet
    std::vector<PKCS11_CERT> certs;
    // The first answer of the driver about the token's objects that said the card failed
    // (p11_card_failure.hpp); CKR_OK for none.
    CK_RV cardFailure = CKR_OK;
};

struct PKCS11_TOKEN {
    CryptoText label;
    CryptoText manufacturer;
    CryptoText model;
    CryptoText serialNumber;
    bool tokenInitialized = false;
    bool loginRequired = false;
    bool protectedAuthPath = false;
    bool userPinInitialized = false;
    bool writeProtected = false;
    std::unique_ptr<PKCS11_TOKEN_PRIV> priv;
};

struct PKCS11_SLOT_PRIV {
    PKCS11_CTX* ctx = nullptr;  // the context the slot was listed from; not owned
    std::weak_ptr<const CK_FUNCTION_LIST> driver;
    bool sessionOpen = false;
    bool userLoggedIn = false;
    CK_SLOT_ID slotId = 0;
    CK_SESSION_HANDLE sessionHandle = 0;

    PKCS11_SLOT_PRIV() = default;
    PKCS11_SLOT_PRIV(const PKCS11_SLOT_PRIV&) = delete;
    PKCS11_SLOT_PRIV& operator=(const PKCS11_SLOT_PRIV&) = delete;
    // Closes the sessions of the slot while its driver is still initialised.
    ~PKCS11_SLOT_PRIV();
};

struct PKCS11_SLOT {
    CryptoText manufacturer;
    CryptoText description;
    bool removableDevice = false;
    std::unique_ptr<PKCS11_TOKEN> token;
    std::unique_ptr<PKCS11_SLOT_PRIV> priv;
};

// The slots of one listing, owned by whoever asked for the listing.
using Pkcs11SlotArray = std::unique_ptr<PKCS11_SLOT[]>;

}  // namespace vexo
