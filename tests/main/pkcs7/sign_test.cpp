#include "main/pkcs7/sign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/signing_support.hpp"
#include "main/pkcs7/verify.hpp"
#include "main/token/cert_selection.hpp"
#include "main/token/driver_session.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"
#include "util/base64.hpp"
#include "util/base64_writer.hpp"

namespace vexo {
namespace {

using test::Bytes;
using test::PlainSignature;
using test::TempFolder;

Bytes Content(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((i * 31) >> 3);  // zero bytes too
    return bytes;
}

// Content lengths of the nested elements of attached signed data, outermost first: content info,
// [0], signed data, inner content info, [0], octet string.
std::vector<std::size_t> NestedLengths(const std::string& text) {
    Bytes der;
    DecodeBase64Text(text.data(), text.size(), der);
    std::vector<std::size_t> lengths;
    const unsigned char* p = der.data();
    long remaining = static_cast<long>(der.size());
    // Skips this many whole elements, then enters the next one.
    for (int skip : {0, 1, 0, 2, 1, 0}) {
        long length = 0;
        int tag = 0, cls = 0;
        for (int i = 0;; ++i) {
            const unsigned char* start = p;
            ASN1_get_object(&p, &length, &tag, &cls, remaining);
            remaining -= static_cast<long>(p - start);
            if (i == skip) break;
            p += length;
            remaining -= length;
        }
        lengths.push_back(static_cast<std::size_t>(length));
    }
    return lengths;
}

class SoftSigning : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitCryptoLibrary();
        folder_ = new TempFolder;
        test::MakeCertificate(*folder_, "signer", "rsa:2048");
        cert_ = test::LoadCertificate(folder_->file("signer-cert.der")).release();
        key_ = test::LoadPrivateKey(folder_->file("signer-key.pem")).release();
    }
    static void TearDownTestSuite() {
        X509_free(cert_);
        EVP_PKEY_free(key_);
        delete folder_;
    }
    void SetUp() override {
        State() = LibraryState{};
        State().tokenType = TokenType::software;
        State().cryptoReady = true;
        UseSigner(cert_, key_);
    }
    static void UseSigner(X509* cert, EVP_PKEY* key) {
        if (cert) X509_up_ref(cert);
        if (key) EVP_PKEY_up_ref(key);
        State().softTokenCert.reset(cert);
        State().softTokenKey.reset(key);
    }

    static TempFolder* folder_;
    static X509* cert_;
    static EVP_PKEY* key_;
};
TempFolder* SoftSigning::folder_ = nullptr;
X509* SoftSigning::cert_ = nullptr;
EVP_PKEY* SoftSigning::key_ = nullptr;

TEST_F(SoftSigning, BytesEqualThePlainConstructionAtEveryLengthBoundary) {
    // Every length up to 300 crosses the short and one-byte length forms of the inner elements;
    // around 2^16 and 2^24 each nested element in turn crosses to a longer length form.
    std::set<std::size_t> lengths;
    for (std::size_t n = 1; n <= 300; ++n) lengths.insert(n);
    for (std::size_t limit : {std::size_t{1} << 16, std::size_t{1} << 24}) {
        const std::vector<std::size_t> nested = NestedLengths(PlainSignature(cert_, key_, Content(limit)));
        for (std::size_t level : nested)
            for (std::size_t n = limit - (level - limit) - 2; n <= limit - (level - limit) + 1; ++n) lengths.insert(n);
    }
    for (std::size_t n : lengths) {
        const Bytes content = Content(n);
        ASSERT_EQ(status::ok, SignData(content.data(), content.size())) << n;
        ASSERT_EQ(PlainSignature(cert_, key_, content), State().pkcs7Data) << "content length " << n;
    }
}

TEST_F(SoftSigning, DetachedSignatureAndCertificateText) {
    const Bytes content = Content(1000);
    std::string text, certText;
    Operation op;
    ASSERT_EQ(status::ok, SignWithSoftToken(op, content.data(), true, content.size(), text, &certText));
    EXPECT_EQ(PlainSignature(cert_, key_, content, true), text);
    EXPECT_EQ(test::ToBase64(test::CertDer(cert_)), certText);
}

TEST_F(SoftSigning, PeersAcceptTheSignature) {
    const Bytes content = {'a', 0, 'b', 0, 0, 'c', 0};
    ASSERT_EQ(status::ok, SignData(content.data(), content.size()));
    const test::PeerVerdict peer = test::VerifyWithOpenssl(State().pkcs7Data);
    ASSERT_TRUE(peer.verified);
    EXPECT_EQ(content, peer.content);
    EXPECT_EQ(1, peer.signerCount);
    EXPECT_EQ(NID_sha256, peer.digestNid);
    ASSERT_TRUE(peer.signer);
    EXPECT_EQ(0, X509_cmp(cert_, peer.signer.get()));

    VerifiedSignedData ours;
    ASSERT_EQ(status::ok, test::AsOperation([&](Operation& op) {
                  return VerifyPKCS7(op, State().pkcs7Data.c_str(), nullptr, false, nullptr, 0, ours);
              }));
    std::string contentText;
    ASSERT_TRUE(EncodeBase64Text(content.data(), content.size(), contentText));
    EXPECT_EQ(contentText, ours.contentText);
}

