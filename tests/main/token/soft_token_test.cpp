/*
 * Tests the software token's life from login with a PKCS#12 file, through reading its certificate
 * as base64, to logout. The files are made once for the suite by a script, while each test gets
 * its own Library holding the token state and the crypto flag. Most tests log in first and then
 * check what a second step does to that state: failures before the container is parsed keep the
 * key and certificate, a wrong password empties them. Statuses and messages are compared exactly.
 */
#include "main/token/soft_token.hpp"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "main/token/login.hpp"
#include "state/library.hpp"
#include "state/status_codes.hpp"
#include "support/file_faults.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"
#include "util/base64.hpp"

namespace vexo {
namespace {

using test::RunStep;
using test::StepReport;

namespace fs = std::filesystem;

class SoftTokenTest : public ::testing::Test {
protected:
    // Runs once before the first test, because the script's files are only read by the tests. A
    // script that exits with a non-zero code fails the suite here.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TempFolder>();
        dir_ = folder_->path();
        const std::string command =
            std::string(VEXO_TEST_SOURCE_DIR) + "/fixtures/make_soft_tokens.sh " + dir_.string();
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::string Path(const char* name) { return (dir_ / name).string(); }

    // A reference into library_, so logins made through the helpers and the Logout call in the
    // last test work on the same state.
    SoftTokenState& softToken() { return library_.token.softToken; }
    StepReport LogIn(const char* path, const char* password) {
        return RunStep(
            [&](Operation& op) { return SoftTokenLogin(op, library_.cryptoReady, path, password, softToken()); });
    }
    StepReport CertText(std::string& text) {
        return RunStep([&](Operation& op) { return SoftTokenCertB64(op, softToken(), text); });
    }

    Library library_;
    static std::unique_ptr<test::TempFolder> folder_;
    static fs::path dir_;
};
// Static data members declared in the class need these definitions to link; both stay empty until
// SetUpTestSuite fills them.
std::unique_ptr<test::TempFolder> SoftTokenTest::folder_;
fs::path SoftTokenTest::dir_;

TEST_F(SoftTokenTest, CurrentAndClassicFilesLogIn) {
    const struct {
        const char* file;
        const char* password;
    } cases[] = {{"modern.p12", "modern-pass"}, {"legacy.p12", "legacy-pass"}, {"des.p12", "des-pass"}};
    // One certificate serves for all three files, so a single DER file is the expected answer in
    // each round.
    const std::vector<unsigned char> der = test::ReadFile(Path("signer.der"));
    for (const auto& c : cases) {
        // Without the reset, the key and certificate of the previous file could satisfy the checks
        // for this one.
        SoftTokenReset(softToken());
        const StepReport login = LogIn(Path(c.file).c_str(), c.password);
        ASSERT_EQ(0, login.status) << c.file << ": " << login.message;
        EXPECT_TRUE(login.message.empty());
        EXPECT_NE(nullptr, softToken().softTokenKey);

        // The certificate comes back as base64 of exactly the file's DER encoding.
        std::string text;
        ASSERT_EQ(0, CertText(text).status);
        std::vector<unsigned char> back;
        ASSERT_TRUE(DecodeBase64Text(text.data(), text.size(), back));
        EXPECT_EQ(der, back) << c.file;
    }
}

TEST_F(SoftTokenTest, FailingLoginStillInitialisesTheCryptoLibrary) {
    EXPECT_FALSE(library_.cryptoReady);
    // The file does not exist, so the flag must be set even when there is nothing to parse.
    EXPECT_EQ(status::pkcs12FileError, LogIn(Path("missing.p12").c_str(), "x").status);
    EXPECT_TRUE(library_.cryptoReady);
}

TEST_F(SoftTokenTest, FailuresBeforeParsingKeepAnEarlierLogin) {
    // The login that every row below must leave in place. It is not repeated between rows, so a
    // row that dropped the certificate would also fail the rows after it.
    ASSERT_EQ(0, LogIn(Path("modern.p12").c_str(), "modern-pass").status);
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
        // A null path gets a placeholder here and is passed as null below. An empty path stays
        // empty, since joining it to the folder would name the folder instead.
        const std::string path = c.path ? (*c.path ? Path(c.path) : "") : "";
        // Published as jniLogin publishes the software token's login.
        const int result = test::AsNative(library_.report, Publish::statusAndMessage, [&](Operation& op) {
            return SoftTokenLogin(op, library_.cryptoReady, c.path ? path.c_str() : nullptr, c.password, softToken());
        });
        EXPECT_EQ(c.status, result) << c.message;
        EXPECT_EQ(c.status, library_.report.opStatus);
        EXPECT_EQ(c.message, library_.report.opMessage.view());
        EXPECT_NE(nullptr, softToken().softTokenCert) << c.message;
    }
}

TEST_F(SoftTokenTest, AFileThatCannotBeReadWholeIsNoFileUnderFileFaults) {
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    const std::vector<unsigned char> p12 = test::ReadFile(Path("modern.p12"));
    const test::TempFolder folder;
    for (const char* fault : {"read-fails", "shrinks"}) {
        // The file name carries the fault and the size at which it strikes. Half the length puts
        // it in the middle of the data, so some bytes are read before the trouble starts.
        const std::string path = folder.file(test::FaultyFileName(fault, p12.size() / 2));
        test::WriteFile(path, p12);
        const StepReport refused = LogIn(path.c_str(), "modern-pass");
        EXPECT_EQ(status::pkcs12FileError, refused.status) << path;
        EXPECT_EQ("PKCS12 File Path Error!", refused.message) << path;
    }
    // The same bytes in a file that reads whole log in.
    const std::string whole = folder.file(test::FaultyFileName("read-fails", p12.size() + 1));
    test::WriteFile(whole, p12);
    EXPECT_EQ(status::ok, LogIn(whole.c_str(), "modern-pass").status);
}

TEST_F(SoftTokenTest, AFifoOrDeviceIsNoFile) {
    const test::TempFolder folder;
    const std::string fifo = folder.file("fifo.p12");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // None of these is a regular file. Opening a FIFO for reading normally blocks until a writer
    // appears, and /dev/zero never reaches an end, so a login that simply read them would hang or
    // grow without limit instead of returning.
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder.path()}) {
        const StepReport refused = LogIn(path.c_str(), "modern-pass");
        EXPECT_EQ(status::pkcs12FileError, refused.status) << path;
        EXPECT_EQ("PKCS12 File Path Error!", refused.message) << path;
    }
}

