/*
 * Turns a parsed certificate into display texts and, on request, subject directory attribute
 * pairs. ReadCertFields and ReadTextCertFields share ReadCommonTexts and differ in the serial's
 * form, the certificate text and the size check. ReadCertFieldsFromB64 parses its text and passes
 * the certificate on to ReadTextCertFields. Texts are gathered in a local and moved out last,
 * whereas sdaFields is written directly along the way.
 */
#include "main/cert/cert_fields.hpp"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "main/cert/cert_name.hpp"
#include "main/cert/cert_text.hpp"
#include "main/cert/cert_time.hpp"
#include "main/cert/sda_fields.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

// Prints the content bytes in order, two hex digits each: 8F 01 gives "008F01" with derLeadingZero
// and "8F01" without. OpenSSL keeps a negative number's sign in the type, not in these bytes, so
// no sign is shown.
std::string SerialText(const ASN1_INTEGER* serial, bool derLeadingZero) {
    std::string text;
    if (!serial) return text;
    const unsigned char* bytes = ASN1_STRING_get0_data(serial);
    const int length = ASN1_STRING_length(serial);
    if (!bytes || length <= 0) return text;
    if (derLeadingZero && bytes[0] >= 0x80) text = "00";
    for (int i = 0; i < length; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

void ReadSdaExtension(const X509* cert, SdaFields* sdaFields) {
    if (!sdaFields) return;
    // The -1 starts the search at the first extension. A negative index means there is none, which
    // is no error: sdaFields just stays as it was.
    const int index = X509_get_ext_by_NID(cert, NID_subject_directory_attributes, -1);
    if (index < 0) return;
    X509_EXTENSION* extension = X509_get_ext(cert, index);
    const ASN1_OCTET_STRING* value = extension ? X509_EXTENSION_get_data(extension) : nullptr;
    if (!value) return;
    const int length = ASN1_STRING_length(value);
    if (length <= 0) return;
    ReadSdaFields(ASN1_STRING_get0_data(value), static_cast<std::size_t>(length), *sdaFields);
}

// Everything but the certificate text and the serial.
void ReadCommonTexts(const X509* cert, SdaFields* sdaFields, CertFieldTexts& texts) {
    ReadSdaExtension(cert, sdaFields);
    texts.issuer = NameText(X509_get_issuer_name(cert));
    texts.subject = NameText(X509_get_subject_name(cert));
    texts.notBefore = CertTimeText(CertTimeValue(X509_get0_notBefore(cert)));
    texts.notAfter = CertTimeText(CertTimeValue(X509_get0_notAfter(cert)));
}

}  // namespace

int ReadCertFields(Operation& op, const X509* cert, SdaFields* sdaFields, CertFieldTexts& texts) {
    if (!cert) return op.Fail(status::certReadFailed, msg::certInputBase64);

    CertFieldTexts made;
    // A parsed certificate always encodes; only a failing allocation leaves the text empty.
    CertToText(cert, made.certText);
    ReadCommonTexts(cert, sdaFields, made);
    made.serial = SerialText(X509_get0_serialNumber(cert), true);
    texts = std::move(made);
    return op.Ok();
}

int ReadCertFieldsFromB64(Operation& op, const char* certText, SdaFields* sdaFields, CertFieldTexts& texts) {
    // A missing text and one that does not parse share a status but carry different messages.
    if (!certText) return op.Fail(status::certReadFailed, msg::certInputBase64);
    const Owned<X509> cert = ParseCertText(certText);
    if (!cert) return op.Fail(status::certReadFailed, msg::certD2iX509);
    return ReadTextCertFields(op, cert.get(), sdaFields, texts);
}

int ReadTextCertFields(Operation& op, const X509* cert, SdaFields* sdaFields, CertFieldTexts& texts) {
    // Callers rely on the certificate-text reader's limit: a certificate whose encoding is longer
    // than a certificate text may carry is refused as its text would be.
    const int derLength = cert ? i2d_X509(cert, nullptr) : 0;
    // With a null output i2d_X509 only measures, and a negative length means it failed. 4096 bytes
    // pass, 4097 do not. The check comes before ReadCommonTexts, so a refused certificate leaves
    // sdaFields untouched.
    if (derLength <= 0 || static_cast<std::size_t>(derLength) > kCertDerLimit)
        return op.Fail(status::certReadFailed, msg::certD2iX509);

    CertFieldTexts made;
    ReadCommonTexts(cert, sdaFields, made);
    made.serial = SerialText(X509_get0_serialNumber(cert), false);
    texts = std::move(made);
    return op.Ok();
}

}  // namespace vexo
