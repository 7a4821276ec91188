/*
 * Pins the texts read from a certificate, given as an object or as base64 text, and the
 * fingerprint made from its base64 text. The two readers agree on names and times but differ in
 * two ways: the object reader also gives the certificate's own text, and it keeps a leading 00
 * octet in the serial. Failures are checked by status, message and an output that stays as it was.
 * RunStep gives both status and message, while AsOperation serves where the status is enough.
 */
#include "main/cert/cert_fields.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "main/cert/cert_finger.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"

namespace vexo {
namespace {

using test::AsOperation;
using test::RunStep;

using test::CertTextOf;
using test::LoadPemCert;
using test::TimeZone;

using Pairs = std::array<std::string, 6>;

// Copies the six texts in order, type then value for each of three pairs, so that a whole set can
// be compared at once.
Pairs PairsOf(const SdaFields& fields) {
    Pairs texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = std::string(fields.texts[i].view());
    return texts;
}

// The last value is itself an object identifier, written in dotted form like the types.
const Pairs kSignerPairs = {"1.2.410.200004.10.1.1.1", "Individual",          "2.5.4.5", "A123456789",
                            "1.3.6.1.5.5.7.9.4",       "1.2.840.113549.1.9.1"};

TEST(ReadCertFields, TextsOfACertificateObject) {
    // In this notation the sign is reversed: XYZ-9 is nine hours ahead of UTC. The text reader's
    // test expects the same two times under UTC0.
    const TimeZone tz("XYZ-9");
    const Owned<X509> cert = LoadPemCert("signer.pem");
    SdaFields fields;
    CertFieldTexts texts;
    const test::StepReport report =
        RunStep([&](Operation& op) { return ReadCertFields(op, cert.get(), &fields, texts); });
    ASSERT_EQ(0, report.status);
    EXPECT_EQ(CertTextOf("signer.pem"), texts.certText);
    EXPECT_EQ("C=XX,O=Example Org,CN=Test", texts.subject);
    EXPECT_EQ("C=XX,O=Example Org,CN=Test CA", texts.issuer);
    // 8F has its top bit set, so DER puts a 00 octet before it to keep the INTEGER positive, and
    // this reader shows that octet.
    EXPECT_EQ("008F0102", texts.serial);  // matches the DER content octets
    EXPECT_EQ("20110301200000", texts.notBefore);
    EXPECT_EQ("20510101080000", texts.notAfter);
    EXPECT_EQ(kSignerPairs, PairsOf(fields));
    EXPECT_TRUE(report.message.empty());
}

TEST(ReadCertFieldsFromB64, TextsOfACertificateText) {
    const TimeZone tz("UTC0");
    SdaFields fields;
    CertFieldTexts texts;
    ASSERT_EQ(0, AsOperation(ReadCertFieldsFromB64, CertTextOf("signer.pem").c_str(), &fields, texts));
    // This reader leaves certText empty; a caller that needs it already has the text it passed in.
    EXPECT_EQ("", texts.certText);
    EXPECT_EQ("C=XX,O=Example Org,CN=Test", texts.subject);
    EXPECT_EQ("8F0102", texts.serial);  // no leading 00
    EXPECT_EQ("20110301200000", texts.notBefore);
    EXPECT_EQ("20510101080000", texts.notAfter);
    EXPECT_EQ(kSignerPairs, PairsOf(fields));
}

TEST(ReadCertFields, SerialBelow80AndUtcYears50And49ReadTheSameFromBothReaders) {
    const TimeZone tz("UTC0");
    CertFieldTexts fromObject;
    CertFieldTexts fromText;
    // The attribute fields are optional: both readers take null for them and still make the other
    // texts.
    ASSERT_EQ(0, AsOperation(ReadCertFields, LoadPemCert("years.pem").get(), nullptr, fromObject));
    ASSERT_EQ(0, AsOperation(ReadCertFieldsFromB64, CertTextOf("years.pem").c_str(), nullptr, fromText));
    for (const auto* texts : {&fromObject, &fromText}) {
        // The first octet, 01, has its top bit clear, so there is no 00 octet for the readers to
        // differ on.
        EXPECT_EQ("0102", texts->serial);
        // UTCTime has two-digit years: 50 to 99 mean 1950 to 1999, and 00 to 49 mean 2000 to 2049.
        // The notAfter expected below lies eight hours past the last second that form can hold.
        EXPECT_EQ("19500101080000", texts->notBefore);
        EXPECT_EQ("20500101075959", texts->notAfter);
        EXPECT_EQ("C=XX,CN=Years", texts->subject);
    }
}

TEST(ReadCertFields, FourAttributesAndASetWithTwoValues) {
    SdaFields fields;
    CertFieldTexts texts;
    ASSERT_EQ(0, AsOperation(ReadCertFieldsFromB64, CertTextOf("sda4.pem").c_str(), &fields, texts));
    // Attribute 2's SET holds "Second" before "First" (DER orders a SET by encoding). Its second
    // value was pair 3's type until attribute 3's identifier replaced it; attribute 4 finds no pair.
    const Pairs expected = {"1.2.410.200004.10.1.1.1", "Individual",          "2.5.4.5", "Second",
                            "1.3.6.1.5.5.7.9.4",       "1.2.840.113549.1.9.1"};
    // Counting the six texts from 0, "Second" is text 3 and "First" went into text 4, where the
    // next identifier overwrote it, so "First" is not seen here.
    EXPECT_EQ(expected, PairsOf(fields));
}

TEST(ReadCertFields, ACertificateWithoutAttributesLeavesThePairs) {
    SdaFields fields;
    // Filled beforehand to show that the reader does not clear them: a caller that reuses the
    // fields for another certificate still sees the old pairs unless it empties them itself.
    for (auto& t : fields.texts) t.assign("kept");
    CertFieldTexts texts;
    ASSERT_EQ(0, AsOperation(ReadCertFieldsFromB64, CertTextOf("years.pem").c_str(), &fields, texts));
    EXPECT_EQ("kept", fields.type(1).view());
}

TEST(ReadCertFieldsFromB64, FailuresLeaveTheTextsUnmade) {
    std::vector<unsigned char> der = test::CertDer(LoadPemCert("signer.pem").get());
    std::vector<unsigned char> atLimit = der;
    atLimit.resize(4096, 0);  // bytes behind the certificate are not read
    std::vector<unsigned char> overLimit = der;
    // Both padded inputs start with the same good certificate, so the one byte between 4096 and
    // 4097 is the sole reason this one fails.
    overLimit.resize(4097, 0);
    // Valid base64 whose bytes are no certificate, so the failure comes from the parse and not
    // from the decoding.
    const std::string notACert = test::ToBase64({'h', 'e', 'l', 'l', 'o'});
    const std::string overLimitText = test::ToBase64(overLimit);

    const struct {
        const char* what;
        const char* text;
        int status;
        const char* message;
    } cases[] = {
        {"no text", nullptr, 36880, "input base64X509 data error!!"},
        {"empty", "", 36880, "openssl d2i_X509 error!!"},
        {"not base64", "not base64!", 36880, "openssl d2i_X509 error!!"},
        {"not a certificate", notACert.c_str(), 36880, "openssl d2i_X509 error!!"},
        {"more than 4096 bytes", overLimitText.c_str(), 36880, "openssl d2i_X509 error!!"},
    };
    for (const auto& c : cases) {
        CertFieldTexts texts;
        // A mark that must survive: a failed read may not change texts the caller already has.
        texts.subject = "before";
        const test::StepReport report =
            RunStep([&](Operation& op) { return ReadCertFieldsFromB64(op, c.text, nullptr, texts); });
        EXPECT_EQ(c.status, report.status) << c.what;
        EXPECT_EQ(c.message, report.message) << c.what;
        EXPECT_EQ("before", texts.subject) << c.what;
    }
    CertFieldTexts texts;
    // Exactly 4096 bytes still pass, with the zeros after the certificate ignored.
    EXPECT_EQ(0, AsOperation(ReadCertFieldsFromB64, test::ToBase64(atLimit).c_str(), nullptr, texts));
    EXPECT_EQ("8F0102", texts.serial);

    // A missing certificate object gives the same status and message as a missing text.
    const test::StepReport noCert = RunStep([&](Operation& op) { return ReadCertFields(op, nullptr, nullptr, texts); });
    EXPECT_EQ(36880, noCert.status);
    EXPECT_EQ("input base64X509 data error!!", noCert.message);
}

TEST(MakeCertFinger, Base64OfTheSha1OfTheDer) {
    const Owned<X509> cert = LoadPemCert("names.pem");
    unsigned char digest[20];
    unsigned int length = 0;
    // X509_digest hashes the certificate's whole DER encoding, which gives an expected value made
    // without MakeCertFinger.
    ASSERT_EQ(1, X509_digest(cert.get(), EVP_sha1(), digest, &length));

    std::string finger;
    ASSERT_EQ(0, AsOperation(MakeCertFinger, CertTextOf("names.pem").c_str(), finger));
    EXPECT_EQ(28u, finger.size());
    EXPECT_EQ('=', finger.back());
    EXPECT_EQ(test::ToBase64(std::vector<unsigned char>(digest, digest + length)), finger);
}

TEST(MakeCertFinger, TextsThatGiveNoDigest) {
    // These bytes are no certificate, but the case is about their count, one more than the 4096
    // allowed.
    std::vector<unsigned char> big(4097, 1);
    const struct {
        const char* what;
        std::string text;
        // A std::string cannot stand for a null pointer, so this flag asks for one; it tells the
        // first case from the second, whose text is empty too.
        bool none;
        int status;
        const char* message;
    } cases[] = {
        {"no text", "", true, 36880, "input base64X509 data error!!"},
        {"decodes to nothing", "", false, 36900, "no hash data Size!!"},
        {"not base64", "not base64!", false, 36880, "input base64X509 data error!!"},
        {"more than 4096 bytes", test::ToBase64(big), false, 36880, "input base64X509 data error!!"},
    };
    // An empty text has a status and message of its own here, while ReadCertFieldsFromB64 reports
    // it like any text that does not parse.
    for (const auto& c : cases) {
        std::string finger = "before";
        const test::StepReport report =
            RunStep([&](Operation& op) { return MakeCertFinger(op, c.none ? nullptr : c.text.c_str(), finger); });
        EXPECT_EQ(c.status, report.status) << c.what;
        EXPECT_EQ(c.message, report.message) << c.what;
        // The old fingerprint must stay whole after a failure, neither emptied nor partly written.
        EXPECT_EQ("before", finger) << c.what;
    }
}

}  // namespace
}  // namespace vexo
