#include "main/pkcs7/envelope.hpp"

#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <climits>
#include <vector>

#include "main/cert/cert_text.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"
#include "util/der_text.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

int Envelope(Operation& op, const char* certText, const unsigned char* data, std::size_t length, std::string& result) {
    if (!certText) return op.Fail(status::missingInput, msg::envelopeInput);
    const Owned<X509> cert = ParseCertText(certText);
    if (!cert) return op.Fail(status::certEncryptCannotStart, msg::envelopeD2iX509);

    const Owned<PKCS7> p7(PKCS7_new());
    if (!p7) return op.Fail(status::certEncryptCannotStart, msg::envelopePkcs7New);
    if (PKCS7_set_type(p7.get(), NID_pkcs7_enveloped) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetType);
    if (PKCS7_set_cipher(p7.get(), EVP_des_ede3_cbc()) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetCipher);
    // Fails for a recipient whose key cannot encrypt the content key (not RSA).
    if (!PKCS7_add_recipient(p7.get(), cert.get()))
        return op.Fail(status::certEncryptFailed, msg::envelopeAddRecipient);

    const Owned<BIO> writer(PKCS7_dataInit(p7.get(), nullptr));
    if (!writer) return op.Fail(status::certEncryptFailed, msg::envelopeDataInit);
    if (length > INT_MAX) return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
    const int n = data ? static_cast<int>(length) : 0;
    if (n > 0 && BIO_write(writer.get(), data, n) != n)
        return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
    if (BIO_flush(writer.get()) <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeBioFlush);
    if (PKCS7_dataFinal(p7.get(), writer.get()) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeDataFinal);

    std::string text;
    if (!DerToBase64(p7.get(), i2d_PKCS7, text)) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    result = std::move(text);
    return op.Ok();
}

}  // namespace

int CertEncrypt(const char* certText, const unsigned char* data, std::size_t length, std::string& result) {
    Operation op;
    return Envelope(op, certText, data, length, result);
}

}  // namespace vexo
