#pragma once

#include <openssl/x509.h>

#include <cstddef>
#include <string>
#include <vector>

#include "util/openssl_holders.hpp"

namespace vexo {

// The largest certificate encoding the library reads from base64 text.
inline constexpr std::size_t kCertDerLimit = 4096;

// Decodes a certificate text (up to its first zero byte) into DER bytes. False for no text, text
// that is not base64, or more than kCertDerLimit bytes; an empty text gives no bytes and true.
bool DecodeCertText(const char* text, std::vector<unsigned char>& der);

// The certificate of a certificate text, or none when the text does not yield one.
Owned<X509> ParseCertText(const char* text);

// Base64 of the certificate's DER encoding, without line breaks. False when it cannot be encoded.
bool CertToText(const X509* cert, std::string& text);

}  // namespace vexo
