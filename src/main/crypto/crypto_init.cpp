#include "main/crypto/crypto_init.hpp"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include "util/openssl_holders.hpp"

namespace vexo {

template <>
struct Release<OSSL_PROVIDER> {
    void operator()(OSSL_PROVIDER* provider) const { OSSL_PROVIDER_unload(provider); }
};

namespace {

using ProviderPtr = Owned<OSSL_PROVIDER>;

// The providers this library loaded. They stay for the life of the process; the holders go at exit,
// and since they are made after the crypto library registered its own clean-up, they go before it,
// so that nothing of the providers is left for leak checkers to report.
struct LoadedProviders {
    ProviderPtr defaultProvider;
    ProviderPtr legacyProvider;
};

}  // namespace

void InitCryptoLibrary(bool& cryptoReady) {
    if (cryptoReady) return;
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
    // Loading any provider explicitly stops the default one from loading implicitly, so both are
    // loaded. Without the legacy module the library still works, except for files protected with
    // the classic ciphers.
    static const LoadedProviders providers{ProviderPtr(OSSL_PROVIDER_load(nullptr, "default")),
                                           ProviderPtr(OSSL_PROVIDER_load(nullptr, "legacy"))};
    cryptoReady = true;
}

}  // namespace vexo
