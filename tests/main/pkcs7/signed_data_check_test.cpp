/*
 * Checks PKCS#7 signed data from fixtures and from openssl runs and compares the report with what
 * is known about each signer. Two results are kept apart throughout: the step's status says
 * whether the data could be checked at all, and each signer's verdict says how its signature came
 * out, so a bad signature still gives status ok. Check() passes detached content on when a test
 * has some, and a refused check must leave the report of the one before in place.
 */
#include "main/pkcs7/signed_data_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/crypto/crypto_init.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::FixturePath;
using test::ReadFile;
using test::RunStep;
using test::StepReport;

// The bytes that the fixtures sign, read afresh at each call, so a test may change its copy.
std::vector<unsigned char> Content() {
    return ReadFile(FixturePath("content.bin"));
}

class SignedDataCheckTest : public ::testing::Test {
protected:
    // The flag set here goes into every Check(), so a refusal for a crypto library that is not
    // ready needs a flag of its own.
    void SetUp() override { InitCryptoLibrary(cryptoReady_); }

    StepReport Check(const std::vector<unsigned char>& der, const std::vector<unsigned char>* content,
                     SignedDataReport& report) {
        // No content at all and an empty content are different here: only a null pointer makes the
        // check run without detached content.
        const DetachedContent detached{content ? content->data() : nullptr, content ? content->size() : 0};
        return RunStep([&](Operation& op) {
            return CheckSignedData(op, cryptoReady_, der.data(), der.size(), content ? &detached : nullptr, report);
        });
    }

    bool cryptoReady_ = false;
};

// Each signer of openssl's fixtures with its verdict, as the check must find it.
struct SignerCase {
    const char* fixture;
    bool giveContent;
    // In the order in which the report lists the signers.
    std::vector<SignerVerdict> verdicts;
    // False for the signature without signed attributes, since the signing time is one of them.
    bool signingTime;
};

TEST_F(SignedDataCheckTest, EverySignerOfOpensslsSignaturesGetsItsVerdict) {
    const std::vector<SignerCase> cases = {
        {"p7_attached.der", false, {SignerVerdict::valid}, true},
        {"p7_noattr.der", false, {SignerVerdict::valid}, false},
        {"p7_two_signers.der", false, {SignerVerdict::valid, SignerVerdict::valid}, true},
        {"p7_detached.der", false, {SignerVerdict::contentMissing}, true},
        {"p7_detached.der", true, {SignerVerdict::valid}, true},
    };
    const std::vector<unsigned char> content = Content();
    for (const SignerCase& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.giveContent ? " with content" : ""));
        SignedDataReport report;
        const StepReport step = Check(ReadFile(FixturePath(c.fixture)), c.giveContent ? &content : nullptr, report);
        // Also ok for the detached signature without content: the missing content is that signer's
        // verdict and not a failure of the check.
        ASSERT_EQ(status::ok, step.status) << step.message;
        // Stops here on a different count, so the loop below cannot index past the report.
        ASSERT_EQ(c.verdicts.size(), report.signers.size());
        for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
            EXPECT_EQ(c.verdicts[i], report.signers[i].verdict) << report.signers[i].reason;
            // The certificate is reported even where the content is missing, as it comes from the
            // signed data itself.
            EXPECT_FALSE(report.signers[i].certificate.empty());
            EXPECT_EQ(c.signingTime, !report.signers[i].signingTime.empty());
        }
        // Detached describes the signature and not the call, so it is true with and without the
        // content given.
        EXPECT_EQ(c.fixture == std::string("p7_detached.der"), report.detached);
        // The content inside is reported; detached content is the caller's.
        EXPECT_EQ(report.detached ? std::vector<unsigned char>() : content, report.content);
        // There may be more certificates than signers, as signed data can carry issuers too.
        EXPECT_GE(report.certificates.size(), c.verdicts.size());
    }
}

TEST_F(SignedDataCheckTest, TheSignerTextsAreThoseOfTheVerifiedSigner) {
    SignedDataReport report;
    ASSERT_EQ(status::ok, Check(ReadFile(FixturePath("p7_attached.der")), nullptr, report).status);
    // at() throws when there is no signer, which fails the test instead of reading past the end.
    const SignerReport& signer = report.signers.at(0);
    EXPECT_EQ("C=XX,O=Example Org,CN=Test", signer.subject);
    EXPECT_EQ("C=XX,O=Example Org,CN=Test CA", signer.issuer);
    // The top bit of 8F is set, so DER stores this positive number as 00 8F 01 02; the text leaves
    // the leading zero byte out.
    EXPECT_EQ("8F0102", signer.serial);
    ASSERT_EQ(3u, signer.directoryAttributes.size());
    // Attribute types are given as dotted numbers, each paired with its value.
    EXPECT_EQ("2.5.4.5", signer.directoryAttributes[1].first);
    EXPECT_EQ("A123456789", signer.directoryAttributes[1].second);
    EXPECT_EQ(20u, signer.signingTime.size());  // 2026-12-25T10:00:00Z
    EXPECT_EQ('Z', signer.signingTime.back());
    EXPECT_EQ(test::CertDer(test::LoadPemCert("signer.pem").get()), signer.certificate);
}

