/*
 * Signs bytes and files into attached or detached PKCS#7 text, with a software key and with a key
 * on a token, and compares the text with a plainly built signature or lets openssl and the
 * project's own verification judge it. Both fixtures own a Library: its token state supplies the
 * signer, and a successful signing leaves its text in results.pkcs7Data. Tests of refusals
 * therefore put "earlier" there first and expect to find it again. The token tests must open the
 * token and select a certificate before they can sign.
 */
#include "main/pkcs7/sign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/signing_support.hpp"
#include "main/pkcs7/verify.hpp"
#include "main/token/cert_selection.hpp"
#include "main/token/current_signer.hpp"
#include "main/token/driver_session.hpp"
#include "state/library.hpp"
#include "state/publish.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/file_faults.hpp"
#include "support/operation_runner.hpp"
#include "util/base64.hpp"
#include "util/base64_writer.hpp"

namespace vexo {
namespace {

using test::AsNative;
using test::AsOperation;
using test::Bytes;
using test::PlainSignature;
using test::RunStep;
using test::StepReport;
using test::TempFolder;

// The same length gives the same bytes each time, and a shorter content is the start of a longer
// one. The first bytes are 0, 3, 7, 11 and 15: for i = 4, 124 >> 3 is 15.
Bytes Content(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((i * 31) >> 3);  // zero bytes too
    return bytes;
}

// Content lengths of the nested elements of attached signed data, outermost first: content info,
// [0], signed data, inner content info, [0], octet string.
std::vector<std::size_t> NestedLengths(const std::string& text) {
    // The walk below counts elements and does not look at their tags, so the text must be attached
    // signed data with definite lengths.
    Bytes der;
    DecodeBase64Text(text.data(), text.size(), der);
    std::vector<std::size_t> lengths;
    const unsigned char* p = der.data();
    long remaining = static_cast<long>(der.size());
    // Skips this many whole elements, then enters the next one.
    for (int skip : {0, 1, 0, 2, 1, 0}) {
        // The skips pass the content type before the first [0], then the version and the digest
        // algorithms before the inner content info, then its content type before the second [0]. A
        // skip of 0 enters the first element inside.
        long length = 0;
        int tag = 0, cls = 0;
        for (int i = 0;; ++i) {
            const unsigned char* start = p;
            ASN1_get_object(&p, &length, &tag, &cls, remaining);
            // Only the header has been passed here. After the break p stands at the element's
            // content, so the next round starts one level deeper; a skipped element has its
            // content passed as well.
            remaining -= static_cast<long>(p - start);
            if (i == skip) break;
            p += length;
            remaining -= length;
        }
        lengths.push_back(static_cast<std::size_t>(length));
    }
    return lengths;
}

// Signing as the natives sign, with the signer of the library's token; the text is kept as
// pkcs7Data on success only.
StepReport RunSign(Library& library, const unsigned char* data, std::size_t length) {
    return RunStep([&](Operation& op) { return test::SignAndKeep(op, library, data, length); });
}
StepReport RunSignFile(Library& library, const char* path) {
    return RunStep([&](Operation& op) { return test::SignFileAndKeep(op, library, path); });
}

// The certificate and key are made once and shared by the suite, while each test gets a fresh
// Library that holds its own references to them. A test may therefore swap or drop its signer
// without harm to the next one.
class SoftSigning : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // This flag is used for the call only; SetUp marks each test's own library as ready.
        bool cryptoReady = false;
        InitCryptoLibrary(cryptoReady);
        folder_ = std::make_unique<TempFolder>();
        test::MakeCertificate(*folder_, "signer", "rsa:2048");
        cert_ = test::LoadCertificate(folder_->file("signer-cert.der"));
        key_ = test::LoadPrivateKey(folder_->file("signer-key.pem"));
    }
    static void TearDownTestSuite() {
        cert_.reset();
        key_.reset();
        folder_.reset();
    }
    void SetUp() override {
        // With this token type the signer is taken from softToken, so no driver or slot is needed.
        library_.token.settings.tokenType = TokenType::software;
        library_.cryptoReady = true;
        UseSigner(cert_.get(), key_.get());
    }
    // The references are raised before the owners take them, so the caller keeps its own and may
    // pass pointers from temporaries. Null leaves that part of the signer empty, which the refusal
    // cases use.
    void UseSigner(X509* cert, EVP_PKEY* key) {
        if (cert) X509_up_ref(cert);
        if (key) EVP_PKEY_up_ref(key);
        library_.token.softToken.softTokenCert.reset(cert);
        library_.token.softToken.softTokenKey.reset(key);
    }
    StepReport Sign(const unsigned char* data, std::size_t length) { return RunSign(library_, data, length); }
    StepReport SignFile(const char* path) { return RunSignFile(library_, path); }

