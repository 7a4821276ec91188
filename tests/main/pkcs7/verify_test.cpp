/*
 * Feeds signed PKCS#7 fixtures and messages freshly signed with the openssl command through
 * VerifyPKCS7, and checks the status, the message, the signer certificate's text and the returned
 * content. Test bodies go through the fixture's Verify helpers, or call the function directly
 * where they need the report or the byte-source overload. SetUp must first raise the crypto flag,
 * because verification refuses to start without it. The fixture's storage and certificate cache
 * live as long as one test, so a later call in the same test meets what an earlier one left there.
 * Altered inputs are made by flipping bits in the DER and encoding it again, which keeps the
 * lengths intact.
 */
#include "main/pkcs7/verify.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "main/crypto/crypto_init.hpp"
#include "state/publish.hpp"
#include "state/report.hpp"
#include "state/result_storage.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"
#include "support/text_lines.hpp"
#include "util/base64.hpp"
#include "util/byte_source.hpp"

namespace vexo {
namespace {

using test::CertTextOf;
using test::FileTextOf;
using test::FixturePath;
using test::ReadFile;
using test::RunStep;
using test::StepReport;
using test::ToBase64;

// The content the fixtures are checked against: the attached text must equal its base64, and the
// detached fixture is verified with these bytes.
std::vector<unsigned char> Content() {
    return ReadFile(FixturePath("content.bin"));
}

// The signed data of a fixture with one byte of its content, or its last byte (inside the
// signature), changed.
std::string AlteredContent(const std::string& name) {
    // The content is searched for rather than addressed by a fixed offset, so this works for any
    // fixture that holds it in one piece. One with the content split up, or left out, ends in the
    // exception.
    std::vector<unsigned char> der = ReadFile(FixturePath(name));
    const std::vector<unsigned char> content = Content();
    auto at = std::search(der.begin(), der.end(), content.begin(), content.end());
    if (at == der.end()) throw std::runtime_error("content not found in " + name);
    // Flipping one bit in place changes no length octet, so the structure still parses and the
    // failure comes from the digest or signature check and not from the parser.
    at[3] ^= 0x01;
    return ToBase64(der);
}
std::string AlteredSignature(const std::string& name) {
    // No content is needed here: the signer info closes the structure, and its signature value
    // comes last when no unsigned attributes follow it.
    std::vector<unsigned char> der = ReadFile(FixturePath(name));
    der.back() ^= 0x01;
    return ToBase64(der);
}

// Holds what a caller of VerifyPKCS7 keeps between calls, and two Verify overloads that turn one
// call into a StepReport of status and message. Each test gets a new instance, so nothing cached
// is carried from one test to the next.
class VerifyPKCS7Test : public ::testing::Test {
protected:
    void SetUp() override { InitCryptoLibrary(cryptoReady_); }

    // Verifies with the content attached.
    StepReport Verify(const std::string& text, VerifiedSignedData& result) {
        // No certificate is given and detached is false, so the null content pointer and zero
        // length describe content that sits inside the signed data.
        return Verify(text.c_str(), nullptr, false, nullptr, 0, result);
    }
    // The full form, for detached content, a given certificate or a null text. It passes its
    // arguments on unchanged, so null pointers reach VerifyPKCS7 as they are.
    StepReport Verify(const char* text, const char* certText, bool detached, const unsigned char* content,
                      std::size_t length, VerifiedSignedData& result) {
        // The content's text is kept on success only, as the native keeps it.
        std::string written;
        // The sink writes to a local string, so whatever a failing verification has already
        // produced is dropped and contentText_ keeps its earlier value.
        StringSink sink(written);
        return RunStep([&](Operation& op) {
            const int status = VerifyPKCS7(op, cryptoReady_, storage_, certs_, text, certText, detached, content,
                                           length, sink, result);
            // Moved on status 0 even when nothing was written: an empty content or a detached
            // verification therefore leaves contentText_ empty.
            if (status == 0) contentText_ = std::move(written);
            return status;
        });
    }

