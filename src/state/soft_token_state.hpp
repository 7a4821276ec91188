#pragma once

#include <vector>

#include "util/fixed_text.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// The software token: the path given at login and the key and certificate of its PKCS#12 file,
// with the file's other certificates (its chain).
struct SoftTokenState {
    FixedText<1024> softTokenPath;
    Owned<EVP_PKEY> softTokenKey;
    Owned<X509> softTokenCert;
    std::vector<Owned<X509>> softTokenChain;
};

}  // namespace vexo
