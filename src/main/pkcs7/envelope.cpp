#include "main/pkcs7/envelope.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "main/cert/cached_cert.hpp"
#include "main/cert/cert_text.hpp"
#include "main/pkcs7/enveloped_data_frame.hpp"
#include "main/pkcs7/enveloped_data_setup.hpp"
#include "state/status_codes.hpp"
#include "util/base64_writer.hpp"
#include "util/openssl_holders.hpp"
#include "util/text_sink.hpp"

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

// The end of the cipher's chain: each piece of ciphertext goes straight on into the text.
struct CiphertextToText {
    Base64Writer* writer = nullptr;
    std::size_t written = 0;
};

int WriteCiphertext(BIO* bio, const char* bytes, int count) {
    auto* to = static_cast<CiphertextToText*>(BIO_get_data(bio));
    if (!to || !to->writer || count < 0) return -1;
    to->writer->write(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(count));
    to->written += static_cast<std::size_t>(count);
    return count;
}

long ControlCiphertext(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int CreateCiphertext(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

// Made once and never freed: an immutable table shared by every chain, like the library's own.
const BIO_METHOD* CiphertextMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ciphertext to text");
        if (made && (!BIO_meth_set_write(made, WriteCiphertext) || !BIO_meth_set_ctrl(made, ControlCiphertext) ||
                     !BIO_meth_set_create(made, CreateCiphertext))) {
            BIO_meth_free(made);
            made = nullptr;
        }
        return made;
    }();
    return method;
}

// PKCS#5 padding adds one to eight bytes to the content: a whole block more than its whole blocks.
std::size_t EncryptedLength(std::size_t length) {
    return (length / 8 + 1) * 8;
}

// The recipient's part is made when the cipher's chain is set up; the encoding then lacks only
// the encrypted content, which ends it. So the text is the frame around that content, and the
// ciphertext is turned into text as the cipher makes it: no encoding is held whole.
int Envelope(Operation& op, CertCache& certs, const char* certText, const ByteSource& data, TextSink& out) {
    if (!certText) return op.Fail(status::missingInput, msg::envelopeInput);
    const Owned<X509> cert = CachedCertOfText(certs, certText);
    if (!cert) return op.Fail(status::certEncryptCannotStart, msg::envelopeD2iX509);
    // Refused before the cipher runs: its text could never be handed over.
    if (!EnvelopedTextFitsJava(cert.get(), data.size())) return op.Fail(status::tooLarge, msg::encryptDataTooLarge);

    Owned<PKCS7> p7;
    const int made = NewEnvelopedData(op, cert.get(), p7);
    if (made != status::ok) return made;

    CiphertextToText toText;
    BIO* end = CiphertextMethod() ? BIO_new(CiphertextMethod()) : nullptr;
    if (!end) throw std::bad_alloc();
    BIO_set_data(end, &toText);
    // The chain takes the end in; a chain not made leaves it to us.
    const Owned<BIO> writer(PKCS7_dataInit(p7.get(), end));
    if (!writer) {
        BIO_free(end);
        return op.Fail(status::certEncryptFailed, msg::envelopeDataInit);
    }
    const std::size_t length = data.size();
    if (length > INT_MAX) return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);

    std::vector<unsigned char> prefix;
    {
        const int derLength = i2d_PKCS7(p7.get(), nullptr);
        if (derLength <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
        std::vector<unsigned char> der(static_cast<std::size_t>(derLength));
        unsigned char* cursor = der.data();
        if (i2d_PKCS7(p7.get(), &cursor) != derLength ||
            !FrameEnvelopedData(der.data(), der.size(), EncryptedLength(length), prefix))
            return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    }
    // Refused before a byte is written.
    if (!out.Open(Base64Writer::TextLength(prefix.size() + EncryptedLength(length))))
        return op.Fail(status::tooLarge, msg::encryptDataTooLarge);
    Base64Writer text(out);
    text.write(prefix.data(), prefix.size());
    toText.writer = &text;

    // The data goes to the cipher piece by piece, through a piece-sized copy.
    constexpr std::size_t kPiece = 48 * 1024;
    SourcePiece piece(length < kPiece ? length : kPiece);
    for (std::size_t at = 0; at < length; at += kPiece) {
        const int n = static_cast<int>(length - at < kPiece ? length - at : kPiece);
        if (BIO_write(writer.get(), piece.Fill(data, at, static_cast<std::size_t>(n)), n) != n) {
            if (op.CryptoErrorReason() == ERR_R_MALLOC_FAILURE) throw std::bad_alloc();
            return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
        }
    }
    // The flush ciphers the last block with its padding.
    if (BIO_flush(writer.get()) <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeBioFlush);
    if (toText.written != EncryptedLength(length)) return op.Fail(status::certEncryptFailed, msg::envelopeDataFinal);
    text.finish();
    return op.Ok();
}

}  // namespace

int CertEncrypt(Operation& op, CertCache& certs, const char* certText, const ByteSource& data, TextSink& out) {
    return Envelope(op, certs, certText, data, out);
}

int CertEncrypt(Operation& op, CertCache& certs, const char* certText, const unsigned char* data, std::size_t length,
                TextSink& out) {
    return Envelope(op, certs, certText, MemoryByteSource(data, length), out);
}

}  // namespace vexo
