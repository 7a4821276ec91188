/*
 * Checks which certificate is chosen for signing or encryption, what the choice leaves in the
 * library record, and how signing then uses it. Key usage rules are tried on bare certificates;
 * the rest runs on a SoftHSM token, a fault-injecting module or a PKCS#12 software token. For a
 * card, Open loads the driver, lists and selects the token and logs in, then SelectOfKind makes
 * the choice and SignData works from the same record. The selection has to be released before the
 * driver is unloaded, in TearDown and at the end of each loop over cases.
 */
#include "main/token/cert_selection.hpp"

#include <gtest/gtest.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/sign.hpp"
#include "main/token/current_signer.hpp"
#include "main/token/driver_session.hpp"
#include "main/token/soft_token.hpp"
#include "main/token/token_login.hpp"
#include "state/library.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"
#include "support/p11_test_support.hpp"

namespace vexo {
namespace {

using test::StepReport;
using test::TempFolder;

// Builds a certificate that is empty apart from its key usage, which is enough because the checks
// under test get nothing else to look at. A null usage leaves the extension out entirely.
Owned<X509> CertWithKeyUsage(const char* usage) {
    Owned<X509> cert(X509_new());
    if (usage) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, usage);
        // X509_add_ext stores a copy, so the extension is still owned here and is freed below. The
        // position -1 appends it.
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    return cert;
}

TEST(KeyUsage, SigningAndEncryptionCertificates) {
    // Signing needs digitalSignature; keyEncipherment beside it rules signing out unless
    // nonRepudiation is present as well. Encryption needs keyEncipherment and dataEncipherment
    // together. So digitalSignature with keyEncipherment alone serves neither purpose, and adding
    // dataEncipherment makes it an encryption certificate.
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

std::string FileCertText(const std::string& path) {
    return test::ToBase64(test::ReadFile(path));
}

// The certificates of tests/fixtures/make_selection_token.sh, on SoftHSM and for fault scenarios.
class Selection : public ::testing::Test {
protected:
    // Runs once for the whole suite: the script creates the token and certificates in a folder
    // that the tests then share.
    static void SetUpTestSuite() {
        // The texts of notBefore and notAfter are compared literally, so the time zone is fixed
        // for the process before any date is handled.
        setenv("TZ", "UTC0", 1);
        tzset();
        // Only the library's own initialisation matters here. The flag is local, and SetUp sets
        // the one in each test's record.
        bool cryptoReady = false;
        InitCryptoLibrary(cryptoReady);
        folder_ = std::make_unique<TempFolder>();
        const std::string command = "SOFTHSM2_MODULE='" + test::kSoftHsmModule +
                                    "' '" VEXO_TEST_SOURCE_DIR "/fixtures/make_selection_token.sh' '" +
                                    folder_->path() + "' >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override {
        library_.cryptoReady = true;
        setenv("SOFTHSM2_CONF", folder_->file("softhsm2.conf").c_str(), 1);
    }
    // The chosen certificate and key come from the loaded driver, so they are released while it is
    // still there.
    void TearDown() override {
        selection().selected.reset();
        UnloadDriver(card());
    }
    static std::string File(const std::string& name) { return folder_->file(name); }
    static std::string CertText(const std::string& name) { return FileCertText(File(name + "-cert.der")); }

    CardSession& card() { return library_.token.card; }
    // Inside the fixture the plain name Selection means the fixture class, so the library's type
    // needs its namespace.
    vexo::Selection& selection() { return library_.token.selection; }

    // Opens the module's token labelled label, logged in when a PIN is given.
    void Open(const std::string& module, const char* label, const char* pin) {
        // The order is fixed: listing fills the slots of the loaded driver, selection picks one of
        // them by label, and the login works on that current slot.
        ASSERT_EQ(0, test::AsOperation(LoadDriver, library_.cryptoReady, card(), module.c_str()));
        char labels[1024] = {};
        ASSERT_EQ(0, test::AsOperation(ListTokens, card(), labels, static_cast<unsigned int>(sizeof labels)));
        ASSERT_EQ(0, test::AsOperation(SelectToken, card(), label));
        // A null PIN leaves the session without a login, which is how a test sees a token whose
        // private keys are hidden.
        if (pin) {
            ASSERT_EQ(0, test::AsOperation(TokenLogin, card().currentSlot, pin));
        }
    }

    // The selection as jniSelectCert runs it.
    StepReport SelectOfKind(int kind) {
        return test::RunStep([&](Operation& op) {
            return SelectCertificate(op, library_.cryptoReady, library_.token, kind, library_.results.sdaFields);
        });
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

    Library library_;
    // Static, because the files are made once per suite while each test has its own fixture
    // object.
    static std::unique_ptr<TempFolder> folder_;
};
std::unique_ptr<TempFolder> Selection::folder_;

TEST_F(Selection, SoftHsmTokenChoosesByUsageKeyAndLatestStart) {
    // Opened without a PIN first: the certificates can be read, but none counts as usable without
    // its private key.
    Open(test::kSoftHsmModule, "VEXO Selection Token", nullptr);
    // Before the login no private key is visible.
    StepReport selected = SelectOfKind(kSigningCert);
    EXPECT_EQ(status::noCert, selected.status);
    EXPECT_EQ("No Cert!!", selected.message);
    ASSERT_EQ(0, test::AsOperation(TokenLogin, card().currentSlot, "123456"));

    // The field is filled before the selection so that the check further down shows a successful
    // selection clearing it.
    std::unique_ptr<SdaFields>& sdaFields = library_.results.sdaFields;
    sdaFields = std::make_unique<SdaFields>();
    sdaFields->type(1).assign("left over");
    selected = SelectOfKind(kSigningCert);
    ASSERT_EQ(status::ok, selected.status);
    EXPECT_TRUE(selected.message.empty());
    ASSERT_TRUE(selection().selected && selection().selected->cert && selection().selected->privateKey);
    // A reference, so the later checks through it see what each following selection wrote or kept.
    const CertTexts& texts = selection().selectedCert;
    EXPECT_EQ(CertText("ds"), texts.certB64.view());
    EXPECT_EQ("CN=VEXO ds,O=VEXO Selection", texts.subject.view());
    EXPECT_EQ("CN=VEXO ds,O=VEXO Selection", texts.issuer.view());
    EXPECT_EQ("1002", texts.serial.view());
    EXPECT_EQ("20220101080000", texts.notBefore.view());
    EXPECT_EQ("20450101080000", texts.notAfter.view());
    EXPECT_EQ(28u, selection().certFinger.length());
    EXPECT_TRUE(sdaFields->type(1).empty());

    // A second selection on the same login replaces the texts of the first.
    ASSERT_EQ(status::ok, SelectOfKind(kEncryptionCert).status);
    EXPECT_EQ(CertText("kede"), texts.certB64.view());
    // Copied to a string, because the view would follow a change of the field and the comparison
    // below would prove nothing.
    const std::string finger(selection().certFinger.view());

    // A failed selection empties the selection and keeps the texts.
    selected = SelectOfKind(3);
    EXPECT_EQ(status::noCert, selected.status);
    EXPECT_EQ("No Cert!!", selected.message);
    ASSERT_TRUE(selection().selected);
    EXPECT_EQ(nullptr, selection().selected->cert);
    EXPECT_EQ(CertText("kede"), texts.certB64.view());
    EXPECT_EQ("CN=VEXO kede,O=VEXO Selection", texts.subject.view());
    EXPECT_EQ(finger, selection().certFinger.view());
}

TEST_F(Selection, FaultScenarios) {
    // The first two rows hold the same tied pair in opposite order, and the winner follows the
    // order, so an equal start does not displace an earlier find. For starts before 1970 the times
    // are negative: eight hours before is -28800 and one second before is -1, so the latter wins.
    // As -1 is also how mktime reports failure, that row shows it being taken as a time.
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
        // Made before Open, since the module has to find its scenario when it is loaded, and kept
        // until the case ends.
        test::FakeScenario scenario(c.scenario);
        Open(test::kFakeModule, "Card", "1234");
        const StepReport selected = SelectOfKind(kSigningCert);
        EXPECT_EQ(c.status, selected.status) << c.name;
        EXPECT_EQ(c.message, selected.message) << c.name;
        if (c.chosen) {
            EXPECT_EQ(CertText(c.chosen), selection().selectedCert.certB64.view()) << c.name;
        }
        // The next case loads the driver again with another scenario, so this one is taken down
        // here and not left to TearDown.
        selection().selected.reset();
        UnloadDriver(card());
    }
}

// A token that never stops finding objects is cut at the search's cap; matching its certificates
// to its keys lists the keys once, however many certificates there are, also when the key listing
// fails each time it is asked for.
TEST_F(Selection, ObjectsWithoutEndCostWorkInProportionToTheCap) {
    // In the second row "after=1" lets the certificate search through and refuses the next one.
    // The count of 2 then shows that the refused key listing is not asked for again for each
    // certificate. In the first row the three searches stand for one listing of each kind.
    const struct {
        const char* name;
        std::string scenario;
        int status;
        int searches;  // C_FindObjectsInit calls: certificates, public keys, private keys
    } cases[] = {
        {"every search finds one more", ScenarioWith({"ds"}) + "claim C_FindObjects 1\n", status::ok, 3},
        {"the key listing refused",
         ScenarioWith({"ds"}) + "claim C_FindObjects 1\nanswer C_FindObjectsInit CKR_DEVICE_ERROR after=1\n",
         status::noCert, 2},
    };
    for (const auto& c : cases) {
        test::FakeScenario scenario(c.scenario);
        Open(test::kFakeModule, "Card", "1234");
        // Opening the token makes calls of its own; clearing them leaves only those of the
        // selection to count.
        scenario.clearCalls();
        const StepReport selected = SelectOfKind(kSigningCert);
        EXPECT_EQ(c.status, selected.status) << c.name;
        EXPECT_EQ(c.searches, scenario.count("C_FindObjectsInit")) << c.name;
        if (c.status == status::ok) {
            EXPECT_EQ(CertText("ds"), selection().selectedCert.certB64.view()) << c.name;
        }
        selection().selected.reset();
        UnloadDriver(card());
    }
}

// A card that fails part-way through the search keeps the status of what was read (no certificate
// with its key), and the selection tells the card's failure apart from a card without one.
TEST_F(Selection, ACardThatFailsIsToldFromACardWithoutACertificate) {
    // Four rows share the status noCert with three different values of cardFailure, so the status
    // alone does not say whether the card answered. A missing attribute is an answer about one key
    // and leaves CKR_OK, while a removed device or a refused search is recorded. A failure during
    // the certificate search changes the status as well.
    const struct {
        const char* name;
        std::string scenario;
        int status;
        CK_RV cardFailure;
    } cases[] = {
        {"a certificate with its key", ScenarioWith({"ds"}), status::ok, CKR_OK},
        {"a key whose exponent is not there", ScenarioWith({"ds"}, "!CKR_ATTRIBUTE_TYPE_INVALID"), status::noCert,
         CKR_OK},
        {"removed while the keys are searched",
         ScenarioWith({"ds"}) + "answer C_FindObjects CKR_DEVICE_REMOVED after=2\n", status::noCert,
         CKR_DEVICE_REMOVED},
        {"removed while a key is read",
         ScenarioWith({"ds"}) + "answer C_GetAttributeValue CKR_DEVICE_REMOVED after=9\n", status::noCert,
         CKR_DEVICE_REMOVED},
        {"the key search refused", ScenarioWith({"ds"}) + "answer C_FindObjectsInit CKR_DEVICE_ERROR after=1\n",
         status::noCert, CKR_DEVICE_ERROR},
        {"removed while the certificates are searched",
         ScenarioWith({"ds"}) + "answer C_FindObjects CKR_DEVICE_REMOVED after=1\n", status::certListFailed,
         CKR_DEVICE_REMOVED},
    };
    for (const auto& c : cases) {
        test::FakeScenario scenario(c.scenario);
        Open(test::kFakeModule, "Card", "1234");
        const StepReport selected = SelectOfKind(kSigningCert);
        EXPECT_EQ(c.status, selected.status) << c.name;
        EXPECT_EQ(c.cardFailure, selection().cardFailure) << c.name;
        selection().selected.reset();
        UnloadDriver(card());
    }
    // The software token has no card to fail.
    library_.token.settings.tokenType = TokenType::software;
    // An old failure is planted to show that the selection resets it. No software token is logged
    // in, so the selection itself has nothing to choose and its status is not looked at.
    selection().cardFailure = CKR_DEVICE_ERROR;
    SelectOfKind(kSigningCert);
    EXPECT_EQ(CKR_OK, selection().cardFailure);
}

// The selection reads the key's modulus once; each signature after it makes C_SignInit and C_Sign
// and nothing else (the fault module's signature is no signature, so signing ends in its check),
// and a card gone after the selection fails the signature as it did when the modulus was read.
TEST_F(Selection, SignaturesAfterOneSelectionReadTheModulusOnce) {
    // The calls are listed for one signature and matched by their beginnings. A card that refuses
    // C_SignInit never gets as far as C_Sign, so its list is shorter, yet both cases end in the
    // same status and message.
    const struct {
        const char* name;
        const char* answers;
        std::vector<std::string> callsOfEachSignature;
    } cases[] = {
        {"a card that answers", "", {"C_SignInit mechanism=0x1", "C_Sign length=51"}},
        {"a card gone after the selection", "answer C_SignInit CKR_DEVICE_REMOVED\n", {"C_SignInit mechanism=0x1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeScenario scenario(ScenarioWith({"ds"}) + c.answers);
        Open(test::kFakeModule, "Card", "1234");
        scenario.clearCalls();
        ASSERT_EQ(status::ok, SelectOfKind(kSigningCert).status);
        // 0x120: the modulus; only the private key has one.
        int modulusReads = 0;
        // The space after 0x120 keeps a longer attribute number that starts with the same digits
        // from being counted.
        for (const std::string& call : scenario.calls())
            if (call.rfind("C_GetAttributeValue ", 0) == 0 && call.find(" attr=0x120 ") != std::string::npos)
                ++modulusReads;
        EXPECT_EQ(1, modulusReads);
        // Drops the selection's calls, so that a modulus read made while signing would appear as
        // an unexpected entry.
        scenario.clearCalls();

        const unsigned char data[] = "abc";
        std::vector<std::string> expectedCalls;
        // Two signatures show that nothing is prepared once and then missing the second time. The
        // expected list grows on each pass: four calls for the card that answers, two for the one
        // that is gone.
        for (int i = 0; i < 2; ++i) {
            std::string signature;
            const StepReport attempt = test::RunStep([&](Operation& op) {
                StringSink sink(signature);
                return SignData(op, CurrentSigner(library_.cryptoReady, library_.token), data, 3, false, sink);
            });
            EXPECT_EQ(status::signFailed, attempt.status);
            EXPECT_EQ("openssl PKCS7_dataFinal Error!!", attempt.message);
            expectedCalls.insert(expectedCalls.end(), c.callsOfEachSignature.begin(), c.callsOfEachSignature.end());
        }
        const std::vector<std::string> calls = scenario.calls();
        // Must hold before the loop, which uses the index for both lists. An extra call of
        // whatever kind already fails here.
        ASSERT_EQ(expectedCalls.size(), calls.size());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and allows further details after it.
        for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(0u, calls[i].rfind(expectedCalls[i], 0)) << calls[i];
        selection().selected.reset();
        UnloadDriver(card());
    }
}

TEST_F(Selection, NotReady) {
    // No driver was opened, so there is no slot. The second call still has none but names the
    // crypto library, which shows that the crypto flag is checked first.
    StepReport selected = SelectOfKind(kSigningCert);
    EXPECT_EQ(status::notReady, selected.status);
    EXPECT_EQ("no slot!!", selected.message);
    library_.cryptoReady = false;
    selected = SelectOfKind(kSigningCert);
    EXPECT_EQ(status::notReady, selected.status);
    EXPECT_EQ("No init crypto!!", selected.message);
}

TEST_F(Selection, SoftwareTokenTakesItsOneCertificate) {
    // A folder of its own, as these PKCS#12 files come from a different script than the suite's
    // token.
    TempFolder tokens;
    ASSERT_EQ(0, std::system(
                     ("'" VEXO_TEST_SOURCE_DIR "/fixtures/make_soft_tokens.sh' '" + tokens.path() + "' >/dev/null 2>&1")
                         .c_str()));
    library_.token.settings.tokenType = TokenType::software;
    // Without a login there is no certificate to take, and this has its own status, not the noCert
    // of a card.
    StepReport selected = SelectOfKind(kSigningCert);
    EXPECT_EQ(status::pkcs12NoCert, selected.status);
    EXPECT_EQ("No PKCS12 Cert!", selected.message);

    SoftTokenState& softToken = library_.token.softToken;
    // The login puts the PKCS#12 contents into softToken, where both the selection and
    // CurrentSigner find them.
    ASSERT_EQ(0, test::AsOperation(SoftTokenLogin, library_.cryptoReady, tokens.file("modern.p12").c_str(),
                                   "modern-pass", softToken));
    ASSERT_EQ(status::ok, SelectOfKind(7).status);  // the kind does not matter
    // The selection object stays null because a software token's certificate and key are held in
    // softToken. Success shows in the texts only.
    EXPECT_EQ(nullptr, selection().selected);
    const CertTexts& texts = selection().selectedCert;
    EXPECT_EQ(FileCertText(tokens.file("signer.der")), texts.certB64.view());
    EXPECT_EQ("C=KR,O=Vexo Test,OU=Software Token,CN=Test Signer", texts.subject.view());
    EXPECT_EQ(28u, selection().certFinger.length());
    // Copied for the comparison after the next selection, which works on the same fields.
    const std::string subject(texts.subject.view());

    // A certificate too large for its field is not cut; it still signs.
    ASSERT_EQ(0, test::AsOperation(SoftTokenLogin, library_.cryptoReady, tokens.file("big.p12").c_str(), "big-pass",
                                   softToken));
    // The second login replaces the first, but this selection fails part-way: the certificate text
    // is emptied, while the subject still reads as after the earlier selection.
    selected = SelectOfKind(kSigningCert);
    EXPECT_EQ(status::certReadFailed, selected.status);
    EXPECT_EQ("openssl d2i_X509 error!!", selected.message);
    EXPECT_TRUE(texts.certB64.empty());
    EXPECT_EQ(subject, texts.subject.view());
    const unsigned char data[] = "abc";
    std::string signature;
    // Signing succeeds after the failed selection, so it does not depend on the stored certificate
    // text. The length 3 leaves out the zero that ends the literal.
    EXPECT_EQ(status::ok, test::AsOperation([&](Operation& op) {
                  StringSink sink(signature);
                  return SignData(op, CurrentSigner(library_.cryptoReady, library_.token), data, 3, false, sink);
              }));
    EXPECT_FALSE(signature.empty());
}

}  // namespace
}  // namespace vexo
