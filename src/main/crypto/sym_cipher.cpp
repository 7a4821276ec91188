#include "main/crypto/sym_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "main/crypto/cbc_blocks.hpp"
#include "main/crypto/fetched_algorithms.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/base64_text_reader.hpp"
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

// What the first pass over the text learns: the ciphertext's length and its last two blocks (or
// fewer, when it is shorter).
struct CipherTextShape {
    std::size_t length = 0;
    unsigned char last[16] = {};
};

// Follows the ciphertext's bytes as they come: its length and its last 16 bytes so far.
void Follow(CipherTextShape& shape, const unsigned char* bytes, std::size_t n) {
    if (n == 0) return;
    const std::size_t fresh = std::min<std::size_t>(n, sizeof shape.last);
    std::memmove(shape.last, shape.last + fresh, sizeof shape.last - fresh);
    std::memcpy(shape.last + sizeof shape.last - fresh, bytes + n - fresh, fresh);
    shape.length += n;
}

bool SameShape(const CipherTextShape& a, const CipherTextShape& b) {
    return a.length == b.length && std::memcmp(a.last, b.last, sizeof a.last) == 0;
}

// Reads the text once, decoding it a piece at a time into room that is reused: false when it is
// not base64. No decoded copy of the whole text is kept.
bool MeasureCipherText(const ByteSource& text, CipherTextShape& shape) {
    std::vector<unsigned char> room(Base64TextReader::kPieceLength + Base64TextReader::kMaxPieceBytes);
    unsigned char* const piece = room.data() + Base64TextReader::kPieceLength;
    Base64TextReader reader(text, room.data());
    for (;;) {
        std::size_t written = 0;
        const Base64PieceDecoder::Result read = reader.Next(piece, &written);
        if (read == Base64PieceDecoder::Result::invalid) return false;
        Follow(shape, piece, written);
        if (read == Base64PieceDecoder::Result::ended) return true;
    }
}

// The plaintext length of a ciphertext: its length less the padding its last block holds, found by
// deciphering that block alone (CBC needs only the block before it). 0 with valid false when the
// length is no whole number of blocks or the padding is not PKCS#5 padding: the full pass would
// fail at its final step then.
std::size_t PlaintextLength(const CipherKey& key, const CipherTextShape& shape, bool& valid) {
    valid = false;
    const std::size_t length = shape.length;
    if (length == 0 || length % 8 != 0) return 0;
    const unsigned char* iv = length >= 16 ? shape.last : kSymIv;
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    unsigned char block[16];
    int written = 0;
    if (EVP_CipherInit_ex(ctx.get(), DesEde3Cbc(), nullptr, key.bytes, iv, 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), block, &written, shape.last + 8, 8) != 1 || written != 8)
        return 0;
    const unsigned pad = block[7];
    bool padded = pad >= 1 && pad <= 8;
    for (unsigned i = 0; padded && i < pad; ++i) padded = block[7 - i] == pad;
    OPENSSL_cleanse(block, sizeof block);
    if (!padded) return 0;
    valid = true;
    return length - pad;
}

