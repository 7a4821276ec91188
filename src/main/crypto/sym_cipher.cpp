#include "main/crypto/sym_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "state/library_state.hpp"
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

int MustBeReady() {
    return State().cryptoReady ? status::ok : FailOperation(status::notReady, msg::noInitCrypto);
}

}  // namespace

int SymEncrypt(const unsigned char* key, std::size_t keyLength, const unsigned char* data,
               std::int64_t length, std::string& result) {
    BeginOperation();
    if (int rc = MustBeReady()) return rc;
    if (!data || length <= 0) return FailOperation(status::missingInput, msg::noEncryptData);
    if (length > INT32_MAX - 8) return FailOperation(status::symEncryptFailed, msg::encryptUpdate);

    const CipherKey cipherKey(key, keyLength);
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> out(static_cast<std::size_t>((length / 8 + 1) * 8));
    int written = 0;
    int last = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, cipherKey.bytes, kSymIv) != 1)
        return FailOperation(status::symEncryptFailed, msg::encryptInit);
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, data, static_cast<int>(length)) != 1)
        return FailOperation(status::symEncryptFailed, msg::encryptUpdate);
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        return FailOperation(status::symEncryptFailed, msg::encryptFinal);

    std::string text;
    if (!EncodeBase64Text(out.data(), static_cast<std::size_t>(written + last), text))
        return FailOperation(status::symEncryptFailed, msg::encryptFinal);
    result = std::move(text);
    return State().opStatus;
}

int SymDecrypt(const unsigned char* key, std::size_t keyLength, const char* text,
               std::string& result) {
    BeginOperation();
    if (int rc = MustBeReady()) return rc;
    if (!text) return FailOperation(status::missingInput, msg::noDecryptData);

    std::vector<unsigned char> cipherText;
    if (!DecodeBase64Text(text, std::strlen(text), cipherText))
        return FailOperation(status::missingInput, msg::decryptInputBase64);

    const CipherKey cipherKey(key, keyLength);
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    const std::size_t n = cipherText.size();
    std::vector<unsigned char> plain((n / 8 + 1) * 8);
    int written = 0;
    int last = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, cipherKey.bytes, kSymIv) != 1)
        return FailOperation(status::symDecryptFailed, msg::decryptInit);
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, cipherText.data(), static_cast<int>(n)) != 1)
        return FailOperation(status::symDecryptFailed, msg::decryptUpdate);
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1)
        return FailOperation(status::symDecryptFailed, msg::decryptFinal);

    std::string plainText;
    const std::size_t plainLength = static_cast<std::size_t>(written + last);
    const bool encoded = EncodeBase64Text(plain.data(), plainLength, plainText);
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!encoded) return FailOperation(status::symDecryptFailed, msg::decryptFinal);
    result = std::move(plainText);
    return State().opStatus;
}

}  // namespace vexo
