#pragma once

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <memory>

#include "util/openssl_holders.hpp"

namespace vexo {

// Texts and byte copies of the token layer come from the crypto library's allocator.
struct CryptoFree {
    void operator()(void* p) const { OPENSSL_free(p); }
};
using CryptoText = std::unique_ptr<char, CryptoFree>;
using CryptoBytes = std::unique_ptr<unsigned char, CryptoFree>;

}  // namespace vexo