TEST_F(SoftSigning, RefusalsKeepTheEarlierSignature) {
    Owned<EVP_PKEY> ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    // The certificate's public key alone: the signature cannot be made.
    EVP_PKEY* publicOnly = X509_get_pubkey(cert_);
    Owned<EVP_PKEY> publicHolder(publicOnly);
    const unsigned char data[] = "abc";
    const struct {
        const char* name;
        X509* cert;
        EVP_PKEY* key;
        const unsigned char* data;
        std::size_t length;
        int status;
        const char* message;
    } cases[] = {
        {"no data", cert_, key_, nullptr, 3, status::missingInput, "no signdata!!"},
        {"length 0", cert_, key_, data, 0, status::missingInput, "no signdataSize!!"},
        {"no certificate", nullptr, key_, data, 3, status::pkcs12NoCert, "no pkcs12Cert_NoCert!!"},
        {"no key", cert_, nullptr, data, 3, status::pkcs12NoKey, "no pkcs12Cert_NoKey!!"},
        {"key that cannot sign PKCS#7", cert_, ed25519.get(), data, 3, status::signFailed,
         "Crypto Lib Error(PKCS7_dataFinal)!!"},
        {"public key only", cert_, publicOnly, data, 3, status::signFailed, "Crypto Lib Error(PKCS7_dataFinal)!!"},
        {"too large", cert_, key_, data, MaxSignableLength(cert_, key_) + 1, status::tooLarge, "signdata too large!!"},
    };
    for (const auto& c : cases) {
        State().pkcs7Data = "earlier";
        UseSigner(c.cert, c.key);
        EXPECT_EQ(c.status, SignData(c.data, c.length)) << c.name;
        EXPECT_EQ(c.status, State().opStatus) << c.name;
        EXPECT_EQ(c.message, State().opMessage.view()) << c.name;
        EXPECT_EQ("earlier", State().pkcs7Data) << c.name;
    }
}

TEST_F(SoftSigning, AnErrorLeftQueuedEarlierDoesNotFailIt) {
    ERR_raise(ERR_LIB_PKCS7, PKCS7_R_SIGNATURE_FAILURE);
    const unsigned char data[] = "abc";
    EXPECT_EQ(status::ok, SignData(data, 3));
    EXPECT_TRUE(State().opMessage.empty());
}

TEST_F(SoftSigning, LimitLeavesRoomForTheWholeStructure) {
    const Bytes content = Content(100);
    const std::string text = PlainSignature(cert_, key_, content);
    const std::size_t derOverhead = text.size() / 4 * 3 - content.size();
    const std::size_t limit = MaxSignableLength(cert_, key_);
    EXPECT_LE(Base64Writer::TextLength(limit + derOverhead), kMaxJavaArrayLength);
    EXPECT_GT(limit, std::size_t{1500} << 20);
}

std::uint64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST_F(SoftSigning, Files) {
    TempFolder folder;
    test::WriteFile(folder.file("empty"), "");
    const Bytes content = Content(4 << 20);
    test::WriteFile(folder.file("four-mib"), content);

    State().pkcs7Data = "earlier";
    for (const char* path : {"", "/nonexistent/file", folder.path().c_str()}) {
        EXPECT_EQ(status::fileYieldsNoBytes, SignFile(path)) << path;
        EXPECT_EQ("No File Err!", State().opMessage.view());
    }
    EXPECT_EQ(status::fileYieldsNoBytes, SignFile(folder.file("empty").c_str()));
    EXPECT_EQ(status::fileYieldsNoBytes, SignFile(nullptr));
    EXPECT_EQ("earlier", State().pkcs7Data);

    // A sparse file larger than the limit is refused before it is read.
    const std::string big = folder.file("big");
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(MaxSignableLength(cert_, key_) + 1)));
    ::close(fd);
    const std::uint64_t before = BytesReadByThisProcess();
    EXPECT_EQ(status::tooLarge, SignFile(big.c_str()));
    EXPECT_EQ("File too large Err!", State().opMessage.view());
    EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t{1} << 20);

    ASSERT_EQ(status::ok, SignFile(folder.file("four-mib").c_str()));
    EXPECT_EQ(PlainSignature(cert_, key_, content), State().pkcs7Data);
}

// The hardware path on SoftHSM: the token signs, and the bytes equal a software signature with the
// same key, since PKCS#1 v1.5 signatures are deterministic.
class TokenSigning : public ::testing::Test {
protected:
    void SetUp() override { State() = LibraryState{}; }
    void TearDown() override {
        State().selected.reset();
        UnloadDriver();
    }
};