    Library library_;
    // Kept for the whole suite, since a later test adds an EC certificate and key to it.
    static std::unique_ptr<TempFolder> folder_;
    static Owned<X509> cert_;
    static Owned<EVP_PKEY> key_;
};
std::unique_ptr<TempFolder> SoftSigning::folder_;
Owned<X509> SoftSigning::cert_;
Owned<EVP_PKEY> SoftSigning::key_;

TEST_F(SoftSigning, BytesEqualThePlainConstructionAtEveryLengthBoundary) {
    // Every length up to 300 crosses the short and one-byte length forms of the inner elements;
    // around 2^16 and 2^24 each nested element in turn crosses to a longer length form.
    std::set<std::size_t> lengths;
    for (std::size_t n = 1; n <= 300; ++n) lengths.insert(n);
    for (std::size_t limit : {std::size_t{1} << 16, std::size_t{1} << 24}) {
        // A sample signature at the limit shows how many bytes each nested element holds beyond
        // the content.
        const std::vector<std::size_t> nested = NestedLengths(PlainSignature(cert_.get(), key_.get(), Content(limit)));
        // level - limit is that surplus, so taking it from the limit gives the content length at
        // which the element is about as long as the limit. The octet string has no surplus: at
        // 65536 its lengths run from 65534 to 65537, and DER needs a third length byte from 65536
        // on.
        for (std::size_t level : nested)
            for (std::size_t n = limit - (level - limit) - 2; n <= limit - (level - limit) + 1; ++n) lengths.insert(n);
    }
    for (std::size_t n : lengths) {
        const Bytes content = Content(n);
        ASSERT_EQ(status::ok, Sign(content.data(), content.size()).status) << n;
        // The whole text can be compared because an RSA signature with PKCS#1 v1.5 padding comes
        // out the same each time for the same key and content.
        ASSERT_EQ(PlainSignature(cert_.get(), key_.get(), content), library_.results.pkcs7Data.text)
            << "content length " << n;
    }
}

TEST_F(SoftSigning, DetachedSignatureAndCertificateText) {
    const Bytes content = Content(1000);
    std::string text;
    const Signer signer = CurrentSigner(library_.cryptoReady, library_.token);
    ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                  // SignData is called directly, with a sink of the test's own, so the text lands
                  // here and pkcs7Data is not touched.
                  StringSink sink(text);
                  return SignData(op, signer, content.data(), content.size(), true, sink);
              }));
    EXPECT_EQ(PlainSignature(cert_.get(), key_.get(), content, true), text);
    // The signature carries the signer certificate's own encoding.
    VerifiedSignedData verified;
    std::string noContent;
    StringSink noContentSink(noContent);
    ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                  // The content is not in the signature, so verification gets the original bytes
                  // beside the text.
                  return VerifyPKCS7(op, library_.cryptoReady, library_.results.storage, library_.certs, text.c_str(),
                                     nullptr, true, content.data(), content.size(), noContentSink, verified);
              }));
    EXPECT_EQ(test::ToBase64(test::CertDer(cert_.get())), verified.signerCertText);
}

