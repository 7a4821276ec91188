#pragma once

// The release of RSA keys, apart from the holders every part sees: RSA is an interface the crypto
// library deprecates, and only the token layer (built with its deprecation warnings silenced)
// uses it.

#include <openssl/rsa.h>

#include "util/openssl_holders.hpp"

namespace vexo {

template <>
struct Release<RSA> : FreeWith<RSA, RSA_free> {};

}  // namespace vexo
