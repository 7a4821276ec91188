#include "main/crypto/digest.hpp"

#include <openssl/sha.h>

#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/whole_file.hpp"

namespace vexo {
namespace {

// Digests the bytes and keeps the base64 text as hashedData.
int HashBytes(Operation& op, const unsigned char* data, std::int64_t length) {
    unsigned char digest[kSha1Length];
    if (const int result = Sha1Digest(op, data, length, digest)) return result;
    EncodeBase64Text(digest, sizeof digest, State().hashedData);
    return op.Ok();
}

}  // namespace

int Sha1Digest(Operation& op, const unsigned char* data, std::int64_t length, unsigned char out[kSha1Length]) {
    if (!data) return op.Fail(status::missingInput, msg::noHashData);
    if (length <= 0) return op.Fail(status::missingInput, msg::noHashDataSize);
    SHA1(data, static_cast<std::size_t>(length), out);
    return op.Ok();
}

int HashData(const unsigned char* data, std::int64_t length) {
    Operation op;
    return HashBytes(op, data, length);
}

int HashFile(const char* path) {
    Operation op;
    const FileBytes file = LoadWholeFile(path);
    if (!file.data || file.size <= 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    return HashBytes(op, file.data.get(), file.size);
}

}  // namespace vexo