TEST_F(SoftSigning, PeersAcceptTheSignature) {
    // Zero bytes inside and at the end show that lengths are used and not terminators. Seven bytes
    // also leave one over after two groups of three, so their Base64 text ends in padding.
    const Bytes content = {'a', 0, 'b', 0, 0, 'c', 0};
    ASSERT_EQ(status::ok, Sign(content.data(), content.size()).status);
    const test::PeerVerdict peer = test::VerifyWithOpenssl(library_.results.pkcs7Data.text);
    ASSERT_TRUE(peer.verified);
    EXPECT_EQ(content, peer.content);
    EXPECT_EQ(1, peer.signerCount);
    EXPECT_EQ(NID_sha256, peer.digestNid);
    ASSERT_TRUE(peer.signer);
    EXPECT_EQ(0, X509_cmp(cert_.get(), peer.signer.get()));

    VerifiedSignedData ours;
    std::string ourContent;
    StringSink ourContentSink(ourContent);
    ASSERT_EQ(status::ok, test::AsOperation([&](Operation& op) {
                  return VerifyPKCS7(op, library_.cryptoReady, library_.results.storage, library_.certs,
                                     library_.results.pkcs7Data.text.c_str(), nullptr, false, nullptr, 0,
                                     ourContentSink, ours);
              }));
    std::string contentText;
    // The verification writes the content to its sink as Base64 text, so the expected value is
    // encoded before the comparison.
    ASSERT_TRUE(EncodeBase64Text(content.data(), content.size(), contentText));
    EXPECT_EQ(contentText, ourContent);
}

// An ECDSA signature is often shorter than the key's largest: the text is then written again around
// it. Every signature, of either length, is one openssl takes with the content.
TEST_F(SoftSigning, SignaturesShorterThanTheKeysLargestAreFramedAnew) {
    test::MakeCertificate(*folder_, "ec", "ec -pkeyopt ec_paramgen_curve:P-256");
    // Both loaded objects are temporaries that end with this statement; the references taken by
    // UseSigner keep them alive for the signing.
    UseSigner(test::LoadCertificate(folder_->file("ec-cert.der")).get(),
              test::LoadPrivateKey(folder_->file("ec-key.pem")).get());
    const Bytes content = Content(100 * 1024 + 2);
    std::set<std::size_t> lengths;
    // In a P-256 signature each of the two numbers takes 33 bytes when its top bit is set and
    // usually 32 otherwise, so the encoding is mostly 70, 71 or 72 bytes long. Twelve signatures
    // of one length are very unlikely.
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(status::ok, Sign(content.data(), content.size()).status) << i;
        Bytes der;
        DecodeBase64Text(library_.results.pkcs7Data.text.data(), library_.results.pkcs7Data.text.size(), der);
        // Content and certificate stay the same, so a different total can come only from the
        // signature and the lengths around it.
        lengths.insert(der.size());
        const test::PeerVerdict peer = test::VerifyWithOpenssl(library_.results.pkcs7Data.text);
        ASSERT_TRUE(peer.verified) << i;
        EXPECT_EQ(content, peer.content) << i;
    }
    EXPECT_GT(lengths.size(), 1u) << "every signature had the same length";
}

