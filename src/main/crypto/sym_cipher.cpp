#include "main/crypto/sym_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "state/operation.hpp"
#include "state/result_storage.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/base64_writer.hpp"
#include "util/openssl_holders.hpp"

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
};
constexpr Direction kEncrypt = {1, status::symEncryptFailed, msg::encryptInit, msg::encryptUpdate, msg::encryptFinal};
constexpr Direction kDecrypt = {0, status::symDecryptFailed, msg::decryptInit, msg::decryptUpdate, msg::decryptFinal};

// Runs the cipher over the source (whose output text fits one Java array) and sets result to the
// base64 of its output. The input is taken in pieces whose output is turned into text at once, so
// neither the whole input nor the whole output is held at one time; what is held of them is wiped:
// the input in encryption, the output in decryption, is the plaintext.
int CipherPass(Operation& op, ResultStorage& storage, const Direction& direction, const CipherKey& key,
               const ByteSource& source, std::string& result) {
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key.bytes, kSymIv, direction.encrypt) != 1)
        return op.Fail(direction.failure, direction.initFailed);

    constexpr std::size_t kPiece = 48 * 1024;  // whole cipher blocks and whole groups of text
    const std::size_t length = source.size();
    SourcePiece in(kPiece);
    std::vector<unsigned char> out(kPiece + 8);
    std::string text = storage.TakeSpare();
    text.reserve(Base64Writer::TextLength((length / 8 + 1) * 8));
    Base64Writer writer(text);
    int status = status::ok;
    for (std::size_t at = 0; at < length && status == status::ok; at += kPiece) {
        const std::size_t n = length - at < kPiece ? length - at : kPiece;
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.Fill(source, at, n), static_cast<int>(n)) != 1) {
            status = op.Fail(direction.failure, direction.updateFailed);
        } else {
            writer.write(out.data(), static_cast<std::size_t>(written));
        }
    }
    int last = 0;
    if (status == status::ok && EVP_CipherFinal_ex(ctx.get(), out.data(), &last) != 1)
        status = op.Fail(direction.failure, direction.finalFailed);
    if (status == status::ok) writer.write(out.data(), static_cast<std::size_t>(last));
    OPENSSL_cleanse(out.data(), out.size());
    if (status != status::ok) {
        OPENSSL_cleanse(text.data(), text.size());
        return status;
    }
    writer.finish();
    result = std::move(text);
    return status;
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
               const ByteSource& data, std::string& result) {
    if (int rc = MustBeReady(op, context.cryptoReady)) return rc;
    if (data.size() == 0) return op.Fail(status::missingInput, msg::noEncryptData);
    // Refused before the cipher runs: its text could never be handed over.
    if (!OutputTextFitsJava(data.size(), kEncrypt.encrypt)) return op.Fail(status::tooLarge, msg::encryptDataTooLarge);
    return CipherPass(op, context.storage, kEncrypt, CipherKey(key, keyLength), data, result);
}

int SymEncrypt(Operation& op, CipherContext context, const unsigned char* key, std::size_t keyLength,
               const unsigned char* data, std::int64_t length, std::string& result) {
    const MemoryByteSource source(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    return SymEncrypt(op, context, key, keyLength, source, result);
}

int SymDecrypt(Operation& op, CipherContext context, const unsigned char* key, std::size_t keyLength, TextArgument text,
               std::string& result, const std::function<void()>& textDecoded) {
    if (int rc = MustBeReady(op, context.cryptoReady)) return rc;
    if (!text.present()) return op.Fail(status::missingInput, msg::noDecryptData);
    // The ciphertext goes into the kept working buffer.
    unsigned char* cipherText = context.storage.workBuffer().Reserve(Base64DecodedBound(text.size()));
    std::size_t cipherLength = 0;
    if (!DecodeBase64Into(cipherText, &cipherLength, text.data(), text.size()))
        return op.Fail(status::missingInput, msg::decryptInputBase64);
    if (textDecoded) textDecoded();
    if (!OutputTextFitsJava(cipherLength, kDecrypt.encrypt)) return op.Fail(status::tooLarge, msg::decryptDataTooLarge);
    return CipherPass(op, context.storage, kDecrypt, CipherKey(key, keyLength),
                      MemoryByteSource(cipherText, cipherLength), result);
}

}  // namespace vexo