TEST_F(TokenSigning, SoftHsmKeySignsAsSoftwareWouldAndPeersAgree) {
    test::SoftHsmToken token;
    test::OpenToken(test::kSoftHsmModule, test::SoftHsmToken::kLabel, test::SoftHsmToken::kUserPin);
    ASSERT_EQ(status::ok, SelectCertificate(kSigningCert));

    const Bytes content = {'s', 'i', 'g', 0, 'n', 0};
    ASSERT_EQ(status::ok, SignData(content.data(), content.size()));
    Owned<X509> cert = test::LoadCertificate(token.file("sign-cert.der"));
    Owned<EVP_PKEY> key = test::LoadPrivateKey(token.file("sign-key.pem"));
    EXPECT_EQ(PlainSignature(cert.get(), key.get(), content), State().pkcs7Data);

    const test::PeerVerdict peer = test::VerifyWithOpenssl(State().pkcs7Data);
    ASSERT_TRUE(peer.verified);
    EXPECT_EQ(content, peer.content);
    EXPECT_EQ(1, peer.signerCount);
    EXPECT_EQ(NID_sha256, peer.digestNid);
    EXPECT_EQ(0, X509_cmp(cert.get(), peer.signer.get()));

    // A selection kept past the key list it came from (a new selection drops it) signs no more,
    // and uses nothing that is gone.
    SelectedCert kept{UpRef(State().selected->cert.get()), UpRef(State().selected->privateKey.get())};
    ASSERT_EQ(status::ok, SelectCertificate(kSigningCert));
    std::string text;
    EXPECT_EQ(status::signFailed, test::AsOperation([&](Operation& op) {
                  return SignWithToken(op, &kept, content.data(), content.size(), text);
              }));
    EXPECT_EQ("openssl PKCS7_dataFinal Error!!", State().opMessage.view());
    EXPECT_TRUE(text.empty());
}

TEST_F(TokenSigning, RefusedWithoutWhatItNeeds) {
    const unsigned char data[] = "abc";
    State().pkcs7Data = "earlier";
    EXPECT_EQ(status::notReady, SignData(data, 3));
    EXPECT_EQ("No init crypto!!", State().opMessage.view());
    State().cryptoReady = true;
    EXPECT_EQ(status::missingInput, SignData(nullptr, 3));
    EXPECT_EQ("no signdata!!", State().opMessage.view());
    EXPECT_EQ(status::missingInput, SignData(data, 0));
    EXPECT_EQ("no signdataSize!!", State().opMessage.view());
    EXPECT_EQ(status::notReady, SignData(data, 3));
    EXPECT_EQ("no slot!!", State().opMessage.view());

    test::FakeScenario scenario("slot\ntoken label=Card pin=1234\n");
    test::OpenToken(test::kFakeModule, "Card", "1234");
    EXPECT_EQ(status::noCert, SignData(data, 3));
    EXPECT_EQ("No Cert or No PriveateKey!!", State().opMessage.view());
    EXPECT_EQ(status::noCert, SelectCertificate(kSigningCert));
    EXPECT_EQ(status::noCert, SignData(data, 3));
    EXPECT_EQ("No Cert or No PriveateKey!!", State().opMessage.view());
    EXPECT_EQ("earlier", State().pkcs7Data);
}

TEST_F(TokenSigning, TokenThatRefusesToSign) {
    TempFolder folder;
    test::MakeCertificate(folder, "card", "rsa:2048");
    Owned<X509> cert = test::LoadCertificate(folder.file("card-cert.der"));
    test::FakeScenario scenario(
        "slot\ntoken label=Card pin=1234\n"
        "object class=certificate id=hex:01 value=file:" +
        folder.file("card-cert.der") +
        "\n"
        "object class=private-key key-type=rsa id=hex:01 exponent=hex:010001 modulus=hex:" +
        test::ModulusHex(cert.get()) + "\nanswer C_Sign CKR_DEVICE_ERROR\n");
    test::OpenToken(test::kFakeModule, "Card", "1234");
    // The certificate has no key usage extension, so it is given as the selection directly.
    PKCS11_TOKEN* token = State().currentSlot->token.get();
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    PKCS11_KEY* key = PKCS11_find_key_for_cert(token, certs[0].x509.get(), true);
    ASSERT_NE(nullptr, key);
    State().selected =
        std::make_unique<SelectedCert>(SelectedCert{UpRef(certs[0].x509.get()), UpRef(PKCS11_get_private_key(key))});
    scenario.clearCalls();

    const unsigned char data[] = "abc";
    EXPECT_EQ(status::signFailed, SignData(data, 3));
    EXPECT_EQ("openssl PKCS7_dataFinal Error!!", State().opMessage.view());
    // The private key stayed on the token: PKCS#1 v1.5 by the token over the SHA-256 DigestInfo.
    EXPECT_EQ(1, scenario.count("C_SignInit mechanism=0x1"));
    EXPECT_EQ(1, scenario.count("C_Sign length=51"));
    // The key size is read once for the signature.
    EXPECT_EQ(1, scenario.count("C_GetAttributeValue"));
}

}  // namespace
}  // namespace vexo