TEST_F(SoftSigning, RefusalsKeepTheEarlierSignature) {
    // The key is sound but of a kind PKCS#7 signing does not take, so the failure comes from the
    // library and not from a missing signer.
    Owned<EVP_PKEY> ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    // The certificate's public key alone: the signature cannot be made.
    EVP_PKEY* publicOnly = X509_get_pubkey(cert_.get());
    // X509_get_pubkey returns a new reference, which this owner frees at the end of the test.
    Owned<EVP_PKEY> publicHolder(publicOnly);
    // Four bytes with the closing zero. The case that is too large claims far more than that, so
    // it must be refused on the length alone, before the data is read.
    const unsigned char data[] = "abc";
    // Each row spoils one thing and leaves the rest usable, so the expected message can come from
    // that check only. The row without data still gives length 3, which tells the pointer check
    // from the length check.
    const struct {
        const char* name;
        X509* cert;
        EVP_PKEY* key;
        const unsigned char* data;
        std::size_t length;
        int status;
        const char* message;
    } cases[] = {
        {"no data", cert_.get(), key_.get(), nullptr, 3, status::missingInput, "no signdata!!"},
        {"length 0", cert_.get(), key_.get(), data, 0, status::missingInput, "no signdataSize!!"},
        {"no certificate", nullptr, key_.get(), data, 3, status::pkcs12NoCert, "no pkcs12Cert_NoCert!!"},
        {"no key", cert_.get(), nullptr, data, 3, status::pkcs12NoKey, "no pkcs12Cert_NoKey!!"},
        {"key that cannot sign PKCS#7", cert_.get(), ed25519.get(), data, 3, status::signFailed,
         "Crypto Lib Error(PKCS7_dataFinal)!!"},
        {"public key only", cert_.get(), publicOnly, data, 3, status::signFailed,
         "Crypto Lib Error(PKCS7_dataFinal)!!"},
        {"too large", cert_.get(), key_.get(), data, MaxSignableLength(cert_.get(), key_.get()) + 1, status::tooLarge,
         "signdata too large!!"},
    };
    for (const auto& c : cases) {
        // Set again for every row, so a text lost in one row cannot pass unnoticed in the next.
        library_.results.pkcs7Data = HandedText(std::string("earlier"));
        UseSigner(c.cert, c.key);
        // Published as jniSignPKCS7 publishes it.
        EXPECT_EQ(c.status, AsNative(library_.report, Publish::statusAndMessage,
                                     [&](Operation& op) { return test::SignAndKeep(op, library_, c.data, c.length); }))
            << c.name;
        // The result must arrive in both pairs of the report: opStatus with opMessage, and status
        // with message.
        EXPECT_EQ(c.status, library_.report.opStatus) << c.name;
        EXPECT_EQ(c.message, library_.report.opMessage.view()) << c.name;
        EXPECT_EQ(c.status, library_.report.status) << c.name;
        EXPECT_EQ(c.message, library_.report.message.view()) << c.name;
        EXPECT_EQ("earlier", library_.results.pkcs7Data.text) << c.name;
    }
}

TEST_F(SoftSigning, AnErrorLeftQueuedEarlierDoesNotFailIt) {
    // OpenSSL keeps an error queue for each thread. This entry stands for one left by other work,
    // and signing must neither fail because of it nor report its text.
    ERR_raise(ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE);
    const unsigned char data[] = "abc";
    const StepReport report = Sign(data, 3);
    EXPECT_EQ(status::ok, report.status);
    EXPECT_TRUE(report.message.empty());
}

TEST_F(SoftSigning, LimitLeavesRoomForTheWholeStructure) {
    const Bytes content = Content(100);
    const std::string text = PlainSignature(cert_.get(), key_.get(), content);
    // Four characters stand for three bytes, so this turns the text back into DER bytes and takes
    // off the content. Padding counts as bytes here, which makes the overhead at most two too
    // large.
    const std::size_t derOverhead = text.size() / 4 * 3 - content.size();
    const std::size_t limit = MaxSignableLength(cert_.get(), key_.get());
    // The text is what has to fit a Java array, so the limit is tested on the text length of
    // content and overhead together.
    EXPECT_LE(Base64Writer::TextLength(limit + derOverhead), kMaxJavaArrayLength);
    // The limit must not be needlessly low either: 1500 MiB are 1,572,864,000 bytes, which Base64
    // turns into 2,097,152,000 characters, still less than 2^31.
    EXPECT_GT(limit, std::size_t{1500} << 20);
}

// Linux counts in rchar the bytes that read calls return, whether they come from the disk or from
// the cache, so a difference of two readings tells how much was read between them.
std::uint64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line of the file is a name with a colon and a number, so the two extractions take one
    // line at a time.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    // Without the file or the entry both readings are 0, and so is their difference.
    return 0;
}