    // Starts false and is set by SetUp. VerifyPKCS7 looks at this flag, so a test can put it back
    // to false to act as a caller that never initialised.
    bool cryptoReady_ = false;
    ResultStorage storage_;
    // Shared by the calls of one test, so a certificate met in a first verification can be found
    // again in a second.
    CertCache certs_;
    std::string contentText_;  // the attached content's base64 of the last verification that succeeded
};

TEST_F(VerifyPKCS7Test, AttachedContentAndTheSignerCertificate) {
    // One fixture has signed attributes and the other has none. With them the signature covers the
    // attributes, which carry the content's digest; without them it covers the content's digest
    // directly. Both must return the same content.
    for (const char* fixture : {"p7_attached.der", "p7_noattr.der"}) {
        VerifiedSignedData result;
        const StepReport report = Verify(FileTextOf(fixture), result);
        ASSERT_EQ(0, report.status) << fixture << ": " << report.message;
        EXPECT_EQ(ToBase64(Content()), contentText_) << fixture;
        EXPECT_TRUE(report.message.empty());
    }
    // The same result object takes both verifications, so the second check also shows that the
    // signer's text is replaced and not kept from the first.
    VerifiedSignedData result;
    ASSERT_EQ(0, Verify(FileTextOf("p7_attached.der"), result).status);
    EXPECT_EQ(CertTextOf("signer.pem"), result.signerCertText);
    // An expired signer from an issuer trusted nowhere still verifies.
    ASSERT_EQ(0, Verify(FileTextOf("p7_noattr.der"), result).status);
    EXPECT_EQ(CertTextOf("expired.pem"), result.signerCertText);
}

TEST_F(VerifyPKCS7Test, ContentOfManyReadsComesBackWhole) {
    // Lengths around the pieces the content is read in and around the groups of three of its
    // text; DER as the library signs, and BER with indefinite lengths and the content in pieces
    // as streaming signers write it.
    const test::TempFolder dir;
    for (const bool streamed : {false, true}) {
        // The lengths leave different remainders when divided by three: 65536 is 3 * 21845 + 1,
        // 196609 is 3 * 65536 + 1, and 3 * 196608 + 2 is 589826. The base64 text thus ends in two
        // pad characters, two, and one.
        for (const std::size_t length : {std::size_t{65536}, std::size_t{196609}, std::size_t{3 * 196608 + 2}}) {
            std::vector<unsigned char> content(length);
            // The i / 251 term keeps the pattern from repeating every 256 bytes. Between i and i +
            // 65536 the first term is the same modulo 256, but the second grows by 261 or 262, so
            // a piece that is lost, doubled or swapped changes the content.
            for (std::size_t i = 0; i < length; ++i) content[i] = static_cast<unsigned char>(i * 7 + i / 251);
            test::WriteFile(dir.file("content"), content);
            std::vector<std::string> args = {"cms",
                                             "-sign",
                                             "-binary",
                                             "-nodetach",
                                             "-noattr",
                                             "-md",
                                             "sha256",
                                             "-outform",
                                             "DER",
                                             "-in",
                                             dir.file("content"),
                                             "-signer",
                                             FixturePath("signer.pem"),
                                             "-inkey",
                                             FixturePath("signer.key"),
                                             "-out",
                                             dir.file("signed.der")};
            // With -stream openssl writes the content as a series of octet strings under
            // indefinite lengths; without it the length is known beforehand and the output is
            // plain DER.
            if (streamed) args.push_back("-stream");
            ASSERT_EQ(0, test::RunOpenssl(args, dir.file("log")));
            VerifiedSignedData result;
            ASSERT_EQ(0, Verify(ToBase64(ReadFile(dir.file("signed.der"))), result).status)
                << length << " " << streamed;
            EXPECT_EQ(ToBase64(content), contentText_) << length << " " << streamed;

            // One changed content byte is found on both roads.
            std::vector<unsigned char> der = ReadFile(dir.file("signed.der"));
            // Forty bytes are enough to find the place, and starting at offset 100 keeps the match
            // within the first piece of a streamed message, where no inner header interrupts it.
            // The byte changed below is then content byte 105.
            auto at = std::search(der.begin(), der.end(), content.begin() + 100, content.begin() + 140);
            ASSERT_NE(der.end(), at);
            at[5] ^= 0x01;
            // The earlier success filled result and contentText_, so this checks the status and
            // message only.
            const StepReport altered = Verify(ToBase64(der), result);
            EXPECT_EQ(36879, altered.status) << length << " " << streamed;
            EXPECT_EQ("verify error!!", altered.message);
        }
    }
}

TEST_F(VerifyPKCS7Test, CertificateSetsParsedApartGiveTheWholeParsersVerdict) {
    // The signer among other certificates, alone, absent, or beside a certificate that does not
    // parse; each verified twice, the second time from the certificates parsed the first time.
    const test::TempFolder dir;
    const std::vector<unsigned char> content = Content();
    test::WriteFile(dir.file("content"), content);
    std::string others;
    // The three PEM texts are joined into one file because -certfile reads a series of
    // certificates from a single file. None of them is the signer.
    for (const char* name : {"ca.pem", "ec.pem", "years.pem"}) {
        const std::vector<unsigned char> pem = ReadFile(FixturePath(name));
        others.append(pem.begin(), pem.end());
    }
    test::WriteFile(dir.file("others.pem"), others);
    // Signs the same content each time with a different set of certificates. Every call overwrites
    // signed.der and returns its bytes, so the results stay independent. A failing openssl run is
    // reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
    auto signedWith = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"cms",      "-sign",
                                         "-binary",  "-nodetach",
                                         "-md",      "sha256",
                                         "-outform", "DER",
                                         "-in",      dir.file("content"),
                                         "-signer",  FixturePath("signer.pem"),
                                         "-inkey",   FixturePath("signer.key"),
                                         "-out",     dir.file("signed.der")};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(0, test::RunOpenssl(args, dir.file("log")));
        return ReadFile(dir.file("signed.der"));
    };
    const std::vector<unsigned char> withOthers = signedWith({"-certfile", dir.file("others.pem")});
    std::vector<unsigned char> brokenOther = withOthers;
    const std::vector<unsigned char> ca = test::CertDer(test::LoadPemCert("ca.pem").get());
    // The embedded certificate is found by its full encoding. Its outer header is 30 82 and two
    // length bytes, so index 4 is the tag of the inner SEQUENCE: 0x30 becomes 0x31, a SET, and the
    // length after it still fits.
    auto at = std::search(brokenOther.begin(), brokenOther.end(), ca.begin(), ca.end());
    ASSERT_NE(brokenOther.end(), at);
    at[4] ^= 0x01;  // the certificate's inner SEQUENCE is no longer one

