#include "main/crypto/crypto_init.hpp"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <cstdlib>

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

void PrepareCryptoLibrary() {
    // The first initialisation decides: once the configuration step ran (or was declined), later
    // implicit initialisations do not read a file.
    static const bool prepared = [] {
        const char* named = std::getenv("OPENSSL_CONF");
        const uint64_t configuration =
            named && *named ? OPENSSL_INIT_LOAD_CONFIG : static_cast<uint64_t>(OPENSSL_INIT_NO_LOAD_CONFIG);
        return OPENSSL_init_crypto(configuration, nullptr) == 1;
    }();
    (void)prepared;
}

void InitCryptoLibrary(bool& cryptoReady) {
    if (cryptoReady) return;
    PrepareCryptoLibrary();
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
