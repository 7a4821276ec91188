#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "state/operation.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// New PKCS#7 enveloped data for the holder of recipient, with des-ede3-cbc; the content key is made
// when its cipher chain is set up. Status: ok, certEncryptCannotStart when none can be made, or
// certEncryptFailed when a step fails (a recipient whose key cannot encrypt the content key: not RSA).
int NewEnvelopedData(Operation& op, X509* recipient, Owned<PKCS7>& p7);

}  // namespace vexo
