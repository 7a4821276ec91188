#include "main/cert/cert_text.hpp"

#include <openssl/err.h>

#include <cstring>

#include "state/library_state.hpp"
#include "util/base64.hpp"

namespace vexo {

static_assert(kCertTextCapacity >= 4 * ((kCertDerLimit + 2) / 3) + 1,
              "a certificate text field holds the text of any certificate the library reads");

bool DecodeCertText(const char* text, std::vector<unsigned char>& der) {
    der.clear();
    if (!text) return false;
    if (!DecodeBase64Text(text, std::strlen(text), der)) return false;
    if (der.size() > kCertDerLimit) {
        der.clear();
        return false;
    }
    return true;
}

X509Ptr ParseCertText(const char* text) {
    std::vector<unsigned char> der;
    if (!DecodeCertText(text, der) || der.empty()) return nullptr;
    const unsigned char* p = der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // The caller reports the failure in its own words; the parser's reasons are not kept.
    if (!cert) ERR_clear_error();
    return cert;
}

bool CertToText(const X509* cert, std::string& text) {
    text.clear();
    if (!cert) return false;
    const int length = i2d_X509(cert, nullptr);
    if (length <= 0) return false;
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* p = der.data();
    if (i2d_X509(cert, &p) != length) return false;
    return EncodeBase64Text(der.data(), der.size(), text);
}

}  // namespace vexo
