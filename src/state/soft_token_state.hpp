#pragma once

#include "util/fixed_text.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// The software token: the path given at login and the key and certificate of its PKCS#12 file.
struct SoftTokenState {
    FixedText<1024> softTokenPath;
    Owned<EVP_PKEY> softTokenKey;
    Owned<X509> softTokenCert;
};

}  // namespace vexo
