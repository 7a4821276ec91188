/*
 * Signs content with a key held on a token in four signature forms and hands the resulting DER to
 * the signed data check, which must find one valid signer. The fixture's library_ carries the
 * state: opening a token fills its driver session, a selection then names the certificate and key,
 * and Sign() builds the signer from it at every call. The other tests leave out some of these
 * steps or let the token answer an error, and check the status and that the output bytes stay
 * untouched.
 */
#include "main/pkcs7/sign_form.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main/pkcs7/signed_data_check.hpp"
#include "main/pkcs7/signing_support.hpp"
#include "main/token/cert_selection.hpp"
#include "main/token/current_signer.hpp"
#include "main/token/driver_session.hpp"
#include "state/library.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"

namespace vexo {
namespace {

using test::AsOperation;
using test::Bytes;
using test::RunStep;
using test::StepReport;
using test::TempFolder;

// The signature forms with the card's key: the key signs on the token in every form.
class FormSigning : public ::testing::Test {
protected:
    // The selected key came from the loaded driver, so the selection lets go of it before the
    // driver is unloaded.
    void TearDown() override {
        library_.token.selection.selected.reset();
        UnloadDriver(library_.token.card);
    }
    // The signer is built inside the step, so a test can change cryptoReady or the selection
    // between two calls and the next call sees the change.
    StepReport Sign(const Bytes& data, SignatureForm form, Bytes& der) {
        return RunStep([&](Operation& op) {
            return SignWithForm(op, CurrentSigner(library_.cryptoReady, library_.token), data.data(), data.size(), form,
                                der);
        });
    }

    Library library_;
};

TEST_F(FormSigning, EveryFormOnSoftHsmChecksOut) {
    test::SoftHsmToken token;
    test::OpenToken(library_.cryptoReady, library_.token.card, test::kSoftHsmModule, test::SoftHsmToken::kLabel,
                    test::SoftHsmToken::kUserPin);
    ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                  return SelectCertificate(op, library_.cryptoReady, library_.token, kSigningCert,
                                           library_.results.sdaFields);
              }));
    const Owned<X509> cert = test::LoadCertificate(token.file("sign-cert.der"));
    // Handled as a C string, this content would end at the zero byte, after three of its five
    // bytes.
    const Bytes content = {'f', 'o', 'r', 0, 'm'};
    // The four forms take every pairing of the first two flags; the third flag is set exactly
    // where the first is not.
    for (const SignatureForm form : {SignatureForm{true, true, false}, SignatureForm{false, true, true},
                                     SignatureForm{true, false, false}, SignatureForm{false, false, true}}) {
        SCOPED_TRACE(std::to_string(form.detached) + std::to_string(form.signedAttributes));
        Bytes der;
        ASSERT_EQ(status::ok, Sign(content, form, der).status);
        SignedDataReport report;
        const DetachedContent given{content.data(), content.size()};
        // Content is handed over for a detached form only: an attached signature holds its own,
        // and the check refuses content given twice.
        ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                      return CheckSignedData(op, true, der.data(), der.size(), form.detached ? &given : nullptr,
                                             report);
                  }));
        ASSERT_EQ(1u, report.signers.size());
        EXPECT_EQ(SignerVerdict::valid, report.signers[0].verdict) << report.signers[0].reason;
        EXPECT_EQ(test::CertDer(cert.get()), report.signers[0].certificate);
        // The signing time is one of the signed attributes, so a form without them has none to
        // report.
        EXPECT_EQ(form.signedAttributes, !report.signers[0].signingTime.empty());
        EXPECT_EQ(form.detached, report.detached);
    }
}

TEST_F(FormSigning, ATokenThatRefusesToSignFailsTheFormWithItsText) {
    TempFolder folder;
    test::MakeCertificate(folder, "card", "rsa:2048");
    Owned<X509> cert = test::LoadCertificate(folder.file("card-cert.der"));
    // The key object has the certificate's id and modulus, so the two belong together. The last
    // line makes C_Sign fail while everything before it works.
    test::FakeScenario scenario(
        "slot\ntoken label=Card pin=1234\n"
        "object class=certificate id=hex:01 value=file:" +
        folder.file("card-cert.der") +
        "\n"
        "object class=private-key key-type=rsa id=hex:01 exponent=hex:010001 modulus=hex:" +
        test::ModulusHex(cert.get()) + "\nanswer C_Sign CKR_DEVICE_ERROR\n");
    test::OpenToken(library_.cryptoReady, library_.token.card, test::kFakeModule, "Card", "1234");
    PKCS11_TOKEN* token = library_.token.card.currentSlot->token.get();
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    PKCS11_KEY* key = PKCS11_find_key_for_cert(token, certs[0].x509.get(), true);
    ASSERT_NE(nullptr, key);
    // The selection gets references of its own, which TearDown drops again.
    library_.token.selection.selected =
        std::make_unique<SelectedCert>(SelectedCert{UpRef(certs[0].x509.get()), UpRef(PKCS11_get_private_key(key))});
    // Opening the token and listing its objects made calls too; the counts below are to cover the
    // signing alone.
    scenario.clearCalls();

    // Filled beforehand, so that a failed signing that clears or partly writes the output would
    // show.
    Bytes der = {1, 2, 3};
    const StepReport refused = Sign({'a', 'b', 'c'}, SignatureForm{true, true, false}, der);
    EXPECT_EQ(status::signFailed, refused.status);
    EXPECT_FALSE(refused.message.empty());
    EXPECT_EQ((Bytes{1, 2, 3}), der);
    // PKCS#1 v1.5 on the token over the SHA-256 DigestInfo of the signed attributes.
    EXPECT_EQ(1, scenario.count("C_SignInit mechanism=0x1"));
    // The DigestInfo is a 19-byte prefix and the 32-byte SHA-256 digest, 51 bytes together.
    EXPECT_EQ(1, scenario.count("C_Sign length=51"));
}

// No driver is ever loaded here. The first call has data and still reports the crypto library, and
// the second reports the missing data, so both are checked before the slot.
TEST_F(FormSigning, RefusalsComeInTheOrderOfTheDefaultForm) {
    Bytes der;
    const StepReport notReady = Sign({'a'}, SignatureForm{true, true, true}, der);
    EXPECT_EQ(status::notReady, notReady.status);
    EXPECT_EQ("No init crypto!!", notReady.message);
    // Only the flag is set; the slot is still missing, which the third call then reaches.
    library_.cryptoReady = true;
    const StepReport empty = Sign({}, SignatureForm{true, false, false}, der);
    EXPECT_EQ(status::missingInput, empty.status);
    EXPECT_EQ("no signdata!!", empty.message);  // an empty vector has no data at all
    const StepReport noSlot = Sign({'a'}, SignatureForm{true, false, false}, der);
    EXPECT_EQ(status::notReady, noSlot.status);
    EXPECT_EQ("no slot!!", noSlot.message);
    EXPECT_TRUE(der.empty());
}

}  // namespace
}  // namespace vexo
