#include "main/pkcs7/envelope_stream.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "main/cert/cached_cert.hpp"
#include "main/pkcs7/enveloped_data_setup.hpp"
#include "state/status_codes.hpp"
#include "util/der_header.hpp"
#include "util/der_length.hpp"
#include "util/file_pass.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

constexpr unsigned char kImplicit0 = 0x80;
constexpr std::uint64_t kCipherBlock = 8;

// The encoding of enveloped data without its encrypted content, with the encrypted content's
// header put in: the four elements that end with it (the content info, its [0], the enveloped
// data and the encrypted content info) get their lengths made anew. False when the encoding does
// not end with those four.
bool FrameEncryptedContent(const std::vector<unsigned char>& der, std::uint64_t cipherLength,
                           std::vector<unsigned char>& prefix) {
    const unsigned char* bytes = der.data();
    const std::size_t end = der.size();
    DerHeader headers[4];
    std::size_t starts[4];
    std::size_t pos = 0;
    for (int level = 0; level < 4; ++level) {
        starts[level] = pos;
        if (!ReadDerHeader(bytes, end, pos, headers[level]) || pos + headers[level].size + headers[level].length != end)
            return false;
        pos += headers[level].size;
        if (level == 3) break;
        // The elements before the next enclosing one: the content type, or the version and the
        // recipient infos.
        const int before = level == 0 ? 1 : level == 2 ? 2 : 0;
        for (int i = 0; i < before; ++i) {
            DerHeader element;
            if (!ReadDerHeader(bytes, end, pos, element)) return false;
            pos += element.size + element.length;
        }
    }
    // From the innermost outwards: each grows by the content added and by its inner element's
    // longer header.
    std::uint64_t lengths[4];
    lengths[3] = headers[3].length + DerElementSize64(cipherLength);
    for (int level = 2; level >= 0; --level) {
        const std::uint64_t oldInner = headers[level + 1].size + headers[level + 1].length;
        lengths[level] = headers[level].length - oldInner + DerElementSize64(lengths[level + 1]);
    }
    for (int level = 0; level < 4; ++level) {
        AppendDerHeader64(prefix, bytes[starts[level]], lengths[level]);
        const std::size_t from = starts[level] + headers[level].size;
        const std::size_t to = level == 3 ? end : starts[level + 1];
        prefix.insert(prefix.end(), bytes + from, bytes + to);
    }
    AppendDerHeader64(prefix, kImplicit0, cipherLength);
    return true;
}

// Moves what the cipher has written into its memory sink to the output.
bool Drain(BIO* sink, EncodedFileWriter& out, std::vector<unsigned char>& piece, std::uint64_t& written) {
    for (;;) {
        const int n = BIO_read(sink, piece.data(), static_cast<int>(piece.size()));
        if (n <= 0) return true;
        if (!out.write(piece.data(), static_cast<std::size_t>(n))) return false;
        written += static_cast<std::uint64_t>(n);
    }
}

}  // namespace

int EnvelopeFileToFile(Operation& op, CertCache& certs, const unsigned char* certDer, std::size_t certLength,
                       const char* inPath, const char* outPath, FileForm outForm, ProgressCounter& progress) {
    if (!certDer || certLength == 0 || certLength > INT_MAX) return op.Fail(status::missingInput, msg::envelopeInput);
    const Owned<X509> cert = CachedCert(certs, certDer, certLength);
    if (!cert) return op.Fail(status::certEncryptCannotStart, msg::envelopeD2iX509);
    const std::int64_t size = SizeOfFile(inPath);
    if (size < 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    progress.Start(static_cast<std::uint64_t>(size));

    Owned<PKCS7> p7;
    const int made = NewEnvelopedData(op, cert.get(), p7);
    if (made != status::ok) return made;
    // The content key is made and encrypted for the recipient here, and the IV set: the
    // encoding is whole but for the encrypted content, whose length the padding fixes.
    const Owned<BIO> cipher(PKCS7_dataInit(p7.get(), nullptr));
    if (!cipher) return op.Fail(status::certEncryptFailed, msg::envelopeDataInit);
    BIO* sink = BIO_find_type(cipher.get(), BIO_TYPE_MEM);
    if (!sink) return op.Fail(status::certEncryptFailed, msg::envelopeDataInit);
    const int derLength = i2d_PKCS7(p7.get(), nullptr);
    if (derLength <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    std::vector<unsigned char> der(static_cast<std::size_t>(derLength));
    unsigned char* end = der.data();
    if (i2d_PKCS7(p7.get(), &end) != derLength) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    const std::uint64_t cipherLength = (static_cast<std::uint64_t>(size) / kCipherBlock + 1) * kCipherBlock;
    std::vector<unsigned char> prefix;
    if (!FrameEncryptedContent(der, cipherLength, prefix))
        return op.Fail(status::certEncryptFailed, msg::envelopeEncode);

    EncodedFileWriter out(outForm, "PKCS7");
    if (!out.open(outPath) || !out.write(prefix.data(), prefix.size()))
        return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    std::vector<unsigned char> piece(256 * 1024);
    std::uint64_t written = 0;
    bool encrypted = true;
    bool drained = true;
    std::uint64_t seen = 0;
    const FilePassEnd pass = PassOverFile(
        inPath,
        [&](const unsigned char* block, std::size_t n) {
            encrypted = BIO_write(cipher.get(), block, static_cast<int>(n)) == static_cast<int>(n);
            drained = encrypted && Drain(sink, out, piece, written);
            return encrypted && drained;
        },
        &seen, progress);
    if (!encrypted) {
        if (op.CryptoErrorReason() == ERR_R_MALLOC_FAILURE) throw std::bad_alloc();
        return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
    }
    if (!drained) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (pass == FilePassEnd::cannotOpen) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    if (pass == FilePassEnd::readFailed) return op.Fail(status::fileStreamFailed, msg::fileReadFailed);
    if (pass == FilePassEnd::changed || seen != static_cast<std::uint64_t>(size))
        return op.Fail(status::fileStreamFailed, msg::fileChanged);
    if (BIO_flush(cipher.get()) <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeBioFlush);
    if (!Drain(sink, out, piece, written)) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (written != cipherLength) return op.Fail(status::certEncryptFailed, msg::envelopeDataFinal);
    if (!out.commit()) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    return op.Ok();
}

}  // namespace vexo
