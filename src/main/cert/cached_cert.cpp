#include "main/cert/cached_cert.hpp"

#include <openssl/err.h>

#include <climits>
#include <vector>

#include "main/cert/cert_text.hpp"

namespace vexo {

Owned<X509> CachedCert(CertCache& cache, const unsigned char* der, std::size_t length) {
    if (!der || length == 0 || length > static_cast<std::size_t>(LONG_MAX)) return nullptr;
    if (Owned<X509> kept = cache.Find(der, length)) return kept;
    const unsigned char* cursor = der;
    Owned<X509> cert(d2i_X509(nullptr, &cursor, static_cast<long>(length)));
    if (!cert) return nullptr;
    // Kept under the bytes it was read from only: a certificate followed by other bytes is another key.
    const std::size_t used = static_cast<std::size_t>(cursor - der);
    if (used == length) cache.Keep(der, length, cert.get());
    return cert;
}

Owned<X509> CachedCertOfText(CertCache& cache, const char* text) {
    std::vector<unsigned char> der;
    // As ParseCertText: not base64, empty, or longer than a certificate the library reads is none.
    if (!DecodeCertText(text, der) || der.empty()) return nullptr;
    Owned<X509> cert = CachedCert(cache, der.data(), der.size());
    // The caller reports the failure in its own words; the parser's reasons are not kept.
    if (!cert) ERR_clear_error();
    return cert;
}

}  // namespace vexo
