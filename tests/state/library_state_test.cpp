/*
 * Checks how a result travels through the shared State(): an Operation leaves its status and
 * message in opStatus and opMessage, and PublishResult carries them on to status and message,
 * which Java reads. Other tests cover the cutting of long messages and the text made of OpenSSL
 * errors.
 */
#include "state/library_state.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>

#include "state/operation.hpp"
#include "state/publish.hpp"
#include "state/status_codes.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

class LibraryStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state and the error queue outlive a test, so what one test leaves behind would show
        // up in the next.
        State() = LibraryState{};
        ERR_clear_error();
    }
};

TEST_F(LibraryStateTest, StartsEmpty) {
    const LibraryState& s = State();
    EXPECT_EQ(TokenType::hardware, s.tokenType);
    EXPECT_EQ(CardType::none, s.cardType);
    EXPECT_EQ(0, s.status);
    EXPECT_TRUE(s.message.empty());
    EXPECT_TRUE(s.driverList.empty());
    EXPECT_FALSE(s.cryptoReady);
    EXPECT_EQ(nullptr, s.sdaFields);
}

TEST_F(LibraryStateTest, OperationFailureReachesJavaThroughPublish) {
    {
        Operation op;
        EXPECT_EQ(status::missingInput, op.Fail(status::missingInput, msg::noHashDataSize));
    }
    EXPECT_EQ(status::missingInput, State().opStatus);
    // Java sees nothing until the native publishes the result.
    EXPECT_TRUE(State().message.empty());
    PublishResult(Publish::statusAndMessage, State().opStatus);
    EXPECT_EQ(status::missingInput, State().status);
    EXPECT_EQ("no hash data Size!!", State().message.view());

    // A following success empties the message Java reads.
    { Operation op; }
    // An Operation that ends without a failure leaves status 0 and an empty message, and these
    // replace the earlier failure.
    PublishResult(Publish::statusAndMessage, State().opStatus);
    EXPECT_EQ(0, State().status);
    EXPECT_TRUE(State().message.empty());
}

TEST_F(LibraryStateTest, LongOperationMessageIsCutToTheJavaField) {
    const std::string longText(3000, 'm');
    // There are two limits. 3000 characters fit the operation's message and are cut to 1023 only
    // on publishing; 5000 are already cut to 4095 here.
    SetOpMessage(longText.c_str());
    EXPECT_EQ(3000u, State().opMessage.length());
    PublishResult(Publish::statusAndMessage, 1);
    EXPECT_EQ(1023u, State().message.length());

    const std::string tooLong(5000, 'n');
    SetOpMessage(tooLong.c_str());
    EXPECT_EQ(4095u, State().opMessage.length());
}

TEST_F(LibraryStateTest, CryptoErrorBecomesMessageButNotStatus) {
    // Reports use the earliest queued error, so starting the Operation has to drop this one, or it
    // would be reported in place of the real failure below.
    ERR_raise(ERR_LIB_EVP, EVP_R_BAD_DECRYPT);  // left over from an earlier call
    Operation op;
    // A real crypto-library failure: finishing a decryption of one byte.
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    unsigned char key[24] = {}, iv[8] = {}, out[32];
    int n = 0;
    ASSERT_EQ(1, EVP_DecryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key, iv));
    // The cipher works on blocks of 8 bytes, so the single byte is only buffered and the final
    // step finds an incomplete block. Its value does not matter, which is why key serves as input.
    ASSERT_EQ(1, EVP_DecryptUpdate(ctx.get(), out, &n, key, 1));
    ASSERT_EQ(0, EVP_DecryptFinal_ex(ctx.get(), out, &n));
    const unsigned long code = ERR_peek_error();
    ASSERT_NE(0u, code);

    EXPECT_EQ(status::symDecryptFailed, op.FailWithCryptoError(status::symDecryptFailed));
    EXPECT_EQ(status::symDecryptFailed, State().opStatus);
    const std::string text(State().opMessage.view());
    char codeText[16];
    snprintf(codeText, sizeof codeText, "%08lX", code);
    EXPECT_EQ(0u, text.find(std::string("error:") + codeText + ":")) << text;
    EXPECT_NE(std::string::npos, text.find(":Provider routines:ossl_cipher_generic_block_final:")) << text;
    EXPECT_NE(std::string::npos, text.find("wrong final block length")) << text;
}

TEST_F(LibraryStateTest, UnregisteredErrorUsesPlaceholders) {
    // No texts are registered for library 77, so the message falls back to the bare numbers.
    ERR_raise(77, 123);
    ReportCryptoError();
    const std::string text(State().opMessage.view());
    EXPECT_NE(std::string::npos, text.find("lib(77)")) << text;
    EXPECT_NE(std::string::npos, text.find("reason(123)")) << text;
}

}  // namespace
}  // namespace vexo