TEST_F(SignedDataCheckTest, AChangedContentOrDigestIsABadSignature) {
    std::vector<unsigned char> content = Content();
    for (const char* fixture : {"p7_attached.der", "p7_noattr.der"}) {
        SCOPED_TRACE(fixture);
        std::vector<unsigned char> der = ReadFile(FixturePath(fixture));
        // Attached content lies in the DER as one unbroken run, so it can be found by its own
        // bytes.
        auto at = std::search(der.begin(), der.end(), content.begin(), content.end());
        ASSERT_NE(der.end(), at);
        // One flipped bit keeps every length as it was. The structure still parses, and the
        // signature is what fails.
        at[3] ^= 0x01;
        SignedDataReport report;
        ASSERT_EQ(status::ok, Check(der, nullptr, report).status);
        EXPECT_EQ(SignerVerdict::badSignature, report.signers.at(0).verdict);
    }
    // Changed only after the loop, which needs the original bytes for its search.
    content[0] ^= 0x01;
    SignedDataReport report;
    ASSERT_EQ(status::ok, Check(ReadFile(FixturePath("p7_detached.der")), &content, report).status);
    EXPECT_EQ(SignerVerdict::badSignature, report.signers.at(0).verdict);
    // This signature has signed attributes, so the changed content shows up against the digest
    // stored there. Without attributes there is no such digest, and the signature itself covers
    // the content.
    EXPECT_EQ("the signed message digest does not match the content", report.signers.at(0).reason);
}

TEST_F(SignedDataCheckTest, SignersWithoutACertificateOrWithAnotherAlgorithmAreNamedAsSuch) {
    const test::TempFolder folder;
    const std::string log = folder.file("openssl.log");
    const std::string content = FixturePath("content.bin");
    // With -nocerts the signed data names its signer but leaves the certificate out. -binary keeps
    // openssl from rewriting line ends in the content.
    ASSERT_EQ(0, test::RunOpenssl({"cms", "-sign", "-binary", "-nodetach", "-nocerts", "-in", content, "-signer",
                                   FixturePath("signer.pem"), "-inkey", FixturePath("signer.key"), "-outform", "DER",
                                   "-out", folder.file("nocerts.der")},
                                  log));
    // Makes the EC key and its self-signed certificate, which the next command signs with.
    ASSERT_EQ(0, test::RunOpenssl(
                     {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                      folder.file("ec.key"), "-out", folder.file("ec.pem"), "-subj", "/CN=EC", "-days", "30"},
                     log));
    ASSERT_EQ(
        0, test::RunOpenssl({"cms", "-sign", "-binary", "-nodetach", "-in", content, "-signer", folder.file("ec.pem"),
                             "-inkey", folder.file("ec.key"), "-outform", "DER", "-out", folder.file("ec.der")},
                            log));
    SignedDataReport report;
    ASSERT_EQ(status::ok, Check(ReadFile(folder.file("nocerts.der")), nullptr, report).status);
    EXPECT_EQ(SignerVerdict::certificateMissing, report.signers.at(0).verdict);
    EXPECT_TRUE(report.signers.at(0).certificate.empty());
    // The same report is used again: a check that succeeds replaces what the last one left.
    ASSERT_EQ(status::ok, Check(ReadFile(folder.file("ec.der")), nullptr, report).status);
    // The signature was just made by openssl over this content, so the verdict is about the
    // algorithm and not about a mismatch.
    EXPECT_EQ(SignerVerdict::unsupported, report.signers.at(0).verdict);
    EXPECT_EQ("unsupported signature algorithm ecdsa-with-SHA256", report.signers.at(0).reason);
}

TEST_F(SignedDataCheckTest, RefusalsKeepTheLastReport) {
    SignedDataReport report;
    // Fills the report with one signer; the loop below looks for exactly that one after each
    // refusal.
    ASSERT_EQ(status::ok, Check(ReadFile(FixturePath("p7_attached.der")), nullptr, report).status);
    const std::vector<unsigned char> content = Content();
    struct Refusal {
        std::vector<unsigned char> der;
        const std::vector<unsigned char>* content;
        int status;
        const char* message;
    };
    // In turn: no bytes, PKCS#7 of another type, bytes that are no PKCS#7 at all, and attached
    // data with content given beside it. The second and third share a message, as neither is
    // signed data.
    const std::vector<Refusal> refusals = {
        {{}, nullptr, status::missingInput, msg::noSignedData},
        {ReadFile(FixturePath("p7_enveloped.der")), nullptr, status::verifyFailed, msg::notSignedData},
        {content, nullptr, status::verifyFailed, msg::notSignedData},
        {ReadFile(FixturePath("p7_attached.der")), &content, status::missingInput, msg::contentGivenTwice},
    };
    for (const Refusal& r : refusals) {
        const StepReport step = Check(r.der, r.content, report);
        EXPECT_EQ(r.status, step.status);
        EXPECT_EQ(r.message, step.message);
        EXPECT_EQ(1u, report.signers.size());
    }
    // The signed data is good and the fixture's own flag is true, so this false flag is the only
    // reason to refuse.
    bool notReady = false;
    const StepReport step = RunStep([&](Operation& op) {
        const std::vector<unsigned char> der = ReadFile(FixturePath("p7_attached.der"));
        return CheckSignedData(op, notReady, der.data(), der.size(), nullptr, report);
    });
    EXPECT_EQ(status::notReady, step.status);
    const StepReport missing = RunStep([&](Operation& op) {
        const std::vector<unsigned char> der = ReadFile(FixturePath("p7_detached.der"));
        // The content comes from a path here, and a file that cannot be opened ends the check with
        // a status instead of the verdict for missing content.
        return CheckSignedDataWithContentFile(op, true, der.data(), der.size(), "/no/such/file", report);
    });
    EXPECT_EQ(status::fileYieldsNoBytes, missing.status);
}

}  // namespace
}  // namespace vexo