    // The two failures happen at different stages. Without certificates the structure parses but
    // no signer certificate is there to check with, hence the verify message. With a broken
    // neighbour the whole input is refused as unparsable, although the signer's own certificate is
    // intact.
    const struct {
        const char* what;
        std::vector<unsigned char> der;
        int status;
        const char* message;
    } cases[] = {
        {"signer alone", signedWith({}), 0, ""},
        {"signer among others", withOthers, 0, ""},
        {"no certificates", signedWith({"-nocerts"}), 36879, "verify error!!"},
        {"another certificate broken", brokenOther, 36879, "openssl d2i_PKCS7 error!!"},
    };
    for (const auto& c : cases) {
        // The second round gets a new result but the same certs_ and storage_, so a verdict that
        // depends on what was cached would differ between round 0 and round 1. This covers the
        // failures too: a refused set must be refused again.
        for (int round = 0; round < 2; ++round) {
            VerifiedSignedData result;
            const StepReport report = Verify(ToBase64(c.der), result);
            EXPECT_EQ(c.status, report.status) << c.what << " " << round;
            EXPECT_EQ(c.message, report.message) << c.what << " " << round;
            // After a failure contentText_ still holds the text of an earlier success, so neither
            // it nor the signer is compared.
            if (c.status != 0) continue;
            EXPECT_EQ(CertTextOf("signer.pem"), result.signerCertText) << c.what << " " << round;
            EXPECT_EQ(ToBase64(content), contentText_) << c.what << " " << round;
        }
    }
}

// What one road of verification gives for a text held in bytes (zero bytes and what follows
// them included).
struct RoadResult {
    // Minus one stands until a run fills it in, so a result that was never run does not look like
    // a success.
    int status = -1;
    std::string message;
    std::string content;
    std::string signer;
};

// Compares all four parts, so two roads that fail with the same status but a different message
// count as different.
bool operator==(const RoadResult& a, const RoadResult& b) {
    return a.status == b.status && a.message == b.message && a.content == b.content && a.signer == b.signer;
}

// Used by the test framework when a comparison fails. The content and signer are shown as sizes,
// since the content's text can be over a hundred thousand characters long.
std::ostream& operator<<(std::ostream& out, const RoadResult& r) {
    return out << r.status << " \"" << r.message << "\" content of " << r.content.size() << " signer of "
               << r.signer.size();
}

