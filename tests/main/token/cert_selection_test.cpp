#include "main/token/cert_selection.hpp"

#include <gtest/gtest.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/sign.hpp"
#include "main/token/driver_session.hpp"
#include "main/token/soft_token.hpp"
#include "main/token/token_login.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"
#include "support/p11_test_support.hpp"

namespace vexo {
namespace {

using test::TempFolder;

Owned<X509> CertWithKeyUsage(const char* usage) {
    Owned<X509> cert(X509_new());
    if (usage) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, usage);
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    return cert;
}

TEST(KeyUsage, SigningAndEncryptionCertificates) {
    const struct {
        const char* usage;
        bool sign;
        bool encrypt;
    } cases[] = {
        {"digitalSignature", true, false},
        {"digitalSignature,nonRepudiation", true, false},
        {"digitalSignature,nonRepudiation,keyEncipherment", true, false},
        {"digitalSignature,keyEncipherment", false, false},
        {"digitalSignature,keyEncipherment,dataEncipherment", false, true},
        {"keyEncipherment,dataEncipherment", false, true},
        {"keyEncipherment", false, false},
        {"dataEncipherment", false, false},
        {"nonRepudiation", false, false},
        {"keyCertSign,cRLSign", false, false},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        const Owned<X509> cert = CertWithKeyUsage(c.usage);
        const char* name = c.usage ? c.usage : "no extension";
        EXPECT_EQ(c.sign, IsSignCert(cert.get())) << name;
        EXPECT_EQ(c.encrypt, IsEncryptCert(cert.get())) << name;
    }
}

std::string FileCertText(const std::string& path) { return test::ToBase64(test::ReadFile(path)); }

// The certificates of tests/fixtures/make_selection_token.sh, on SoftHSM and for fault scenarios.
class Selection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC0", 1);
        tzset();
        InitCryptoLibrary();
        folder_ = new TempFolder;
        const std::string command = "SOFTHSM2_MODULE='" + test::kSoftHsmModule +
                                    "' '" VEXO_TEST_SOURCE_DIR "/fixtures/make_selection_token.sh' '" +
                                    folder_->path() + "' >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    static void TearDownTestSuite() { delete folder_; }
    void SetUp() override {
        State() = LibraryState{};
        State().cryptoReady = true;
        setenv("SOFTHSM2_CONF", folder_->file("softhsm2.conf").c_str(), 1);
    }
    void TearDown() override {
        State().selected.reset();
        UnloadDriver();
    }
    static std::string File(const std::string& name) { return folder_->file(name); }
    static std::string CertText(const std::string& name) { return FileCertText(File(name + "-cert.der")); }

    // Opens the module's token labelled label, logged in when a PIN is given.
    static void Open(const std::string& module, const char* label, const char* pin) {
        ASSERT_EQ(0, test::AsOperation(LoadDriver, module.c_str()));
        char labels[1024] = {};
        ASSERT_EQ(0, test::AsOperation(ListTokens, labels, static_cast<unsigned int>(sizeof labels)));
        ASSERT_EQ(0, test::AsOperation(SelectToken, label));
        if (pin) {
            ASSERT_EQ(0, test::AsOperation(TokenLogin, pin));
        }
    }

    // A fault scenario with the named certificates, each with its private key.
    static std::string ScenarioWith(std::initializer_list<const char*> names,
                                    const std::string& exponent = "hex:010001") {
        std::string text = "slot\ntoken label=Card pin=1234\n";
        int id = 1;
        for (const char* name : names) {
            const Owned<X509> cert = test::LoadCertificate(File(std::string(name) + "-cert.der"));
            text += "object class=certificate id=hex:0" + std::to_string(id) + " value=file:" + File(name) +
                    "-cert.der\nobject class=private-key key-type=rsa id=hex:0" + std::to_string(id) +
                    " exponent=" + exponent + " modulus=hex:" + test::ModulusHex(cert.get()) + "\n";
            ++id;
        }
        return text;
    }

    static TempFolder* folder_;
};
TempFolder* Selection::folder_ = nullptr;

TEST_F(Selection, SoftHsmTokenChoosesByUsageKeyAndLatestStart) {
    Open(test::kSoftHsmModule, "VEXO Selection Token", nullptr);
    // Before the login no private key is visible.
    EXPECT_EQ(status::noCert, SelectCertificate(kSigningCert));
    EXPECT_EQ("No Cert!!", State().opMessage.view());
    ASSERT_EQ(0, test::AsOperation(TokenLogin, "123456"));

    State().sdaFields = std::make_unique<SdaFields>();
    State().sdaFields->type(1).assign("left over");
    ASSERT_EQ(status::ok, SelectCertificate(kSigningCert));
    EXPECT_TRUE(State().opMessage.empty());
    ASSERT_TRUE(State().selected && State().selected->cert && State().selected->privateKey);
    EXPECT_EQ(CertText("ds"), State().selectedCert.certB64.view());
    EXPECT_EQ("CN=VEXO ds,O=VEXO Selection", State().selectedCert.subject.view());
    EXPECT_EQ("CN=VEXO ds,O=VEXO Selection", State().selectedCert.issuer.view());
    EXPECT_EQ("1002", State().selectedCert.serial.view());
    EXPECT_EQ("20220101080000", State().selectedCert.notBefore.view());
    EXPECT_EQ("20450101080000", State().selectedCert.notAfter.view());
    EXPECT_EQ(28u, State().certFinger.length());
    EXPECT_TRUE(State().sdaFields->type(1).empty());

    ASSERT_EQ(status::ok, SelectCertificate(kEncryptionCert));
    EXPECT_EQ(CertText("kede"), State().selectedCert.certB64.view());
    const std::string finger(State().certFinger.view());

    // A failed selection empties the selection and keeps the texts.
    EXPECT_EQ(status::noCert, SelectCertificate(3));
    EXPECT_EQ("No Cert!!", State().opMessage.view());
    ASSERT_TRUE(State().selected);
    EXPECT_EQ(nullptr, State().selected->cert);
    EXPECT_EQ(CertText("kede"), State().selectedCert.certB64.view());
    EXPECT_EQ("CN=VEXO kede,O=VEXO Selection", State().selectedCert.subject.view());
    EXPECT_EQ(finger, State().certFinger.view());
}

