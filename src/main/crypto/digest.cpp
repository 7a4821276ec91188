#include "main/crypto/digest.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <new>

#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/file_blocks.hpp"
#include "util/openssl_holders.hpp"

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
    // The file is digested block by block as it is read, so it is never held in memory whole and
    // its size is not bounded by what one buffer can hold.
    const Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1)
        return op.Fail(status::internalError, msg::internalError);
    bool digested = true;
    std::uint64_t bytes = 0;
    const FileBlocksEnd end = ReadFileInBlocks(
        path,
        [&](const unsigned char* block, std::size_t length) {
            digested = digested && EVP_DigestUpdate(ctx.get(), block, length) == 1;
        },
        &bytes);
    // A file that cannot be read to its end is not digested in part: its digest would be another's.
    if (end != FileBlocksEnd::complete || bytes == 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    unsigned char digest[kSha1Length];
    if (!digested || EVP_DigestFinal_ex(ctx.get(), digest, nullptr) != 1)
        return op.Fail(status::internalError, msg::internalError);
    EncodeBase64Text(digest, sizeof digest, State().hashedData);
    return op.Ok();
}

}  // namespace vexo
