#include "main/pkcs7/verified_signer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "main/crypto/crypto_init.hpp"
#include "state/library.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"

namespace vexo {
namespace {

using test::CertTextOf;
using test::FileTextOf;
using test::StepReport;

// Verifies and keeps what the verification yields in the library's results, as jniVerifyPKCS7 does.
StepReport VerifyAndKeep(Library& library, const std::string& signedText) {
    return test::RunStep([&](Operation& op) {
        std::optional<VerifiedSigner> verified;
        std::string content;
        StringSink sink(content);
        const int result = VerifyAndReadSigner(
            op, library.cryptoReady, library.results.storage, library.certs,
            MemoryByteSource(reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size()), sink,
            verified);
        if (verified) KeepVerifiedSigner(std::move(*verified), HandedText(std::move(content)), library.results);
        return result;
    });
}

void ExpectSignerTexts(const Results& results) {
    EXPECT_EQ(CertTextOf("signer.pem"), results.verifiedCert.certB64.view());
    EXPECT_EQ("8F0102", results.verifiedCert.serial.view());  // the serial without the leading 00
    EXPECT_EQ("C=XX,O=Example Org,CN=Test", results.verifiedCert.subject.view());
    EXPECT_EQ("C=XX,O=Example Org,CN=Test CA", results.verifiedCert.issuer.view());
    EXPECT_EQ("20110301200000", results.verifiedCert.notBefore.view());
    EXPECT_EQ("20510101080000", results.verifiedCert.notAfter.view());
}

TEST(VerifyAndReadSigner, KeepsContentSignerTextsAndAttributes) {
    const test::TimeZone tz("UTC0");
    Library library;
    InitCryptoLibrary(library.cryptoReady);
    Results& s = library.results;
    ASSERT_FALSE(s.sdaFields);  // no token type set yet: a block is made

    ASSERT_EQ(0, VerifyAndKeep(library, FileTextOf("p7_attached.der")).status);
    EXPECT_EQ(test::FileTextOf("content.bin"), s.verifiedContent.text);
    ExpectSignerTexts(s);
    ASSERT_TRUE(s.sdaFields);
    EXPECT_EQ("1.2.410.200004.10.1.1.1", s.sdaFields->type(1).view());
    EXPECT_EQ("A123456789", s.sdaFields->value(2).view());
    EXPECT_EQ("1.2.840.113549.1.9.1", s.sdaFields->value(3).view());

    // A failure leaves every text of the last success in place and makes no content.
    s.verifiedContent = HandedText();
    EXPECT_EQ(36879, VerifyAndKeep(library, FileTextOf("p7_two_signers.der")).status);
    EXPECT_TRUE(s.verifiedContent.empty());
    ExpectSignerTexts(s);
    EXPECT_EQ("Individual", s.sdaFields->value(1).view());

    // A signer without attributes empties all six texts.
    ASSERT_EQ(0, VerifyAndKeep(library, FileTextOf("p7_noattr.der")).status);
    EXPECT_EQ("05", s.verifiedCert.serial.view());
    for (const auto& text : s.sdaFields->texts) EXPECT_TRUE(text.empty());

    ASSERT_EQ(0, VerifyAndKeep(library, FileTextOf("p7_empty.der")).status);
    EXPECT_TRUE(s.verifiedContent.empty());
}

TEST(VerifyAndReadSigner, ASignerCertificateTooLargeToReadIsRefusedCleanly) {
    const test::TimeZone tz("UTC0");
    Library library;
    InitCryptoLibrary(library.cryptoReady);
    Results& s = library.results;
    ASSERT_EQ(0, VerifyAndKeep(library, FileTextOf("p7_attached.der")).status);
    s.verifiedContent = HandedText();

    // The signature verifies, but the signer's 5027 DER bytes are more than the reader takes.
    const StepReport report = VerifyAndKeep(library, FileTextOf("p7_big_signer.der"));
    EXPECT_EQ(36880, report.status);
    EXPECT_EQ("openssl d2i_X509 error!!", report.message);
    EXPECT_EQ(test::FileTextOf("content.bin"), s.verifiedContent.text);
    EXPECT_TRUE(s.verifiedCert.certB64.empty());
    EXPECT_EQ("8F0102", s.verifiedCert.serial.view());  // not read: the last texts stay
    for (const auto& text : s.sdaFields->texts) EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace vexo
