#include "main/token/soft_token.hpp"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::AsOperation;

namespace fs = std::filesystem;

class SoftTokenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TempFolder>();
        dir_ = folder_->path();
        const std::string command =
            std::string(VEXO_TEST_SOURCE_DIR) + "/fixtures/make_soft_tokens.sh " + dir_.string();
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override { State() = LibraryState{}; }

    static std::string Path(const char* name) { return (dir_ / name).string(); }
    static std::unique_ptr<test::TempFolder> folder_;
    static fs::path dir_;
};
std::unique_ptr<test::TempFolder> SoftTokenTest::folder_;
fs::path SoftTokenTest::dir_;

TEST_F(SoftTokenTest, CurrentAndClassicFilesLogIn) {
    const struct {
        const char* file;
        const char* password;
    } cases[] = {{"modern.p12", "modern-pass"}, {"legacy.p12", "legacy-pass"}, {"des.p12", "des-pass"}};
    const std::vector<unsigned char> der = test::ReadFile(Path("signer.der"));
    for (const auto& c : cases) {
        { Operation op; SoftTokenReset(op); }
        ASSERT_EQ(0, AsOperation(SoftTokenLogin, Path(c.file).c_str(), c.password)) << c.file << ": " << State().opMessage.c_str();
        EXPECT_TRUE(State().opMessage.empty());
        EXPECT_NE(nullptr, State().softTokenKey);

        // The certificate comes back as base64 of exactly the file's DER encoding.
        std::string text;
        ASSERT_EQ(0, AsOperation(SoftTokenCertB64, text));
        std::vector<unsigned char> back;
        ASSERT_TRUE(DecodeBase64Text(text.data(), text.size(), back));
        EXPECT_EQ(der, back) << c.file;
    }
}

TEST_F(SoftTokenTest, FailingLoginStillInitialisesTheCryptoLibrary) {
    EXPECT_FALSE(State().cryptoReady);
    EXPECT_EQ(status::pkcs12FileError, AsOperation(SoftTokenLogin, Path("missing.p12").c_str(), "x"));
    EXPECT_TRUE(State().cryptoReady);
}

TEST_F(SoftTokenTest, FailuresBeforeParsingKeepAnEarlierLogin) {
    ASSERT_EQ(0, AsOperation(SoftTokenLogin, Path("modern.p12").c_str(), "modern-pass"));
    const struct {
        const char* path;
        const char* password;
        int status;
        const char* message;
    } cases[] = {
        {nullptr, "modern-pass", status::pkcs12FileError, "PKCS12 File Error!"},
        {"modern.p12", nullptr, status::pkcs12NoPassword, "PKCS12 PWD is NULL Error!"},
        {"missing.p12", "modern-pass", status::pkcs12FileError, "PKCS12 File Path Error!"},
        {"", "modern-pass", status::pkcs12FileError, "PKCS12 File Path Error!"},
        {"signer.der", "modern-pass", status::pkcs12ParseError, "PKCS12 Parse Error!"},
    };
    for (const auto& c : cases) {
        const std::string path = c.path ? (*c.path ? Path(c.path) : "") : "";
        EXPECT_EQ(c.status, AsOperation(SoftTokenLogin, c.path ? path.c_str() : nullptr, c.password)) << c.message;
        EXPECT_EQ(c.status, State().opStatus);
        EXPECT_EQ(c.message, State().opMessage.view());
        EXPECT_NE(nullptr, State().softTokenCert) << c.message;
    }
}

TEST_F(SoftTokenTest, WrongPasswordEmptiesAnEarlierLogin) {
    ASSERT_EQ(0, AsOperation(SoftTokenLogin, Path("modern.p12").c_str(), "modern-pass"));
    for (const char* file : {"modern.p12", "legacy.p12"}) {
        EXPECT_EQ(status::pkcs12WrongPassword, AsOperation(SoftTokenLogin, Path(file).c_str(), "wrong"));
        EXPECT_EQ("PKCS12 PINCode Error!", State().opMessage.view());
        EXPECT_EQ(nullptr, State().softTokenKey);
        EXPECT_EQ(nullptr, State().softTokenCert);
    }
    EXPECT_EQ(status::pkcs12WrongPassword, AsOperation(SoftTokenLogin, Path("modern.p12").c_str(), ""));
}

TEST_F(SoftTokenTest, ContainerWithoutCertificate) {
    ASSERT_EQ(0, AsOperation(SoftTokenLogin, Path("nocert.p12").c_str(), "modern-pass"));
    EXPECT_NE(nullptr, State().softTokenKey);
    std::string text = "kept";
    EXPECT_EQ(status::pkcs12NoCert, AsOperation(SoftTokenCertB64, text));
    EXPECT_EQ("No PKCS12 Cert!", State().opMessage.view());
    EXPECT_EQ("kept", text);
}

TEST_F(SoftTokenTest, CertificateLargerThan4096BytesIsEncodedWhole) {
    ASSERT_EQ(0, AsOperation(SoftTokenLogin, Path("big.p12").c_str(), "big-pass"));
    std::string text;
    ASSERT_EQ(0, AsOperation(SoftTokenCertB64, text));
    std::vector<unsigned char> der;
    ASSERT_TRUE(DecodeBase64Text(text.data(), text.size(), der));
    EXPECT_GT(der.size(), 4096u);
    const unsigned char* p = der.data();
    const Owned<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(nullptr, cert);
    EXPECT_EQ(0, X509_cmp(cert.get(), State().softTokenCert.get()));
}

TEST_F(SoftTokenTest, ResetForgetsKeyAndCertificate) {
    ASSERT_EQ(0, AsOperation(SoftTokenLogin, Path("modern.p12").c_str(), "modern-pass"));
    SetOpMessage("stale");
    { Operation op; SoftTokenReset(op); }
    EXPECT_TRUE(State().opMessage.empty());
    EXPECT_EQ(nullptr, State().softTokenKey);
    std::string text;
    EXPECT_EQ(status::pkcs12NoCert, AsOperation(SoftTokenCertB64, text));
    EXPECT_TRUE(State().cryptoReady);
}

}  // namespace
}  // namespace vexo
