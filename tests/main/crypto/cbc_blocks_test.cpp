#include "main/crypto/cbc_blocks.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

namespace vexo {
namespace {

const unsigned char kKey[] = "0123456789abcdefghijklmn";
const unsigned char kIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The ciphertext of length bytes, made by the crypto library in one call.
std::vector<unsigned char> Encipher(std::size_t length) {
    std::vector<unsigned char> plain(length), cipher(length);
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>(i * 31 + i / 977);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx, EVP_des_ede3_cbc(), nullptr, kKey, kIv));
    EXPECT_EQ(1, EVP_CIPHER_CTX_set_padding(ctx, 0));
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx, cipher.data(), &written, plain.data(), static_cast<int>(length)));
    EVP_CIPHER_CTX_free(ctx);
    return cipher;
}

// Every thread count gives the plaintext, however the blocks fall on the ranges: the output of the
// one-thread path at each size around the parts' boundaries, split evenly or not.
TEST(CbcBlocks, AnyThreadCountGivesThePlaintextOfOneThread) {
    const std::size_t part = 64 * 1024;
    for (const std::size_t length :
         {std::size_t{8}, std::size_t{16}, std::size_t{24}, part - 8, part, part + 8, 2 * part - 8, 2 * part,
          2 * part + 8, 3 * part + 24, 8 * part + 8, 19 * part + 56}) {
        const std::vector<unsigned char> cipher = Encipher(length);
        std::vector<unsigned char> one(length);
        ASSERT_TRUE(DecipherCbcBlocks(kKey, kIv, cipher.data(), length, one.data(), 1));
        for (const unsigned threads : {2u, 3u, 5u, 7u, kMaxCipherThreads}) {
            std::vector<unsigned char> many(length, 0xee);
            ASSERT_TRUE(DecipherCbcBlocks(kKey, kIv, cipher.data(), length, many.data(), threads));
            EXPECT_EQ(one, many) << length << " bytes on " << threads << " threads";
        }
        // And the one-thread path gives back what was enciphered.
        std::vector<unsigned char> plain(length);
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>(i * 31 + i / 977);
        EXPECT_EQ(plain, one) << length;
    }
}

TEST(CbcBlocks, ThreadsAreBoundedAndSmallInputsStayOnOne) {
    const std::size_t part = 64 * 1024;
    EXPECT_EQ(1u, CipherThreadsFor(0));
    EXPECT_EQ(1u, CipherThreadsFor(2 * part - 8));
    for (const std::size_t length : {2 * part, 100 * part, std::size_t{1} << 31})
        EXPECT_LE(CipherThreadsFor(length), kMaxCipherThreads) << length;
}

}  // namespace
}  // namespace vexo
