#pragma once

#include <openssl/x509.h>

#include <string>

#include "state/cert_records.hpp"
#include "state/operation.hpp"

namespace vexo {

// The texts the library gives for a certificate.
struct CertFieldTexts {
    std::string certText;  // base64 of the DER encoding (ReadCertFields only)
    std::string subject;
    std::string issuer;
    std::string serial;
    std::string notBefore;
    std::string notAfter;
};

// Reads the texts of a parsed certificate, the serial with a leading "00" when its first byte is
// 0x80 or more (so that it matches the DER content octets), and writes the subject directory
// attribute pairs into sdaFields (when given; the block is not cleared first). The texts are set
// only on success: ok, or certReadFailed.
int ReadCertFields(Operation& op, const X509* cert, SdaFields* sdaFields, CertFieldTexts& texts);

// The same from a certificate text (base64 of at most 4096 DER bytes), the serial without the
// leading "00" and without the certificate text.
int ReadCertFieldsFromB64(Operation& op, const char* certText, SdaFields* sdaFields, CertFieldTexts& texts);

// What ReadCertFieldsFromB64 gives for the certificate's text, read from the parsed certificate
// without the round trip through its text: certReadFailed (with the parser's message) for a
// certificate whose encoding is over kCertDerLimit bytes.
int ReadTextCertFields(Operation& op, const X509* cert, SdaFields* sdaFields, CertFieldTexts& texts);

}  // namespace vexo
