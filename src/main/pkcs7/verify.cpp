#include "main/pkcs7/verify.hpp"

#include <openssl/pkcs7.h>

#include <climits>
#include <cstring>

#include "main/cert/cert_text.hpp"
#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

// Reads what the content reader yields, at most limit bytes (the content is part of the signed
// data's encoding, so it is always shorter than the text that carried it).
std::vector<unsigned char> ReadContent(BIO* reader, std::size_t limit) {
    std::vector<unsigned char> content(limit);
    std::size_t total = 0;
    while (total < limit) {
        const std::size_t want = limit - total < INT_MAX ? limit - total : INT_MAX;
        const int n = BIO_read(reader, content.data() + total, static_cast<int>(want));
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    content.resize(total);
    return content;
}

}  // namespace

int VerifyPKCS7(Operation& op, const char* signedText, const char* certText, bool detached,
                const unsigned char* detachedContent, std::size_t detachedLength, VerifiedSignedData& result) {
    LibraryState& s = State();
    if (!s.cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    const std::size_t textLength = signedText ? std::strlen(signedText) : 0;
    if (textLength < 2) return op.Fail(status::missingInput, msg::verifyInputBase64);
    if (detached && !detachedContent) return op.Fail(status::missingInput, msg::verifyInputSource);

    X509Ptr givenCert;
    if (certText && std::strlen(certText) > 2) {
        givenCert = ParseCertText(certText);
        if (!givenCert) return op.Fail(status::verifyFailed, msg::verifyD2iCert);
    }

    std::vector<unsigned char> der;
    Pkcs7Ptr p7;
    if (DecodeBase64Text(signedText, textLength, der) && !der.empty()) {
        const unsigned char* p = der.data();
        p7.reset(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    }
    if (!p7) return op.Fail(status::verifyFailed, msg::verifyD2iPkcs7);

    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (!signers) return op.Fail(status::verifyFailed, msg::verifySignerInfo);
    if (sk_PKCS7_SIGNER_INFO_num(signers) != 1) return op.Fail(status::verifyFailed, msg::verifySignerCount);
    // Found by issuer and serial among the certificates inside; owned by the PKCS#7.
    X509* signerCert = PKCS7_cert_from_signer_info(p7.get(), sk_PKCS7_SIGNER_INFO_value(signers, 0));

    VerifiedSignedData verified;
    int ok = 0;
    if (!detached) {
        // Signed data without content inside has nothing to read; the verification then fails.
        if (!PKCS7_get_detached(p7.get())) {
            const BioPtr reader(PKCS7_dataDecode(p7.get(), nullptr, nullptr, nullptr));
            if (!reader) return op.Fail(status::verifyFailed, msg::verifyDataDecode);
            verified.content = ReadContent(reader.get(), textLength);
        }
        ok = PKCS7_verify(p7.get(), nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY);
    } else {
        if (detachedLength > INT_MAX) return op.Fail(status::verifyFailed, msg::verifyFailed);
        const BioPtr input(BIO_new(BIO_s_mem()));
        const int length = static_cast<int>(detachedLength);
        if (!input || (length > 0 && BIO_write(input.get(), detachedContent, length) != length))
            return op.Fail(status::verifyFailed, msg::verifyFailed);
        ok = PKCS7_verify(p7.get(), nullptr, nullptr, input.get(), nullptr, PKCS7_NOVERIFY);
    }
    if (ok <= 0 || !signerCert) return op.Fail(status::verifyFailed, msg::verifyFailed);

    if (!CertToText(signerCert, verified.signerCertText)) return op.Fail(status::verifyFailed, msg::verifyFailed);
    result = std::move(verified);
    return op.Ok();
}

}  // namespace vexo