TEST_F(SoftTokenTest, WrongPasswordEmptiesAnEarlierLogin) {
    ASSERT_EQ(0, LogIn(Path("modern.p12").c_str(), "modern-pass").status);
    // The first round empties the login made above; the second starts from an empty state and must
    // leave it empty.
    for (const char* file : {"modern.p12", "legacy.p12"}) {
        const StepReport login = LogIn(Path(file).c_str(), "wrong");
        EXPECT_EQ(status::pkcs12WrongPassword, login.status);
        EXPECT_EQ("PKCS12 PINCode Error!", login.message);
        EXPECT_EQ(nullptr, softToken().softTokenKey);
        EXPECT_EQ(nullptr, softToken().softTokenCert);
    }
    // An empty password counts as a wrong one, unlike a null password, which has its own status.
    EXPECT_EQ(status::pkcs12WrongPassword, LogIn(Path("modern.p12").c_str(), "").status);
}

TEST_F(SoftTokenTest, ContainerWithoutCertificate) {
    // A key alone is enough for the login to succeed; the missing certificate is reported only
    // when it is asked for.
    ASSERT_EQ(0, LogIn(Path("nocert.p12").c_str(), "modern-pass").status);
    EXPECT_NE(nullptr, softToken().softTokenKey);
    // Preset so that the last check can tell an untouched output from one that was cleared on
    // failure.
    std::string text = "kept";
    const StepReport encoded = CertText(text);
    EXPECT_EQ(status::pkcs12NoCert, encoded.status);
    EXPECT_EQ("No PKCS12 Cert!", encoded.message);
    EXPECT_EQ("kept", text);
}

TEST_F(SoftTokenTest, CertificateLargerThan4096BytesIsEncodedWhole) {
    ASSERT_EQ(0, LogIn(Path("big.p12").c_str(), "big-pass").status);
    std::string text;
    ASSERT_EQ(0, CertText(text).status);
    std::vector<unsigned char> der;
    ASSERT_TRUE(DecodeBase64Text(text.data(), text.size(), der));
    // Guards the fixture: with a smaller certificate the test would pass without covering the
    // large case.
    EXPECT_GT(der.size(), 4096u);
    // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a copy.
    const unsigned char* p = der.data();
    const Owned<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(nullptr, cert);
    EXPECT_EQ(0, X509_cmp(cert.get(), softToken().softTokenCert.get()));
}

TEST_F(SoftTokenTest, ResetForgetsKeyAndCertificate) {
    // Set by hand because the login helper calls SoftTokenLogin directly and hands it no settings,
    // while Logout receives the whole token.
    library_.token.settings.tokenType = TokenType::software;
    ASSERT_EQ(0, LogIn(Path("modern.p12").c_str(), "modern-pass").status);
    // Old texts in both message fields, so that finding them empty afterwards proves the logout
    // cleared them.
    library_.report.opMessage.assign("stale");
    library_.report.message.assign("stale");
    // The reset as jniLogout runs it for the software token: a success that leaves no message.
    EXPECT_EQ(0, test::AsNative(library_.report, Publish::statusAndMessage,
                                [&](Operation& op) { return Logout(op, library_.token); }));
    EXPECT_TRUE(library_.report.opMessage.empty());
    EXPECT_TRUE(library_.report.message.empty());
    EXPECT_EQ(nullptr, softToken().softTokenKey);
    std::string text;
    EXPECT_EQ(status::pkcs12NoCert, CertText(text).status);
    // Logging out forgets the login but not that the crypto library was initialised.
    EXPECT_TRUE(library_.cryptoReady);
}

}  // namespace
}  // namespace vexo
