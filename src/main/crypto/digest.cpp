#include "main/crypto/digest.hpp"

#include <openssl/sha.h>

#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"

namespace vexo {

int Sha1Digest(const unsigned char* data, std::int64_t length, unsigned char out[kSha1Length]) {
    if (!data) {
        SetOpMessage(msg::noHashData);
        return status::missingInput;
    }
    if (length <= 0) {
        SetOpMessage(msg::noHashDataSize);
        return status::missingInput;
    }
    SHA1(data, static_cast<std::size_t>(length), out);
    return status::ok;
}

int HashData(const unsigned char* data, std::int64_t length) {
    ClearOpMessage();
    unsigned char digest[kSha1Length];
    const int result = Sha1Digest(data, length, digest);
    if (result == status::ok) EncodeBase64Text(digest, sizeof digest, State().hashedData);
    return result;
}

}  // namespace vexo
