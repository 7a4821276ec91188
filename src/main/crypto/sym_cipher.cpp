#include "main/crypto/sym_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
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
constexpr Direction kEncrypt = {1, status::symEncryptFailed, msg::encryptInit, msg::encryptUpdate,
                                msg::encryptFinal};
constexpr Direction kDecrypt = {0, status::symDecryptFailed, msg::decryptInit, msg::decryptUpdate,
                                msg::decryptFinal};

// Runs the cipher over in[0..length) (length below INT32_MAX - 8) and sets result to the base64
// of its output. The output is wiped before it is released: in decryption it is the plaintext.
int CipherPass(Operation& op, const Direction& direction, const CipherKey& key, const unsigned char* in,
               std::size_t length, std::string& result) {
    const CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> out((length / 8 + 1) * 8);
    int written = 0;
    int last = 0;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key.bytes, kSymIv, direction.encrypt) != 1)
        return op.Fail(direction.failure, direction.initFailed);
    int status = status::ok;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in, static_cast<int>(length)) != 1) {
        status = op.Fail(direction.failure, direction.updateFailed);
    } else if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        status = op.Fail(direction.failure, direction.finalFailed);
    } else {
        std::string text;
        if (EncodeBase64Text(out.data(), static_cast<std::size_t>(written + last), text)) {
            result = std::move(text);
        } else {
            status = op.Fail(direction.failure, direction.finalFailed);
        }
    }
    OPENSSL_cleanse(out.data(), out.size());
    return status;
}

int MustBeReady(Operation& op) {
    return State().cryptoReady ? status::ok : op.Fail(status::notReady, msg::noInitCrypto);
}

}  // namespace

int SymEncrypt(const unsigned char* key, std::size_t keyLength, const unsigned char* data, std::int64_t length,
               std::string& result) {
    Operation op;
    if (int rc = MustBeReady(op)) return rc;
    if (!data || length <= 0) return op.Fail(status::missingInput, msg::noEncryptData);
    if (length > INT32_MAX - 8) return op.Fail(status::symEncryptFailed, msg::encryptUpdate);
    return CipherPass(op, kEncrypt, CipherKey(key, keyLength), data, static_cast<std::size_t>(length), result);
}

int SymDecrypt(const unsigned char* key, std::size_t keyLength, const char* text, std::string& result) {
    Operation op;
    if (int rc = MustBeReady(op)) return rc;
    if (!text) return op.Fail(status::missingInput, msg::noDecryptData);
    std::vector<unsigned char> cipherText;
    if (!DecodeBase64Text(text, std::strlen(text), cipherText))
        return op.Fail(status::missingInput, msg::decryptInputBase64);
    return CipherPass(op, kDecrypt, CipherKey(key, keyLength), cipherText.data(), cipherText.size(), result);
}

}  // namespace vexo
