// PKCS#7 verification of any bytes as signed data, attached and with detached content, and the
// signer's texts of what verifies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/verified_signer.hpp"
#include "main/pkcs7/verify.hpp"
#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "util/base64.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexo::InitCryptoLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the kind of call; the rest is the signed data.
    if (size == 0) return 0;
    const unsigned char mode = data[0];
    std::string text;
    if (!vexo::EncodeBase64Text(data + 1, size - 1, text)) return 0;
    if (mode & 1) {
        if (vexo::VerifyAndReadSigner(text.c_str()) == 0) {
            const std::string notBefore(vexo::State().verifiedCert.notBefore.view());
            if (notBefore.size() != 14 || notBefore.find_first_not_of("0123456789") != std::string::npos) std::abort();
        }
    } else {
        vexo::Operation op;
        vexo::VerifiedSignedData result;
        static const unsigned char detached[] = "detached content";
        vexo::VerifyPKCS7(op, text.c_str(), nullptr, (mode & 2) != 0, detached, sizeof detached - 1, result);
    }
    vexo::State().verifiedContent.clear();
    return 0;
}