// Runs each text through both VerifyPKCS7 on a byte source and VerifyPKCS7WholeText, and demands
// equal results. For damaged texts no verdict is written down: the whole-text road is the
// reference, whatever it answers.
TEST_F(VerifyPKCS7Test, TheOnePassRoadGivesTheWholeTextRoadsResult) {
    const test::TempFolder dir;
    // Signs generated content of the given length with signed attributes, and returns the DER. The
    // i / 509 term shifts the pattern so that blocks of 256 bytes do not all look alike.
    auto signedOf = [&](std::size_t length) {
        std::vector<unsigned char> content(length);
        for (std::size_t i = 0; i < length; ++i) content[i] = static_cast<unsigned char>(i * 13 + i / 509);
        test::WriteFile(dir.file("content"), content);
        EXPECT_EQ(0, test::RunOpenssl({"cms", "-sign", "-binary", "-nodetach", "-md", "sha256", "-outform", "DER",
                                       "-in", dir.file("content"), "-signer", FixturePath("signer.pem"), "-inkey",
                                       FixturePath("signer.key"), "-out", dir.file("signed.der")},
                                      dir.file("log")));
        return ReadFile(dir.file("signed.der"));
    };
    // The text is passed with its length, not as a C string, so a zero byte and what follows it do
    // reach the code under test. Apart from the function called, both roads get the same arguments
    // and share the fixture's storage and cache.
    auto run = [&](const std::string& bytes, bool inPieces) {
        const MemoryByteSource text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        RoadResult r;
        std::string written;
        StringSink sink(written);
        VerifiedSignedData result;
        const StepReport report = RunStep([&](Operation& op) {
            return inPieces
                       ? VerifyPKCS7(op, cryptoReady_, storage_, certs_, text, nullptr, false, nullptr, 0, sink, result)
                       : VerifyPKCS7WholeText(op, cryptoReady_, storage_, certs_, text, nullptr, false, nullptr, 0,
                                              sink, result);
        });
        r.status = report.status;
        r.message = report.message;
        // A failing road may have written some content before it noticed, so content is compared
        // on success only. The signer's text is compared in both cases: a failure that fills it on
        // one road alone shows up as a difference.
        if (r.status == 0) r.content = written;
        r.signer = result.signerCertText;
        return r;
    };
    // A CR LF also where the first piece of text ends, so that it is split between two pieces.
    auto brokenAtPiece = [](std::string text) {
        // A piece is 65536 characters. Inserting at 65535 makes the CR the last character of the
        // first piece and the LF the first of the second. A text no longer than one piece is
        // returned unchanged.
        const std::size_t piece = 64 * 1024;
        if (text.size() > piece) text.insert(piece - 1, "\r\n");
        return text;
    };

    // Content lengths at the boundaries of the content's length octets and around the pieces the
    // text is decoded in (3 * 16 KiB bytes a piece).
    std::vector<std::size_t> lengths = {0, 1, 2, 3, 4, 127, 128, 255, 256, 65535, 65536, 3 * 65536 + 1};
    // 49152 bytes encode to exactly 65536 characters. The certificate and signature add to the
    // content, so contents somewhat shorter than a piece place the structure's later parts at the
    // boundary. Of the 1541 lengths around each boundary, only multiples of 97 and three fixed
    // distances are kept, as each one costs an openssl run.
    for (std::size_t piece = 49152; piece <= 2 * 49152; piece += 49152)
        for (std::size_t around = piece - 1500; around <= piece + 40; around += 1)
            if (around % 97 == 0 || around + 1400 == piece || around + 1300 == piece || around == piece)
                lengths.push_back(around);
    for (const std::size_t length : lengths) {
        const std::vector<unsigned char> der = signedOf(length);
        const std::string text = ToBase64(der);
        std::vector<unsigned char> alteredDer = der;
        // For long contents the middle byte is content; for short ones it falls in the surrounding
        // structure. Either way both roads must agree on the outcome.
        alteredDer[alteredDer.size() / 2] ^= 0x01;
        std::string badInContent = text;
        badInContent[text.size() / 3] = '*';
        std::string badAtEnd = text;
        // The text is made of groups of four, so the fifth character from the end closes the last
        // group but one. The damage comes after almost all of the input has been consumed.
        badAtEnd[text.size() - 5] = '.';
        std::string loneCr = brokenAtPiece(text);
        // Index 65536 holds the inserted LF, which becomes an ordinary letter and leaves the CR
        // alone at the end of the first piece. The size check skips texts where nothing was
        // inserted.
        if (loneCr.size() > text.size()) loneCr[64 * 1024] = 'A';
        // Each form is a change to the text, not to the signed data, except the last, which
        // encodes altered DER. "QU" is half a group, "QUJD" a full one and "QQ==" a padded one, so
        // input after the proper end is tried in each of these shapes. The zero byte is built as a
        // one-character string, because a literal would end there.
        const struct {
            const char* what;
            std::string bytes;
        } forms[] = {
            {"plain", text},
            {"ended by a zero byte", text + std::string(1, '\0') + "not read"},
            {"LF every 64", test::WithLineBreaks(text, 64, "\n")},
            {"CR LF every 76", test::WithLineBreaks(text, 76, "\r\n")},
            {"CR LF across pieces", brokenAtPiece(text)},
            {"CR without LF across pieces", loneCr},
            {"CR at the end", text + "\r"},
            {"extra characters", text + "QU"},
            {"extra groups", text + "QUJD"},
            {"a pad group after", text + "QQ=="},
            {"cut short", text.substr(0, text.size() - 8)},
            {"cut inside the content", text.substr(0, text.size() / 2)},
            {"not base64 in the content", badInContent},
            {"not base64 near the end", badAtEnd},
            {"a byte changed", ToBase64(alteredDer)},
        };
        for (const auto& form : forms) {
            // The whole-text road runs first for each form; both roads start from an empty result
            // and an empty sink.
            const RoadResult whole = run(form.bytes, false);
            EXPECT_EQ(whole, run(form.bytes, true)) << length << ": " << form.what;
        }
        // Equality alone would hold if both roads refused everything. The unaltered text must
        // therefore succeed and return content text of the length expected for that many bytes.
        EXPECT_EQ(0, run(text, true).status) << length;
        EXPECT_EQ(Base64TextLength(length), run(text, true).content.size()) << length;
    }
}

