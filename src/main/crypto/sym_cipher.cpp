#include "main/crypto/sym_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "main/crypto/cbc_blocks.hpp"
#include "main/crypto/fetched_algorithms.hpp"
#include "state/operation.hpp"
#include "state/result_storage.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/base64_writer.hpp"
#include "util/openssl_holders.hpp"
#include "util/text_sink.hpp"

namespace vexo {
namespace {

struct CipherKey {
    unsigned char bytes[kSymKeyLength] = {};
    CipherKey(const unsigned char* key, std::size_t keyLength) {
        if (key) std::memcpy(bytes, key, std::min(keyLength, kSymKeyLength));
    }
    ~CipherKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// One direction of the cipher: its failure code and the message of each of its three calls.
struct Direction {
    int encrypt;  // 1 encrypts, 0 decrypts (EVP_CipherInit_ex)
    int failure;
    const char* initFailed;
    const char* updateFailed;
    const char* finalFailed;
    const char* tooLarge;  // with status::tooLarge: its text could not fit one Java array
};
constexpr Direction kEncrypt = {
    1, status::symEncryptFailed, msg::encryptInit, msg::encryptUpdate, msg::encryptFinal, msg::encryptDataTooLarge};
constexpr Direction kDecrypt = {
    0, status::symDecryptFailed, msg::decryptInit, msg::decryptUpdate, msg::decryptFinal, msg::decryptDataTooLarge};

// Runs the cipher over the source (of fewer than INT32_MAX - 8 bytes) and writes the base64 of
// its output, outputLength bytes, once into out. The input is taken in pieces whose output is
// turned into text at once, so neither the whole input nor the whole output is held at one time;
// what is held of them is wiped: the input in encryption, the output in decryption, is the
// plaintext.
int CipherPass(Operation& op, const Direction& direction, const CipherKey& key, const ByteSource& source,
               std::size_t outputLength, TextSink& out) {
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), DesEde3Cbc(), nullptr, key.bytes, kSymIv, direction.encrypt) != 1)
        return op.Fail(direction.failure, direction.initFailed);
    // Refused before a byte is written.
    if (!out.Open(Base64Writer::TextLength(outputLength))) return op.Fail(status::tooLarge, direction.tooLarge);

    constexpr std::size_t kPiece = 48 * 1024;  // whole cipher blocks and whole groups of text
    const std::size_t length = source.size();
    SourcePiece in(kPiece);
    SourcePiece outPiece(kPiece + 8);
    unsigned char* const output = outPiece.bytes();
    Base64Writer writer(out);
    for (std::size_t at = 0; at < length; at += kPiece) {
        const std::size_t n = length - at < kPiece ? length - at : kPiece;
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), output, &written, in.Fill(source, at, n), static_cast<int>(n)) != 1)
            return op.Fail(direction.failure, direction.updateFailed);
        writer.write(output, static_cast<std::size_t>(written));
    }
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), output, &last) != 1) return op.Fail(direction.failure, direction.finalFailed);
    writer.write(output, static_cast<std::size_t>(last));
    writer.finish();
    return op.Ok();
}

// The plaintext length of a ciphertext: its length less the padding its last block holds, found by
// deciphering that block alone (CBC needs only the block before it). 0 with valid false when the
// length is no whole number of blocks or the padding is not PKCS#5 padding: the full pass would
// fail at its final step then.
std::size_t PlaintextLength(const CipherKey& key, const unsigned char* cipherText, std::size_t length, bool& valid) {
    valid = false;
    if (length == 0 || length % 8 != 0) return 0;
    const unsigned char* iv = length >= 16 ? cipherText + length - 16 : kSymIv;
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    unsigned char block[16];
    int written = 0;
    if (EVP_CipherInit_ex(ctx.get(), DesEde3Cbc(), nullptr, key.bytes, iv, 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), block, &written, cipherText + length - 8, 8) != 1 || written != 8)
        return 0;
    const unsigned pad = block[7];
    bool padded = pad >= 1 && pad <= 8;
    for (unsigned i = 0; padded && i < pad; ++i) padded = block[7 - i] == pad;
    OPENSSL_cleanse(block, sizeof block);
    if (!padded) return 0;
    valid = true;
    return length - pad;
}

