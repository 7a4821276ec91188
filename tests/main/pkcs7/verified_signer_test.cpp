#include "main/pkcs7/verified_signer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/cert_fixtures.hpp"
#include "main/crypto/crypto_init.hpp"
#include "state/library_state.hpp"

namespace vexo {
namespace {

using test::CertTextOf;
using test::FileTextOf;

void ExpectSignerTexts() {
    const LibraryState& s = State();
    EXPECT_EQ(CertTextOf("signer.pem"), s.verifiedCert.certB64.view());
    EXPECT_EQ("8F0102", s.verifiedCert.serial.view());  // the serial without the leading 00
    EXPECT_EQ("C=XX,O=Example Org,CN=Test", s.verifiedCert.subject.view());
    EXPECT_EQ("C=XX,O=Example Org,CN=Test CA", s.verifiedCert.issuer.view());
    EXPECT_EQ("20110301200000", s.verifiedCert.notBefore.view());
    EXPECT_EQ("20510101080000", s.verifiedCert.notAfter.view());
}

TEST(VerifyAndReadSigner, KeepsContentSignerTextsAndAttributes) {
    const test::TimeZone tz("UTC0");
    InitCryptoLibrary();
    LibraryState& s = State();
    s.sdaFields.reset();  // no token type set yet: a block is made

    ASSERT_EQ(0, VerifyAndReadSigner(FileTextOf("p7_attached.der").c_str()));
    EXPECT_EQ(test::FileTextOf("content.bin"), s.verifiedContent);
    ExpectSignerTexts();
    ASSERT_TRUE(s.sdaFields);
    EXPECT_EQ("1.2.410.200004.10.1.1.1", s.sdaFields->type(1).view());
    EXPECT_EQ("A123456789", s.sdaFields->value(2).view());
    EXPECT_EQ("1.2.840.113549.1.9.1", s.sdaFields->value(3).view());

    // A failure leaves every text of the last success in place and makes no content.
    s.verifiedContent.clear();
    EXPECT_EQ(36879, VerifyAndReadSigner(FileTextOf("p7_two_signers.der").c_str()));
    EXPECT_TRUE(s.verifiedContent.empty());
    ExpectSignerTexts();
    EXPECT_EQ("Individual", s.sdaFields->value(1).view());

    // A signer without attributes empties all six texts.
    ASSERT_EQ(0, VerifyAndReadSigner(FileTextOf("p7_noattr.der").c_str()));
    EXPECT_EQ("05", s.verifiedCert.serial.view());
    for (const auto& text : s.sdaFields->texts) EXPECT_TRUE(text.empty());

    ASSERT_EQ(0, VerifyAndReadSigner(FileTextOf("p7_empty.der").c_str()));
    EXPECT_TRUE(s.verifiedContent.empty());
}

TEST(VerifyAndReadSigner, ASignerCertificateTooLargeToReadIsRefusedCleanly) {
    const test::TimeZone tz("UTC0");
    InitCryptoLibrary();
    LibraryState& s = State();
    ASSERT_EQ(0, VerifyAndReadSigner(FileTextOf("p7_attached.der").c_str()));
    s.verifiedContent.clear();

    // The signature verifies, but the signer's 5027 DER bytes are more than the reader takes.
    EXPECT_EQ(36880, VerifyAndReadSigner(FileTextOf("p7_big_signer.der").c_str()));
    EXPECT_EQ("openssl d2i_X509 error!!", s.opMessage.view());
    EXPECT_EQ(test::FileTextOf("content.bin"), s.verifiedContent);
    EXPECT_TRUE(s.verifiedCert.certB64.empty());
    EXPECT_EQ("8F0102", s.verifiedCert.serial.view());  // not read: the last texts stay
    for (const auto& text : s.sdaFields->texts) EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace vexo