TEST_F(VerifyPKCS7Test, EmptyContent) {
    VerifiedSignedData result;
    // A value left from before makes the emptiness meaningful: it can only come from a successful
    // call that wrote no content.
    contentText_ = "AQID";
    ASSERT_EQ(0, Verify(FileTextOf("p7_empty.der"), result).status);
    EXPECT_TRUE(contentText_.empty());
}

TEST_F(VerifyPKCS7Test, Refusals) {
    // Status 36900 marks input refused before decoding, 36879 a failure after that, with the
    // message naming the step. The five bytes given as "not a PKCS#7" are a well-formed SEQUENCE
    // holding the integer 1, so base64 and DER are both fine and only the type is wrong.
    const struct {
        const char* what;
        std::string text;
        int status;
        const char* message;
    } cases[] = {
        {"empty", "", 36900, "input base64p7signdata error!!"},
        {"one character", "M", 36900, "input base64p7signdata error!!"},
        {"not base64", "not base64 at all", 36879, "openssl d2i_PKCS7 error!!"},
        {"not a PKCS#7", ToBase64({0x30, 0x03, 0x02, 0x01, 0x01}), 36879, "openssl d2i_PKCS7 error!!"},
        {"enveloped data", FileTextOf("p7_enveloped.der"), 36879, "openssl PKCS7_get_signer_info error!!"},
        {"two signers", FileTextOf("p7_two_signers.der"), 36879, "openssl sk_PKCS7_SIGNER_INFO_num error!!"},
        {"content outside", FileTextOf("p7_detached.der"), 36879, "verify error!!"},
        {"altered content", AlteredContent("p7_attached.der"), 36879, "verify error!!"},
        {"altered content, no signed attributes", AlteredContent("p7_noattr.der"), 36879, "verify error!!"},
        {"altered signature", AlteredSignature("p7_attached.der"), 36879, "verify error!!"},
        {"altered signature, no signed attributes", AlteredSignature("p7_noattr.der"), 36879, "verify error!!"},
    };
    for (const auto& c : cases) {
        VerifiedSignedData result;
        // Preset so that the check below can tell an untouched result from a cleared one: a
        // refusal leaves the caller's signer text alone.
        result.signerCertText = "before";
        // Published as jniVerifyPKCS7 publishes it.
        Report report;
        // AsNative returns the status and publishes it together with the message. The operation's
        // copies and the published ones in the report are compared separately, since with other
        // Publish values they may differ.
        EXPECT_EQ(c.status, test::AsNative(report, Publish::statusAndMessage,
                                           [&](Operation& op) {
                                               std::string content;
                                               StringSink sink(content);
                                               return VerifyPKCS7(op, cryptoReady_, storage_, certs_, c.text.c_str(),
                                                                  nullptr, false, nullptr, 0, sink, result);
                                           }))
            << c.what;
        EXPECT_EQ(c.status, report.opStatus) << c.what;
        EXPECT_EQ(c.message, report.opMessage.view()) << c.what;
        EXPECT_EQ(c.status, report.status) << c.what;
        EXPECT_EQ(c.message, report.message.view()) << c.what;
        EXPECT_EQ("before", result.signerCertText) << c.what;
        // What the crypto library queued on the way is not left for a later report.
        EXPECT_EQ(0u, ERR_peek_error()) << c.what;
    }
    // A null text is refused with the same status as an empty one.
    VerifiedSignedData result;
    EXPECT_EQ(36900, Verify(nullptr, nullptr, false, nullptr, 0, result).status);
}

