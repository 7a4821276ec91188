#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "state/result_storage.hpp"
#include "util/openssl_holders.hpp"
#include "util/text_argument.hpp"
#include "util/text_sink.hpp"

namespace vexo {

struct VerifiedSignedData {
    std::string signerCertText;  // base64 of the signer certificate's DER
    Owned<X509> signer;          // the signer certificate
};

// Verifies base64 PKCS#7 signed data with exactly one signer against the signer certificate it
// carries. The signer's chain, trust and validity are not judged: only the signature over the
// content. Certificates parsed before are taken from certs, and those parsed now are kept there.
// With detached set, the content is detachedContent[0..detachedLength) and none is
// returned. certText, when longer than two characters, must be a certificate text; it takes no
// further part. The decoded signed data is held in the storage's working buffer; textDecoded, if
// given, is called once the text is decoded and no longer read (a caller holding it pinned lets go
// of it there, before anything is written to content). With the content attached, its base64 is
// written once into content while it is digested; it is whole, and result set, only on success.
// Status: ok, notReady, missingInput, tooLarge or verifyFailed.
int VerifyPKCS7(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs, TextArgument signedText,
                const char* certText, bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
                TextSink& content, VerifiedSignedData& result, const std::function<void()>& textDecoded = nullptr);

}  // namespace vexo