// Deciphers cipherText[0..length), whose last block's padding leaves plainLength bytes, and writes
// the base64 of the plaintext once into out. The blocks go slab by slab through several threads
// (CBC decryption is not a chain, unlike encryption); each slab's plaintext becomes text at once
// and is wiped when the pass is done.
int DecipherPass(Operation& op, const CipherKey& key, const unsigned char* cipherText, std::size_t length,
                 std::size_t plainLength, TextSink& out) {
    {
        const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
        if (!ctx || EVP_CipherInit_ex(ctx.get(), DesEde3Cbc(), nullptr, key.bytes, kSymIv, 0) != 1)
            return op.Fail(kDecrypt.failure, kDecrypt.initFailed);
    }
    if (!out.Open(Base64Writer::TextLength(plainLength))) return op.Fail(status::tooLarge, kDecrypt.tooLarge);

    const unsigned threads = CipherThreadsFor(length);
    const std::size_t slab = std::min<std::size_t>(length, threads * std::size_t{512 * 1024});
    SourcePiece plain(slab);
    Base64Writer writer(out);
    for (std::size_t at = 0; at < length; at += slab) {
        const std::size_t n = std::min(slab, length - at);
        const unsigned char* iv = at == 0 ? kSymIv : cipherText + at - 8;
        if (!DecipherCbcBlocks(key.bytes, iv, cipherText + at, n, plain.bytes(), threads))
            return op.Fail(kDecrypt.failure, kDecrypt.updateFailed);
        // The last slab ends with the padding, which is not plaintext.
        writer.write(plain.bytes(), std::min(n, plainLength - at));
    }
    writer.finish();
    return op.Ok();
}

// Whether the text of the cipher's output for length bytes of input fits one Java array: at most
// one block more when encrypting (the padding), fewer bytes when decrypting.
bool OutputTextFitsJava(std::size_t length, int encrypt) {
    const std::size_t output = encrypt ? (length / 8 + 1) * 8 : length;
    return Base64Writer::TextLength(output) <= kMaxJavaArrayLength;
}

int MustBeReady(Operation& op, bool cryptoReady) {
    return cryptoReady ? status::ok : op.Fail(status::notReady, msg::noInitCrypto);
}

}  // namespace

int SymEncrypt(Operation& op, CipherContext context, const unsigned char* key, std::size_t keyLength,
               const ByteSource& data, TextSink& out) {
    if (int rc = MustBeReady(op, context.cryptoReady)) return rc;
    if (data.size() == 0) return op.Fail(status::missingInput, msg::noEncryptData);
    // Refused before the cipher runs: its text could never be handed over.
    if (!OutputTextFitsJava(data.size(), kEncrypt.encrypt)) return op.Fail(status::tooLarge, msg::encryptDataTooLarge);
    if (data.size() > INT32_MAX - 8) return op.Fail(status::symEncryptFailed, msg::encryptUpdate);
    // PKCS#5 padding adds one to eight bytes: a whole block more than the whole blocks.
    return CipherPass(op, kEncrypt, CipherKey(key, keyLength), data, (data.size() / 8 + 1) * 8, out);
}

int SymEncrypt(Operation& op, CipherContext context, const unsigned char* key, std::size_t keyLength,
               const unsigned char* data, std::int64_t length, TextSink& out) {
    const MemoryByteSource source(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    return SymEncrypt(op, context, key, keyLength, source, out);
}

int SymDecrypt(Operation& op, CipherContext context, const unsigned char* key, std::size_t keyLength, TextArgument text,
               TextSink& out, const std::function<void()>& textDecoded) {
    if (int rc = MustBeReady(op, context.cryptoReady)) return rc;
    if (!text.present()) return op.Fail(status::missingInput, msg::noDecryptData);
    // The ciphertext goes into the kept working buffer.
    unsigned char* cipherText = context.storage.workBuffer().Reserve(Base64DecodedBound(text.size()));
    std::size_t cipherLength = 0;
    if (!DecodeBase64Into(cipherText, &cipherLength, text.data(), text.size()))
        return op.Fail(status::missingInput, msg::decryptInputBase64);
    if (textDecoded) textDecoded();
    if (!OutputTextFitsJava(cipherLength, kDecrypt.encrypt)) return op.Fail(status::tooLarge, msg::decryptDataTooLarge);
    if (cipherLength > INT32_MAX - 8) return op.Fail(status::symDecryptFailed, msg::decryptUpdate);
    const CipherKey cipherKey(key, keyLength);
    bool padded = false;
    const std::size_t plainLength = PlaintextLength(cipherKey, cipherText, cipherLength, padded);
    if (!padded) return op.Fail(status::symDecryptFailed, msg::decryptFinal);
    return DecipherPass(op, cipherKey, cipherText, cipherLength, plainLength, out);
}

}  // namespace vexo
