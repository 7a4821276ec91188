// PKCS#7 verification of any bytes as signed data, attached and with detached content, and the
// signer's texts of what verifies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/verified_signer.hpp"
#include "main/pkcs7/verify.hpp"
#include "state/library.hpp"
#include "state/operation.hpp"
#include "util/base64.hpp"

namespace {

// One record for the whole run, as the natives keep one: each input's results meet the last one's.
vexo::Library library;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexo::InitCryptoLibrary(library.cryptoReady);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the kind of call, and whether the rest is the signed data or its text as
    // it comes (line breaks, zero bytes and characters outside the alphabet among it).
    if (size == 0) return 0;
    const unsigned char mode = data[0];
    std::string text;
    if (mode & 4) {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else if (!vexo::EncodeBase64Text(data + 1, size - 1, text)) {
        return 0;
    }
    vexo::Results& results = library.results;
    const vexo::MemoryByteSource signedText(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    vexo::Operation op;
    if (mode & 1) {
        // As jniVerifyPKCS7: what verified is kept, even when its texts could not be read.
        std::optional<vexo::VerifiedSigner> verified;
        std::string content;
        vexo::StringSink sink(content);
        const int result = vexo::VerifyAndReadSigner(op, library.cryptoReady, results.storage, library.certs,
                                                     signedText, sink, verified);
        if (verified) vexo::KeepVerifiedSigner(std::move(*verified), vexo::HandedText(std::move(content)), results);
        if (result == 0) {
            const std::string notBefore(results.verifiedCert.notBefore.view());
            if (notBefore.size() != 14 || notBefore.find_first_not_of("0123456789") != std::string::npos) std::abort();
        }
    } else {
        vexo::VerifiedSignedData result;
        static const unsigned char detached[] = "detached content";
        std::string content;
        vexo::StringSink sink(content);
        const int status = vexo::VerifyPKCS7(op, library.cryptoReady, results.storage, library.certs, signedText,
                                             nullptr, (mode & 2) != 0, detached, sizeof detached - 1, sink, result);
        if ((mode & 2) == 0) {
            // The one-pass road and the whole-text road give the same for every text.
            vexo::Operation wholeOp;
            vexo::VerifiedSignedData wholeResult;
            std::string wholeContent;
            vexo::StringSink wholeSink(wholeContent);
            const int wholeStatus =
                vexo::VerifyPKCS7WholeText(wholeOp, library.cryptoReady, results.storage, library.certs, signedText,
                                           nullptr, false, nullptr, 0, wholeSink, wholeResult);
            if (status != wholeStatus || op.message().view() != wholeOp.message().view() ||
                result.signerCertText != wholeResult.signerCertText || (status == 0 && content != wholeContent))
                std::abort();
        }
    }
    // The content is handed over, as its getter hands it to Java.
    results.storage.KeepAsSpare(results.verifiedContent.text);
    return 0;
}