TEST_F(SoftSigning, Files) {
    TempFolder folder;
    test::WriteFile(folder.file("empty"), "");
    const Bytes content = Content(4 << 20);
    test::WriteFile(folder.file("four-mib"), content);

    library_.results.pkcs7Data = HandedText(std::string("earlier"));
    // Folders, devices and FIFOs are refused at once, unread: their reads fail or never end.
    const std::string fifo = folder.file("fifo");
    // Nobody writes to this FIFO. A blocking open for reading would wait for a writer, so the test
    // would hang if signing opened it that way.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const char* path :
         {"", "/nonexistent/file", folder.path().c_str(), "/dev/zero", "/dev/urandom", fifo.c_str()}) {
        const StepReport refused = SignFile(path);
        EXPECT_EQ(status::fileYieldsNoBytes, refused.status) << path;
        EXPECT_EQ("No File Err!", refused.message);
    }
    // An empty file and a null path get the same status as a path that cannot be opened.
    EXPECT_EQ(status::fileYieldsNoBytes, SignFile(folder.file("empty").c_str()).status);
    EXPECT_EQ(status::fileYieldsNoBytes, SignFile(nullptr).status);
    EXPECT_EQ("earlier", library_.results.pkcs7Data.text);

    // A sparse file larger than the limit is refused before it is read.
    const std::string big = folder.file("big");
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    // Sets the size without writing data, so a file one byte over the limit takes hardly any disk
    // space.
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(MaxSignableLength(cert_.get(), key_.get()) + 1)));
    ::close(fd);
    const std::uint64_t before = BytesReadByThisProcess();
    const StepReport tooLarge = SignFile(big.c_str());
    EXPECT_EQ(status::tooLarge, tooLarge.status);
    EXPECT_EQ("File too large Err!", tooLarge.message);
    // Less than 1 MiB may have been read. The allowance covers reading the counter itself, while
    // reading the big file would go far beyond it.
    EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t{1} << 20);

    // A refused file leaves nothing behind that would stop the next signing.
    ASSERT_EQ(status::ok, SignFile(folder.file("four-mib").c_str()).status);
    EXPECT_EQ(PlainSignature(cert_.get(), key_.get(), content), library_.results.pkcs7Data.text);
}

TEST_F(SoftSigning, AFileThatCannotBeReadWholeIsNotSignedUnderFileFaults) {
    // The faults come from a preloaded library; without it the files would read normally and be
    // signed, so the test is skipped.
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    TempFolder folder;
    const Bytes content = Content(1000000);
    library_.results.pkcs7Data = HandedText(std::string("earlier"));
    // A read that fails after 64 KiB, a file cut short or grown while it is read.
    for (const auto& [fault, at] : {std::pair{"read-fails", 65536}, std::pair{"shrinks", 65536},
                                    std::pair{"shrinks", 999999}, std::pair{"grows", 1000000}}) {
        // The file's name carries the fault and its position. With 1,000,000 bytes written, 999999
        // is the smallest possible loss and 1000000 is growth right at the end, so a difference of
        // one byte must already be noticed.
        const std::string path = folder.file(test::FaultyFileName(fault, static_cast<std::size_t>(at)));
        test::WriteFile(path, content);
        const StepReport refused = SignFile(path.c_str());
        EXPECT_EQ(status::fileYieldsNoBytes, refused.status) << path;
        EXPECT_EQ("No File Err!", refused.message) << path;
        EXPECT_EQ("earlier", library_.results.pkcs7Data.text) << path;
    }
}

// The hardware path on SoftHSM: the token signs, and the bytes equal a software signature with the
// same key, since PKCS#1 v1.5 signatures are deterministic.
class TokenSigning : public ::testing::Test {
protected:
    // The same order as at the end of each case in the last test: first the references to the
    // token's key, then the driver.
    void TearDown() override {
        library_.token.selection.selected.reset();
        UnloadDriver(library_.token.card);
    }
    void OpenToken(const std::string& module, const char* label, const char* pin) {
        test::OpenToken(library_.cryptoReady, library_.token.card, module, label, pin);
    }
    // The chosen certificate and key go into library_.token, where the next Sign() finds them;
    // only the status is returned.
    int SelectSigningCert() {
        return AsOperation([&](Operation& op) {
            return SelectCertificate(op, library_.cryptoReady, library_.token, kSigningCert,
                                     library_.results.sdaFields);
        });
    }
    StepReport Sign(const unsigned char* data, std::size_t length) { return RunSign(library_, data, length); }

