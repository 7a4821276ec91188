#pragma once

#include <openssl/x509.h>

#include <cstddef>

#include "state/cert_cache.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// The certificate of exactly the DER encoding der[0..length), as d2i_X509 reads it (bytes after
// the certificate are not part of it), taken from the cache when it was parsed lately, else parsed
// and kept there. None when it does not parse; the parser's reasons are then queued as d2i_X509
// queues them.
Owned<X509> CachedCert(CertCache& cache, const unsigned char* der, std::size_t length);

// The certificate of a certificate text, as ParseCertText reads it, through the cache.
Owned<X509> CachedCertOfText(CertCache& cache, const char* text);

}  // namespace vexo
