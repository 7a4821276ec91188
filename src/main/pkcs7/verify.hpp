#pragma once

#include <cstddef>
#include <string>

#include "state/operation.hpp"
#include "state/result_storage.hpp"
#include "util/openssl_holders.hpp"
#include "util/text_argument.hpp"

namespace vexo {

struct VerifiedSignedData {
    std::string contentText;     // attached case only: base64 of the content
    std::string signerCertText;  // base64 of the signer certificate's DER
    Owned<X509> signer;          // the signer certificate
};

// Verifies base64 PKCS#7 signed data with exactly one signer against the signer certificate it
// carries. The signer's chain, trust and validity are not judged: only the signature over the
// content. With detached set, the content is detachedContent[0..detachedLength) and none is
// returned. certText, when longer than two characters, must be a certificate text; it takes no
// further part. The decoded signed data is held in the storage's working buffer. result is set
// only on success. Status: ok, notReady, missingInput or verifyFailed.
int VerifyPKCS7(Operation& op, bool cryptoReady, ResultStorage& storage, TextArgument signedText, const char* certText,
                bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
                VerifiedSignedData& result);

}  // namespace vexo
