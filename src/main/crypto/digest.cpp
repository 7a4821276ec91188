#include "main/crypto/digest.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <new>

#include "main/crypto/fetched_algorithms.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/file_blocks.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
int Sha1Digest(Operation& op, const unsigned char* data, std::int64_t length, unsigned char out[kSha1Length]) {
    if (!data) return op.Fail(status::missingInput, msg::noHashData);
    if (length <= 0) return op.Fail(status::missingInput, msg::noHashDataSize);
    // With the algorithm fetched once, a digest of a short message costs the hash itself. The digest
    // can fail (no provider serves SHA-1): the output is then no digest at all.
    if (EVP_Digest(data, static_cast<std::size_t>(length), out, nullptr, Sha1(), nullptr) != 1)
        return op.Fail(status::internalError, msg::internalError);
    return op.Ok();
}

int HashData(Operation& op, const unsigned char* data, std::int64_t length, std::string& result) {
    unsigned char digest[kSha1Length];
    if (const int failed = Sha1Digest(op, data, length, digest)) return failed;
    EncodeBase64Text(digest, sizeof digest, result);
    return op.Ok();
}

int HashFile(Operation& op, const char* path, std::string& result) {
    // The file is digested block by block as it is read, so it is never held in memory whole and
    // its size is not bounded by what one buffer can hold.
    const Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_DigestInit_ex(ctx.get(), Sha1(), nullptr) != 1) return op.Fail(status::internalError, msg::internalError);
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
    EncodeBase64Text(digest, sizeof digest, result);
    return op.Ok();
}

}  // namespace vexo
