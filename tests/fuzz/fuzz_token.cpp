// The token access layer against a hostile driver: the fault-injecting module in fuzz mode answers
// every call from the input (return codes, counts, lengths, texts and attribute values, all of
// them possibly false), while the layer lists slots and tokens, logs in, lists certificates and
// keys, matches keys to certificates, signs and decrypts.
#include <dlfcn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "main/crypto/crypto_init.hpp"
#include "p11/p11.hpp"

namespace {

using Feed = void (*)(const unsigned char*, std::size_t);
Feed feed = nullptr;
const char* modulePath = VEXO_FAKE_MODULE;

void UseKeys(vexo::PKCS11_TOKEN* token) {
    vexo::PKCS11_KEY* keys = nullptr;
    unsigned int keyCount = 0;
    if (vexo::PKCS11_enum_keys(token, &keys, &keyCount) != CKR_OK) return;
    for (unsigned int i = 0; i < keyCount && i < 4; ++i) {
        vexo::PKCS11_KEY* key = &keys[i];
        vexo::PKCS11_get_key_size(key);
        // The holder first: the signature takes the key size kept when it was built.
        vexo::PKCS11_get_private_key(key);
        const unsigned char digest[32] = {1, 2, 3};
        // Room for the longest modulus a key holder takes: the signature is the key size long.
        unsigned char signature[8192];
        unsigned int signatureLength = sizeof signature;
        vexo::PKCS11_rsa_sign_digest(NID_sha256, digest, sizeof digest, signature, &signatureLength, key);
        unsigned char plain[1024];
        vexo::PKCS11_rsa_decrypt(256, signature, plain, sizeof plain, key, RSA_PKCS1_PADDING);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bool cryptoReady = false;
    vexo::InitCryptoLibrary(cryptoReady);
    if (const char* path = std::getenv("VEXO_FAKE_P11_MODULE")) modulePath = path;
    // Held open for the whole run, so that every load by the layer finds the same module.
    void* module = dlopen(modulePath, RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "fuzz_token: %s\n", dlerror());
        std::abort();
    }
    feed = reinterpret_cast<Feed>(dlsym(module, "VexoFakeP11Fuzz"));
    if (!feed) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    feed(data, size);
    {
        vexo::Pkcs11CtxPtr ctx = vexo::PKCS11_CTX_new();
        if (ctx && vexo::PKCS11_CTX_load(ctx.get(), modulePath) == CKR_OK) {
            vexo::Pkcs11SlotArray slots;
            unsigned int count = 0;
            if (vexo::PKCS11_enum_slots(ctx.get(), &slots, &count) == CKR_OK) {
                for (unsigned int i = 0; i < count && i < 4; ++i) {
                    vexo::PKCS11_SLOT* slot = &slots[i];
                    if (!slot->token) continue;
                    vexo::PKCS11_find_token_slot(slots.get(), count, slot->token->label.get());
                    CK_TOKEN_INFO info;
                    vexo::PKCS11_get_token_info(slot, &info);
                    vexo::PKCS11_login(slot, "1234");
                    vexo::PKCS11_TOKEN* token = slot->token.get();
                    vexo::PKCS11_CERT* certs = nullptr;
                    unsigned int certCount = 0;
                    if (vexo::PKCS11_enum_certs(token, &certs, &certCount) == CKR_OK) {
                        for (unsigned int c = 0; c < certCount && c < 4; ++c)
                            if (certs[c].x509) vexo::PKCS11_find_key_for_cert(token, certs[c].x509.get(), true);
                    }
                    UseKeys(token);
                    vexo::PKCS11_logout(slot);
                }
                slots.reset();
            }
            vexo::PKCS11_CTX_unload(ctx.get());
        }
    }
    feed(nullptr, 0);
    ERR_clear_error();
    return 0;
}
