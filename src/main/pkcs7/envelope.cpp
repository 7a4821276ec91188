#include "main/pkcs7/envelope.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <climits>
#include <memory>
#include <new>

#include "main/cert/cert_text.hpp"
#include "main/crypto/fetched_algorithms.hpp"
#include "state/status_codes.hpp"
#include "util/base64_writer.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

int Envelope(Operation& op, const char* certText, const ByteSource& data, TextSink& out) {
    if (!certText) return op.Fail(status::missingInput, msg::envelopeInput);
    const Owned<X509> cert = ParseCertText(certText);
    if (!cert) return op.Fail(status::certEncryptCannotStart, msg::envelopeD2iX509);

    Owned<PKCS7> p7(PKCS7_new());
    if (!p7) return op.Fail(status::certEncryptCannotStart, msg::envelopePkcs7New);
    if (PKCS7_set_type(p7.get(), NID_pkcs7_enveloped) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetType);
    if (PKCS7_set_cipher(p7.get(), DesEde3Cbc()) != 1)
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

    // Each form is released as soon as the next exists: the enveloped data once it is encoded; the
    // encoding's text is written once into the sink.
    const int derLength = i2d_PKCS7(p7.get(), nullptr);
    if (derLength <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    const std::unique_ptr<unsigned char[]> der(new unsigned char[static_cast<std::size_t>(derLength)]);
    unsigned char* end = der.get();
    if (i2d_PKCS7(p7.get(), &end) != derLength) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    writer.reset();
    p7.reset();
    if (!out.Open(Base64Writer::TextLength(static_cast<std::size_t>(derLength))))
        return op.Fail(status::tooLarge, msg::resultTooLarge);
    Base64Writer textWriter(out);
    textWriter.write(der.get(), static_cast<std::size_t>(derLength));
    textWriter.finish();
    return op.Ok();
}

}  // namespace

int CertEncrypt(Operation& op, const char* certText, const ByteSource& data, TextSink& out) {
    return Envelope(op, certText, data, out);
}

int CertEncrypt(Operation& op, const char* certText, const unsigned char* data, std::size_t length, TextSink& out) {
    return Envelope(op, certText, MemoryByteSource(data, length), out);
}

}  // namespace vexo
