#pragma once

#include <cstddef>
#include <string>

#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "state/result_storage.hpp"
#include "util/byte_source.hpp"
#include "util/openssl_holders.hpp"
#include "util/text_sink.hpp"

namespace vexo {

struct VerifiedSignedData {
    std::string signerCertText;  // base64 of the signer certificate's DER
    Owned<X509> signer;          // the signer certificate
};

// Verifies base64 PKCS#7 signed data with exactly one signer against the signer certificate it
// carries. The signer's chain, trust and validity are not judged: only the signature over the
// content. The text is what signedText holds up to its first zero byte (or all of it); it is read
// front to back in pieces, never pinned or copied whole. With detached set, the content is
// detachedContent[0..detachedLength) and none is returned. certText, when longer than two
// characters, must be a certificate text; it takes no further part. Certificates parsed before are
// taken from certs, and those parsed now are kept there. With the content attached, its base64 is
// written once into content while it is digested; it is whole, and result set, only on success.
// Signed data of the usual form is verified in one pass over its text (see verify_in_pieces);
// other forms are decoded whole into the storage's working buffer first.
// Status: ok, notReady, missingInput, tooLarge or verifyFailed.
int VerifyPKCS7(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs, const ByteSource& signedText,
                const char* certText, bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
                TextSink& content, VerifiedSignedData& result);
// The result of a verification whose signature checked out against signerCert. Status: ok, or
// verifyFailed when the certificate cannot be written as text.
int VerifiedBy(Operation& op, X509* signerCert, VerifiedSignedData& result);

// The same for a zero-terminated text, or none for null.
int VerifyPKCS7(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs, const char* signedText,
                const char* certText, bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
                TextSink& content, VerifiedSignedData& result);

// The same by the one road that decodes the whole text first, whatever its form: VerifyPKCS7 gives
// the same result, status and message for every text; this lets the two roads be compared.
int VerifyPKCS7WholeText(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs,
                         const ByteSource& signedText, const char* certText, bool detached,
                         const unsigned char* detachedContent, std::size_t detachedLength, TextSink& content,
                         VerifiedSignedData& result);

}  // namespace vexo
