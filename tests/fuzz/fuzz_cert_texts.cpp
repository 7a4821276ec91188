// The certificate texts of any DER a certificate decodes from, from the object and from its
// base64 text: the times are always 14 digits, the fingerprint 28 characters.
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/cert/cert_fields.hpp"
#include "main/cert/cert_finger.hpp"
#include "main/crypto/crypto_init.hpp"
#include "state/operation.hpp"
#include "util/base64.hpp"
#include "util/openssl_holders.hpp"

namespace {

// Aborts, which the fuzzer records as a crash, unless the text is 14 digits from year to second,
// such as 20110301200000.
void CheckTime(const std::string& text) {
    if (text.size() != 14 || text.find_first_not_of("0123456789") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bool cryptoReady = false;
    vexo::InitCryptoLibrary(cryptoReady);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // d2i_X509 moves the pointer it is given past what it read, so a copy goes in and data still
    // marks the start for the base64 encoding below.
    const unsigned char* p = data;
    const vexo::Owned<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(size)));
    vexo::SdaFields sda{};
    if (cert) {
        vexo::Operation op;
        vexo::CertFieldTexts texts;
        // The times are checked after success alone: a failed read may leave them empty, which
        // CheckTime would take for a bug.
        if (vexo::ReadCertFields(op, cert.get(), &sda, texts) == 0) {
            CheckTime(texts.notBefore);
            CheckTime(texts.notAfter);
        }
    }
    std::string text;
    if (!vexo::EncodeBase64Text(data, size, text)) return 0;
    {
        vexo::Operation op;
        vexo::CertFieldTexts texts;
        if (vexo::ReadCertFieldsFromB64(op, text.c_str(), &sda, texts) == 0) {
            CheckTime(texts.notBefore);
            CheckTime(texts.notAfter);
        }
    }
    vexo::Operation op;
    std::string finger;
    // The digest is 20 bytes: 18 of them give 24 characters, the last 2 give 3 more and one '=' as
    // padding, 28 in all.
    if (vexo::MakeCertFinger(op, text.c_str(), finger) == 0 && (finger.size() != 28 || finger.back() != '='))
        std::abort();
    return 0;
}
