/*
 * Converts certificates between base64 text, DER bytes and X509 objects. DecodeCertText stops at
 * the bytes, ParseCertText goes on to an object, and both apply kCertDerLimit; CertToText goes the
 * other way.
 */
#include "main/cert/cert_text.hpp"

#include <openssl/err.h>

#include <cstring>

#include "state/cert_records.hpp"
#include "util/base64.hpp"
#include "util/der_text.hpp"

namespace vexo {

// Base64 makes 4 characters of every 3 bytes begun: 4096 bytes need 4 * 1366, plus the terminator,
// 5465.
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

Owned<X509> ParseCertText(const char* text) {
    if (!text) return nullptr;
    Owned<X509> cert = Base64ToObject(text, std::strlen(text), kCertDerLimit, d2i_X509);
    // The caller reports the failure in its own words; the parser's reasons are not kept.
    if (!cert) ERR_clear_error();
    return cert;
}

bool CertToText(const X509* cert, std::string& text) {
    return DerToBase64(cert, i2d_X509, text);
}

}  // namespace vexo
