/*
 * Checks Operation by itself: a failing call stores its text in the operation and hands the status
 * back as its return value, for the caller to pass on. The OpenSSL tests check that the earliest
 * queued error becomes that text.
 */
#include "state/operation.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "state/status_codes.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

class OperationTest : public ::testing::Test {
protected:
    // OpenSSL's error queue belongs to the thread, not to the Operation, so it is emptied between
    // tests.
    void SetUp() override { ERR_clear_error(); }
};

TEST_F(OperationTest, AFailureKeepsItsMessageAndReturnsItsStatus) {
    Operation op;
    EXPECT_TRUE(op.message().empty());
    EXPECT_EQ(status::missingInput, op.Fail(status::missingInput, msg::noHashDataSize));
    EXPECT_EQ("no hash data Size!!", op.message().view());

    // A failure passed over leaves the operation as if it had just begun.
    op.ForgetFailure();
    EXPECT_TRUE(op.message().empty());
}

TEST_F(OperationTest, ALongMessageIsCutToItsCapacity) {
    const std::string longText(3000, 'm');
    Operation op;
    op.Fail(1, longText.c_str());
    EXPECT_EQ(3000u, op.message().length());

    const std::string tooLong(5000, 'n');
    // The second Fail replaces the first text instead of adding to it, and of 5000 characters 4095
    // remain.
    op.Fail(1, tooLong.c_str());
    EXPECT_EQ(4095u, op.message().length());
}

TEST_F(OperationTest, CryptoErrorBecomesMessageButNotStatus) {
    // Raised before the Operation exists, so its constructor has to clear it; otherwise the peek
    // below would return this older error.
    ERR_raise(ERR_LIB_EVP, EVP_R_BAD_DECRYPT);  // left over from an earlier call
    Operation op;
    // A real crypto-library failure: finishing a decryption of one byte.
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    unsigned char key[24] = {}, iv[8] = {}, out[32];
    int n = 0;
    ASSERT_EQ(1, EVP_DecryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key, iv));
    ASSERT_EQ(1, EVP_DecryptUpdate(ctx.get(), out, &n, key, 1));
    // One byte of an 8-byte block cannot be finished, so this fails and queues the error whose
    // code is compared with the text.
    ASSERT_EQ(0, EVP_DecryptFinal_ex(ctx.get(), out, &n));
    const unsigned long code = ERR_peek_error();
    ASSERT_NE(0u, code);

    // The returned status is the one passed in; OpenSSL's code appears only in the message, as
    // eight hexadecimal digits after "error:".
    EXPECT_EQ(status::symDecryptFailed, op.FailWithCryptoError(status::symDecryptFailed));
    const std::string text(op.message().view());
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "%08lX", code);
    EXPECT_EQ(0u, text.find(std::string("error:") + codeText + ":")) << text;
    EXPECT_NE(std::string::npos, text.find(":Provider routines:ossl_cipher_generic_block_final:")) << text;
    EXPECT_NE(std::string::npos, text.find("wrong final block length")) << text;
}

TEST_F(OperationTest, UnregisteredErrorUsesPlaceholders) {
    ERR_raise(77, 123);
    OperationMessage message;
    TakeEarliestCryptoError(message);
    const std::string text(message.view());
    EXPECT_NE(std::string::npos, text.find("lib(77)")) << text;
    EXPECT_NE(std::string::npos, text.find("reason(123)")) << text;
    EXPECT_EQ(0u, ERR_peek_error());  // taken off the queue
}

}  // namespace
}  // namespace vexo