    Library library_;
};

TEST_F(TokenSigning, SoftHsmKeySignsAsSoftwareWouldAndPeersAgree) {
    test::SoftHsmToken token;
    OpenToken(test::kSoftHsmModule, test::SoftHsmToken::kLabel, test::SoftHsmToken::kUserPin);
    ASSERT_EQ(status::ok, SelectSigningCert());

    const Bytes content = {'s', 'i', 'g', 0, 'n', 0};
    ASSERT_EQ(status::ok, Sign(content.data(), content.size()).status);
    // The token's fixture also has the same key as a file, which lets the plain construction make
    // the expected text in software.
    Owned<X509> cert = test::LoadCertificate(token.file("sign-cert.der"));
    Owned<EVP_PKEY> key = test::LoadPrivateKey(token.file("sign-key.pem"));
    EXPECT_EQ(PlainSignature(cert.get(), key.get(), content), library_.results.pkcs7Data.text);

    const test::PeerVerdict peer = test::VerifyWithOpenssl(library_.results.pkcs7Data.text);
    ASSERT_TRUE(peer.verified);
    EXPECT_EQ(content, peer.content);
    EXPECT_EQ(1, peer.signerCount);
    EXPECT_EQ(NID_sha256, peer.digestNid);
    EXPECT_EQ(0, X509_cmp(cert.get(), peer.signer.get()));

    // A selection kept past the key list it came from (a new selection drops it) signs no more,
    // and uses nothing that is gone.
    const Selection& selection = library_.token.selection;
    // References of their own keep both objects alive when the second selection below replaces the
    // first. What the old key needs from the token's key list is gone all the same.
    SelectedCert kept{UpRef(selection.selected->cert.get()), UpRef(selection.selected->privateKey.get())};
    ASSERT_EQ(status::ok, SelectSigningCert());
    Signer signer = CurrentSigner(library_.cryptoReady, library_.token);
    // The signer is otherwise current, with crypto library and slot ready, so the outdated pair is
    // the only reason left to fail.
    signer.cert = kept.cert.get();
    signer.key = kept.privateKey.get();
    std::string text;
    const StepReport refused = RunStep([&](Operation& op) {
        StringSink sink(text);
        return SignData(op, signer, content.data(), content.size(), false, sink);
    });
    EXPECT_EQ(status::signFailed, refused.status);
    EXPECT_EQ("openssl PKCS7_dataFinal Error!!", refused.message);
    // Nothing may reach the sink when the signature fails, not even the part of the structure that
    // comes before it.
    EXPECT_TRUE(text.empty());
}

TEST_F(TokenSigning, RefusedWithoutWhatItNeeds) {
    const unsigned char data[] = "abc";
    library_.results.pkcs7Data = HandedText(std::string("earlier"));
    const struct {
        const char* name;
        const unsigned char* data;
        std::size_t length;
        int status;
        const char* message;
    } beforeTheToken[] = {
        {"no data", nullptr, 3, status::missingInput, "no signdata!!"},
        {"length 0", data, 0, status::missingInput, "no signdataSize!!"},
        {"no slot", data, 3, status::notReady, "no slot!!"},
    };
    // Called before cryptoReady is set and with usable data, so the crypto library is named
    // although the slot is missing too.
    const StepReport notReady = Sign(data, 3);
    EXPECT_EQ(status::notReady, notReady.status);
    EXPECT_EQ("No init crypto!!", notReady.message);
    library_.cryptoReady = true;
    // There is no slot in any of these rows, so the first two also show that the input is checked
    // before the slot.
    for (const auto& c : beforeTheToken) {
        const StepReport refused = Sign(c.data, c.length);
        EXPECT_EQ(c.status, refused.status) << c.name;
        EXPECT_EQ(c.message, refused.message) << c.name;
    }

    // This token opens but holds no objects, so the refusals move on from the slot to the
    // certificate.
    test::FakeScenario scenario("slot\ntoken label=Card pin=1234\n");
    OpenToken(test::kFakeModule, "Card", "1234");
    const StepReport nothingSelected = Sign(data, 3);
    EXPECT_EQ(status::noCert, nothingSelected.status);
    EXPECT_EQ("No Cert or No PriveateKey!!", nothingSelected.message);
    EXPECT_EQ(status::noCert, SelectSigningCert());
    // A selection that found nothing leaves signing where it was before: the same status and text
    // as with no selection at all.
    const StepReport noneFound = Sign(data, 3);
    EXPECT_EQ(status::noCert, noneFound.status);
    EXPECT_EQ("No Cert or No PriveateKey!!", noneFound.message);
    EXPECT_EQ("earlier", library_.results.pkcs7Data.text);
}

