#include "main/crypto/crypto_init.hpp"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include "state/library_state.hpp"

namespace vexo {

void InitCryptoLibrary() {
    LibraryState& s = State();
    if (s.cryptoReady) return;
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                            OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
    // Loading any provider explicitly stops the default one from loading implicitly, so both are
    // loaded. They stay for the life of the process. Without the legacy module the library still
    // works, except for files protected with the classic ciphers.
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    s.cryptoReady = true;
}

}  // namespace vexo
