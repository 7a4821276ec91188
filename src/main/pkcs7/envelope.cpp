#include "main/pkcs7/envelope.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <climits>
#include <memory>
#include <new>

#include "main/cert/cert_text.hpp"
#include "state/result_storage.hpp"
#include "state/status_codes.hpp"
#include "util/base64_writer.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

// Room for the fixed parts of the structure: headers, object identifiers, algorithm identifiers and
// the IV.
constexpr std::size_t kStructureAllowance = 256;

// Whether the text of the enveloped data for length bytes surely fits one Java array: the padded
// ciphertext, the recipient's issuer and serial (less than its certificate), the content key
// encrypted with its key, and the fixed parts.
bool EnvelopedTextFitsJava(X509* recipient, std::size_t length) {
    const int certLength = i2d_X509(recipient, nullptr);
    const EVP_PKEY* key = X509_get0_pubkey(recipient);
    const int keySize = key ? EVP_PKEY_get_size(key) : 0;
    const std::size_t overhead = static_cast<std::size_t>(certLength > 0 ? certLength : 0) +
                                 static_cast<std::size_t>(keySize > 0 ? keySize : 0) + kStructureAllowance;
    const std::size_t maxDer = kMaxJavaArrayLength / 4 * 3;
    return overhead < maxDer && (length / 8 + 1) * 8 <= maxDer - overhead;
}

int Envelope(Operation& op, ResultStorage& storage, const char* certText, const ByteSource& data, std::string& result) {
    if (!certText) return op.Fail(status::missingInput, msg::envelopeInput);
    const Owned<X509> cert = ParseCertText(certText);
    if (!cert) return op.Fail(status::certEncryptCannotStart, msg::envelopeD2iX509);
    // Refused before the cipher runs: its text could never be handed over.
    if (!EnvelopedTextFitsJava(cert.get(), data.size())) return op.Fail(status::tooLarge, msg::encryptDataTooLarge);

    Owned<PKCS7> p7(PKCS7_new());
    if (!p7) return op.Fail(status::certEncryptCannotStart, msg::envelopePkcs7New);
    if (PKCS7_set_type(p7.get(), NID_pkcs7_enveloped) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetType);
    if (PKCS7_set_cipher(p7.get(), EVP_des_ede3_cbc()) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetCipher);
    // Fails for a recipient whose key cannot encrypt the content key (not RSA).
    if (!PKCS7_add_recipient(p7.get(), cert.get()))
        return op.Fail(status::certEncryptFailed, msg::envelopeAddRecipient);

    Owned<BIO> writer(PKCS7_dataInit(p7.get(), nullptr));
    if (!writer) return op.Fail(status::certEncryptFailed, msg::envelopeDataInit);
    const std::size_t length = data.size();
    if (length > INT_MAX) return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
    // The data goes to the cipher piece by piece, through a piece-sized copy.
    constexpr std::size_t kPiece = 48 * 1024;
    SourcePiece piece(length < kPiece ? length : kPiece);
    for (std::size_t at = 0; at < length; at += kPiece) {
        const int n = static_cast<int>(length - at < kPiece ? length - at : kPiece);
        if (BIO_write(writer.get(), piece.Fill(data, at, static_cast<std::size_t>(n)), n) != n) {
            // What is held of the data is no more than a piece, so the crypto library's own buffer
            // is where memory runs out: that is reported as the lack of memory it is.
            if (op.CryptoErrorReason() == ERR_R_MALLOC_FAILURE) throw std::bad_alloc();
            return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
        }
    }
    if (BIO_flush(writer.get()) <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeBioFlush);
    if (PKCS7_dataFinal(p7.get(), writer.get()) != 1) return op.Fail(status::certEncryptFailed, msg::envelopeDataFinal);

    // Each form is released as soon as the next exists: the enveloped data once it is encoded, the
    // encoding once its text is made. Here the cipher's time outweighs fresh pages by far, so the
    // encoding is not kept for the next call.
    const int derLength = i2d_PKCS7(p7.get(), nullptr);
    if (derLength <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    std::string text = storage.TakeSpare();
    {
        const std::unique_ptr<unsigned char[]> der(new unsigned char[static_cast<std::size_t>(derLength)]);
        unsigned char* end = der.get();
        if (i2d_PKCS7(p7.get(), &end) != derLength) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
        writer.reset();
        p7.reset();
        text.reserve(Base64Writer::TextLength(static_cast<std::size_t>(derLength)));
        Base64Writer textWriter(text);
        textWriter.write(der.get(), static_cast<std::size_t>(derLength));
        textWriter.finish();
    }
    result = std::move(text);
    return op.Ok();
}

}  // namespace

int CertEncrypt(Operation& op, ResultStorage& storage, const char* certText, const ByteSource& data,
                std::string& result) {
    return Envelope(op, storage, certText, data, result);
}

int CertEncrypt(Operation& op, ResultStorage& storage, const char* certText, const unsigned char* data,
                std::size_t length, std::string& result) {
    return Envelope(op, storage, certText, MemoryByteSource(data, length), result);
}

}  // namespace vexo