// Deciphers the ciphertext of the text, length bytes whose last block's padding leaves plainLength
// bytes, and writes the base64 of the plaintext once into out. The text is decoded again a piece
// at a time; its blocks go slab by slab through several threads (CBC decryption is not a chain,
// unlike encryption), each slab needing only the ciphertext block before it; each slab's
// plaintext becomes text at once and is wiped when the pass is done. A text that no longer
// decodes to the ciphertext the first pass measured, in length or in the last blocks that gave the
// plaintext's length (its array changed meanwhile), fails the cipher.
int DecipherPass(Operation& op, const CipherKey& key, const ByteSource& text, const CipherTextShape& measured,
                 std::size_t plainLength, TextSink& out) {
    const std::size_t length = measured.length;
    {
        const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
        if (!ctx || EVP_CipherInit_ex(ctx.get(), DesEde3Cbc(), nullptr, key.bytes, kSymIv, 0) != 1)
            return op.Fail(kDecrypt.failure, kDecrypt.initFailed);
    }
    if (!out.Open(Base64Writer::TextLength(plainLength))) return op.Fail(status::tooLarge, kDecrypt.tooLarge);

    const unsigned threads = CipherThreadsFor(length);
    const std::size_t slab = std::min<std::size_t>(length, threads * std::size_t{512 * 1024});
    std::vector<unsigned char> textRoom(Base64TextReader::kPieceLength);
    Base64TextReader reader(text, textRoom.data());
    // Decoded ciphertext not yet deciphered, cipher[0..held): less than a slab before each piece,
    // so a slab and a piece's bytes always fit.
    std::vector<unsigned char> cipher(slab + Base64TextReader::kMaxPieceBytes);
    std::size_t held = 0;
    unsigned char iv[8];
    std::memcpy(iv, kSymIv, sizeof iv);
    SourcePiece plain(slab);
    Base64Writer writer(out);
    CipherTextShape deciphered;  // the ciphertext deciphered so far
    for (bool ended = false; !ended;) {
        std::size_t written = 0;
        const Base64PieceDecoder::Result read = reader.Next(cipher.data() + held, &written);
        if (read == Base64PieceDecoder::Result::invalid || written > length - deciphered.length - held)
            return op.Fail(kDecrypt.failure, kDecrypt.updateFailed);
        ended = read == Base64PieceDecoder::Result::ended;
        held += written;
        // Whole slabs while they are there, and the rest once the text is done.
        std::size_t start = 0;
        while (held - start >= slab || (ended && held > start)) {
            const std::size_t n = std::min(slab, held - start);
            if (n % 8 != 0 || !DecipherCbcBlocks(key.bytes, iv, cipher.data() + start, n, plain.bytes(), threads))
                return op.Fail(kDecrypt.failure, kDecrypt.updateFailed);
            std::memcpy(iv, cipher.data() + start + n - 8, sizeof iv);
            // The last slab ends with the padding, which is not plaintext.
            writer.write(plain.bytes(), std::min(n, plainLength - std::min(plainLength, deciphered.length)));
            Follow(deciphered, cipher.data() + start, n);
            start += n;
        }
        if (held > start) std::memmove(cipher.data(), cipher.data() + start, held - start);
        held -= start;
    }
    if (!SameShape(deciphered, measured)) return op.Fail(kDecrypt.failure, kDecrypt.updateFailed);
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

int SymEncrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength, const ByteSource& data,
               TextSink& out) {
    if (int rc = MustBeReady(op, cryptoReady)) return rc;
    if (data.size() == 0) return op.Fail(status::missingInput, msg::noEncryptData);
    // Refused before the cipher runs: its text could never be handed over.
    if (!OutputTextFitsJava(data.size(), kEncrypt.encrypt)) return op.Fail(status::tooLarge, msg::encryptDataTooLarge);
    if (data.size() > INT32_MAX - 8) return op.Fail(status::symEncryptFailed, msg::encryptUpdate);
    // PKCS#5 padding adds one to eight bytes: a whole block more than the whole blocks.
    return CipherPass(op, kEncrypt, CipherKey(key, keyLength), data, (data.size() / 8 + 1) * 8, out);
}

int SymEncrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength,
               const unsigned char* data, std::int64_t length, TextSink& out) {
    const MemoryByteSource source(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    return SymEncrypt(op, cryptoReady, key, keyLength, source, out);
}

int SymDecrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength, const ByteSource& text,
               TextSink& out) {
    if (int rc = MustBeReady(op, cryptoReady)) return rc;
    if (!text.present()) return op.Fail(status::missingInput, msg::noDecryptData);
    // A first pass checks the whole text and finds the ciphertext's length and last block before
    // anything is written; the second deciphers.
    CipherTextShape shape;
    if (!MeasureCipherText(text, shape)) return op.Fail(status::missingInput, msg::decryptInputBase64);
    const std::size_t cipherLength = shape.length;
    if (!OutputTextFitsJava(cipherLength, kDecrypt.encrypt)) return op.Fail(status::tooLarge, msg::decryptDataTooLarge);
    if (cipherLength > INT32_MAX - 8) return op.Fail(status::symDecryptFailed, msg::decryptUpdate);
    const CipherKey cipherKey(key, keyLength);
    bool padded = false;
    const std::size_t plainLength = PlaintextLength(cipherKey, shape, padded);
    if (!padded) return op.Fail(status::symDecryptFailed, msg::decryptFinal);
    return DecipherPass(op, cipherKey, text, shape, plainLength, out);
}

int SymDecrypt(Operation& op, bool cryptoReady, const unsigned char* key, std::size_t keyLength, TextArgument text,
               TextSink& out) {
    const MemoryByteSource source(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return SymDecrypt(op, cryptoReady, key, keyLength, source, out);
}

}  // namespace vexo
