/*
 * Decodes a certificate text, hashes the bytes with SHA-1 and encodes the digest as base64; the
 * bytes are never parsed as a certificate.
 */
#include "main/cert/cert_finger.hpp"

#include <vector>

#include "main/cert/cert_text.hpp"
#include "main/crypto/digest.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"

namespace vexo {

int MakeCertFinger(Operation& op, const char* certText, std::string& finger) {
    std::vector<unsigned char> der;
    if (!certText || !DecodeCertText(certText, der)) return op.Fail(status::certReadFailed, msg::certInputBase64);
    // An empty decoding still passes bytes, so that the digest reports the missing size.
    static const unsigned char kNoBytes[1] = {0};
    unsigned char digest[kSha1Length];
    // Any nonzero result is returned unchanged, as Sha1Digest was given op to report through, and
    // finger keeps its old value.
    if (const int result =
            Sha1Digest(op, der.empty() ? kNoBytes : der.data(), static_cast<std::int64_t>(der.size()), digest))
        return result;
    std::string text;
    EncodeBase64Text(digest, sizeof digest, text);
    finger = std::move(text);
    return op.Ok();
}

}  // namespace vexo