TEST_F(Selection, FaultScenarios) {
    const struct {
        const char* name;
        std::string scenario;
        int status;
        const char* message;
        const char* chosen;
    } cases[] = {
        {"tie: the first listed", ScenarioWith({"tiea", "tieb", "dsnr"}), status::ok, "", "tiea"},
        {"tie in the other order", ScenarioWith({"tieb", "tiea"}), status::ok, "", "tieb"},
        {"latest of three", ScenarioWith({"dsnr", "tiea", "ds"}), status::ok, "", "tiea"},
        {"a start before 1970", ScenarioWith({"old"}), status::ok, "", "old"},
        // Starts whose values are ordinary times, later than 1960.
        {"a start one second before 1970", ScenarioWith({"old", "last1969"}), status::ok, "", "last1969"},
        {"a start eight hours before 1970", ScenarioWith({"old", "eve1970"}), status::ok, "", "eve1970"},
        {"the later of the two", ScenarioWith({"eve1970", "last1969", "old"}), status::ok, "", "last1969"},
        {"a key holder that cannot be built", ScenarioWith({"ds"}, "!CKR_ATTRIBUTE_TYPE_INVALID"), status::noCert,
         "No Cert!!", nullptr},
        {"listing refused", ScenarioWith({"ds"}) + "answer C_FindObjectsInit CKR_DEVICE_ERROR\n",
         status::certListFailed, "SelectCert enumerate_certs Error!!", nullptr},
    };
    for (const auto& c : cases) {
        test::FakeScenario scenario(c.scenario);
        Open(test::kFakeModule, "Card", "1234");
        EXPECT_EQ(c.status, SelectCertificate(kSigningCert)) << c.name;
        EXPECT_EQ(c.message, State().opMessage.view()) << c.name;
        if (c.chosen) {
            EXPECT_EQ(CertText(c.chosen), State().selectedCert.certB64.view()) << c.name;
        }
        State().selected.reset();
        UnloadDriver();
    }
}

TEST_F(Selection, NotReady) {
    EXPECT_EQ(status::notReady, SelectCertificate(kSigningCert));
    EXPECT_EQ("no slot!!", State().opMessage.view());
    State().cryptoReady = false;
    EXPECT_EQ(status::notReady, SelectCertificate(kSigningCert));
    EXPECT_EQ("No init crypto!!", State().opMessage.view());
}

TEST_F(Selection, SoftwareTokenTakesItsOneCertificate) {
    TempFolder tokens;
    ASSERT_EQ(0, std::system(
                     ("'" VEXO_TEST_SOURCE_DIR "/fixtures/make_soft_tokens.sh' '" + tokens.path() + "' >/dev/null 2>&1")
                         .c_str()));
    State().tokenType = TokenType::software;
    EXPECT_EQ(status::pkcs12NoCert, SelectCertificate(kSigningCert));
    EXPECT_EQ("No PKCS12 Cert!", State().opMessage.view());

    ASSERT_EQ(0, test::AsOperation(SoftTokenLogin, tokens.file("modern.p12").c_str(), "modern-pass"));
    ASSERT_EQ(status::ok, SelectCertificate(7));  // the kind does not matter
    EXPECT_EQ(nullptr, State().selected);
    EXPECT_EQ(FileCertText(tokens.file("signer.der")), State().selectedCert.certB64.view());
    EXPECT_EQ("C=KR,O=Vexo Test,OU=Software Token,CN=Test Signer", State().selectedCert.subject.view());
    EXPECT_EQ(28u, State().certFinger.length());
    const std::string subject(State().selectedCert.subject.view());

    // A certificate too large for its field is not cut; it still signs.
    ASSERT_EQ(0, test::AsOperation(SoftTokenLogin, tokens.file("big.p12").c_str(), "big-pass"));
    EXPECT_EQ(status::certReadFailed, SelectCertificate(kSigningCert));
    EXPECT_EQ("openssl d2i_X509 error!!", State().opMessage.view());
    EXPECT_TRUE(State().selectedCert.certB64.empty());
    EXPECT_EQ(subject, State().selectedCert.subject.view());
    const unsigned char data[] = "abc";
    EXPECT_EQ(status::ok, SignData(data, 3));
}

}  // namespace
}  // namespace vexo