// A token that refuses to sign, and one whose C_Sign answers bytes of the right length that are no
// signature (the fault module answers 0x5A bytes): neither yields signed data.
TEST_F(TokenSigning, TokenThatRefusesToSignOrAnswersNoSignature) {
    struct Case {
        const char* name;
        // A line added to the scenario. Left empty, C_Sign succeeds with the module's own bytes.
        const char* signAnswer;
    };
    const Case cases[] = {
        {"refused", "answer C_Sign CKR_DEVICE_ERROR\n"},
        {"garbage of the key's length", ""},
    };
    TempFolder folder;
    test::MakeCertificate(folder, "card", "rsa:2048");
    Owned<X509> cert = test::LoadCertificate(folder.file("card-cert.der"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeScenario scenario(
            "slot\ntoken label=Card pin=1234\n"
            "object class=certificate id=hex:01 value=file:" +
            folder.file("card-cert.der") +
            "\n"
            "object class=private-key key-type=rsa id=hex:01 exponent=hex:010001 modulus=hex:" +
            test::ModulusHex(cert.get()) + "\n" + c.signAnswer);
        OpenToken(test::kFakeModule, "Card", "1234");
        // The certificate has no key usage extension, so it is given as the selection directly.
        PKCS11_TOKEN* token = library_.token.card.currentSlot->token.get();
        PKCS11_CERT* certs = nullptr;
        unsigned int count = 0;
        ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
        PKCS11_KEY* key = PKCS11_find_key_for_cert(token, certs[0].x509.get(), true);
        ASSERT_NE(nullptr, key);
        // Taking references lets the selection be dropped on its own at the end of the case.
        library_.token.selection.selected = std::make_unique<SelectedCert>(
            SelectedCert{UpRef(certs[0].x509.get()), UpRef(PKCS11_get_private_key(key))});
        library_.results.pkcs7Data = HandedText(std::string("earlier"));
        // Clears the calls made by opening and searching, so the counts below belong to the
        // signing.
        scenario.clearCalls();

        const unsigned char data[] = "abc";
        const StepReport refused = Sign(data, 3);
        // Both cases end alike: a signature of the right length must still fit the certificate's
        // key before any text is kept.
        EXPECT_EQ(status::signFailed, refused.status);
        EXPECT_EQ("openssl PKCS7_dataFinal Error!!", refused.message);
        EXPECT_EQ("earlier", library_.results.pkcs7Data.text);
        // The private key stayed on the token: PKCS#1 v1.5 by the token over the SHA-256 DigestInfo.
        EXPECT_EQ(1, scenario.count("C_SignInit mechanism=0x1"));
        // 19 bytes of prefix and 32 of digest: the token gets the digest and never the content.
        EXPECT_EQ(1, scenario.count("C_Sign length=51"));
        // The key size was kept when the key's holder was built; the signature and its check read
        // nothing of the token.
        EXPECT_EQ(0, scenario.count("C_GetAttributeValue"));
        // Done here and not left to TearDown, because the next case opens a token again under a
        // new scenario.
        library_.token.selection.selected.reset();
        UnloadDriver(library_.token.card);
    }
}

}  // namespace
}  // namespace vexo