TEST_F(VerifyPKCS7Test, RefusedBeforeTheCryptoLibraryIsInitialised) {
    // SetUp has already initialised the library itself; clearing the flag is enough, which shows
    // that the flag decides. The text given is one that otherwise verifies.
    cryptoReady_ = false;
    VerifiedSignedData result;
    const StepReport report = Verify(FileTextOf("p7_attached.der"), result);
    EXPECT_EQ(36898, report.status);
    EXPECT_EQ("No init crypto!!", report.message);
}

TEST_F(VerifyPKCS7Test, DetachedContentIsGivenSeparately) {
    const std::string text = FileTextOf("p7_detached.der");
    const std::vector<unsigned char> content = Content();
    // The signed data stays as it is and only the separate content changes, by one bit of its
    // first byte.
    std::vector<unsigned char> altered = content;
    altered[0] ^= 0x20;

    VerifiedSignedData result;
    ASSERT_EQ(0, Verify(text.c_str(), nullptr, true, content.data(), content.size(), result).status);
    // Detached content is not handed back: the caller has it already, and nothing is written to
    // the sink.
    EXPECT_TRUE(contentText_.empty());
    EXPECT_EQ(CertTextOf("signer.pem"), result.signerCertText);
    const StepReport alteredContent = Verify(text.c_str(), nullptr, true, altered.data(), altered.size(), result);
    EXPECT_EQ(36879, alteredContent.status);
    EXPECT_EQ("verify error!!", alteredContent.message);
    // Missing content gives the input status 36900 and its own message, unlike content that is
    // present but does not match, which gives 36879.
    const StepReport noContent = Verify(text.c_str(), nullptr, true, nullptr, 0, result);
    EXPECT_EQ(36900, noContent.status);
    EXPECT_EQ("input src data error!!", noContent.message);
}

TEST_F(VerifyPKCS7Test, DetachedContentWithADigestNoOneKnowsIsRefusedWithoutLoss) {
    // The digest algorithm list names SHA-256 with its last arc changed: no digest can be set up.
    std::vector<unsigned char> der = ReadFile(FixturePath("p7_detached.der"));
    // The object identifier with its tag 06 and length 09. Replacing the final 01 by 7F keeps the
    // length, so the structure still parses.
    const std::vector<unsigned char> sha256 = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    // The search stops at the first match, which is the digest list near the start of the signed
    // data. Later uses of the identifier, such as the one in the signer info, keep their value.
    auto at = std::search(der.begin(), der.end(), sha256.begin(), sha256.end());
    ASSERT_NE(der.end(), at);
    at[sha256.size() - 1] = 0x7F;
    const std::string text = ToBase64(der);
    const std::vector<unsigned char> content = Content();

    VerifiedSignedData result;
    // The right content is supplied, so the refusal comes from the digest alone and is reported as
    // a failed verification, not as a parse error.
    const StepReport report = Verify(text.c_str(), nullptr, true, content.data(), content.size(), result);
    EXPECT_EQ(36879, report.status);
    EXPECT_EQ("verify error!!", report.message);
}

TEST_F(VerifyPKCS7Test, AGivenCertificateMustParseButTakesNoPart) {
    const std::string text = FileTextOf("p7_attached.der");
    VerifiedSignedData result;
    // Any certificate, even another one than the signer's.
    EXPECT_EQ(0, Verify(text.c_str(), CertTextOf("years.pem").c_str(), false, nullptr, 0, result).status);
    EXPECT_EQ(0, Verify(text.c_str(), "ab", false, nullptr, 0, result).status);  // two characters: none given
    // Four characters are long enough to count as a given certificate and decode to three bytes,
    // which are none. The whole verification is refused, although the signed data would pass by
    // itself.
    const StepReport report = Verify(text.c_str(), "abcd", false, nullptr, 0, result);
    EXPECT_EQ(36879, report.status);
    EXPECT_EQ("d2i_X509 ucax509Cert error!!", report.message);
}

}  // namespace
}  // namespace vexo
