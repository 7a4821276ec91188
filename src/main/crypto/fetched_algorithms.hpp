#pragma once

#include <openssl/evp.h>

namespace vexo {

// The algorithms of the data paths, fetched from the default provider once for the process and
// kept: a fetch by name per call takes the provider's locks on every call. Each is null only when
// the provider does not offer it; the callers' init calls then fail as they would.
const EVP_MD* Sha1();
const EVP_CIPHER* DesEde3Cbc();

}  // namespace vexo
