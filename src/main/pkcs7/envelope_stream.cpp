/*
 * Encrypts a file into a PKCS#7 enveloped data file for the holder of a certificate, without
 * holding the whole content in memory. The file's size is taken first, since it fixes the
 * ciphertext length that the headers at the front must state. Those headers are written, then each
 * block goes through the cipher chain into a memory sink and is drained from there to the output.
 * The output is committed last, once the bytes read and written match the lengths worked out at
 * the start.
 */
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
#include "main/pkcs7/enveloped_data_frame.hpp"
#include "main/pkcs7/enveloped_data_setup.hpp"
#include "state/status_codes.hpp"
#include "util/file_pass.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

constexpr std::uint64_t kCipherBlock = 8;

// Moves what the cipher has written into its memory sink to the output.
bool Drain(BIO* sink, EncodedFileWriter& out, std::vector<unsigned char>& piece, std::uint64_t& written) {
    for (;;) {
        const int n = BIO_read(sink, piece.data(), static_cast<int>(piece.size()));
        // An empty sink is the normal end, not an error; only a failed write gives false.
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
    // Given no BIO, PKCS7_dataInit puts a memory BIO at the end of the chain. It belongs to the
    // chain and is freed with it.
    BIO* sink = BIO_find_type(cipher.get(), BIO_TYPE_MEM);
    if (!sink) return op.Fail(status::certEncryptFailed, msg::envelopeDataInit);
    const int derLength = i2d_PKCS7(p7.get(), nullptr);
    if (derLength <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    std::vector<unsigned char> der(static_cast<std::size_t>(derLength));
    unsigned char* end = der.data();
    if (i2d_PKCS7(p7.get(), &end) != derLength) return op.Fail(status::certEncryptFailed, msg::envelopeEncode);
    // Padding adds one to eight bytes, so even a whole number of blocks gains one: 13 bytes become
    // 16, 16 become 24, and an empty file gives 8.
    const std::uint64_t cipherLength = (static_cast<std::uint64_t>(size) / kCipherBlock + 1) * kCipherBlock;
    std::vector<unsigned char> prefix;
    if (!FrameEnvelopedData(der.data(), der.size(), cipherLength, prefix))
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
            // Emptied after each block, so the sink does not grow with the file.
            drained = encrypted && Drain(sink, out, piece, written);
            return encrypted && drained;
        },
        &seen, progress);
    // The block handler's own failures are tested before the result of the pass, because they also
    // stop it and have their own statuses.
    if (!encrypted) {
        if (op.CryptoErrorReason() == ERR_R_MALLOC_FAILURE) throw std::bad_alloc();
        return op.Fail(status::certEncryptFailed, msg::envelopeBioWrite);
    }
    if (!drained) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (pass == FilePassEnd::cannotOpen) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    if (pass == FilePassEnd::readFailed) return op.Fail(status::fileStreamFailed, msg::fileReadFailed);
    // The stated ciphertext length was worked out from size and is already written, so a file of
    // another length would contradict it.
    if (pass == FilePassEnd::changed || seen != static_cast<std::uint64_t>(size))
        return op.Fail(status::fileStreamFailed, msg::fileChanged);
    // The flush writes the last block with its padding, which has to be drained as well.
    if (BIO_flush(cipher.get()) <= 0) return op.Fail(status::certEncryptFailed, msg::envelopeBioFlush);
    if (!Drain(sink, out, piece, written)) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (written != cipherLength) return op.Fail(status::certEncryptFailed, msg::envelopeDataFinal);
    if (!out.commit()) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    return op.Ok();
}

}  // namespace vexo
