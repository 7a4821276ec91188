/*
 * Encrypts data for the holder of a certificate with CertEncrypt and proves the outcome from
 * outside: the base64 text is decoded, opened by the openssl command with the matching key and
 * compared byte for byte with the input. The fixture's two Encrypt overloads, for bytes in memory
 * and for a source read in pieces, run inside RunStep, which hands back status and message, and
 * pass their output through KeepOnSuccess. The failure table goes through AsNative instead, since
 * there the published report is checked too.
 */
#include "main/pkcs7/envelope.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pkcs7.h>

#include <string>
#include <vector>

#include "state/publish.hpp"
#include "state/report.hpp"
#include "state/result_storage.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/checked_byte_source.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::CertTextOf;
using test::FixturePath;
using test::FromBase64;
using test::ReadFile;
using test::RunStep;
using test::StepReport;

// Opens enveloped data with the openssl command and the signer fixture's key.
std::vector<unsigned char> OpenWithOpenssl(const std::string& text) {
    const test::TempFolder dir;
    test::WriteFile(dir.file("in.der"), FromBase64(text));
    const int rc =
        test::RunOpenssl({"smime", "-decrypt", "-binary", "-inform", "DER", "-in", dir.file("in.der"), "-recip",
                          FixturePath("signer.pem"), "-inkey", FixturePath("signer.key"), "-out", dir.file("out.bin")},
                         dir.file("log"));
    if (rc != 0) throw std::runtime_error("openssl smime -decrypt failed");
    return ReadFile(dir.file("out.bin"));
}

// Enveloping needs no initialisation of the crypto library: it is given no readiness to check.
class CertEncryptTest : public ::testing::Test {
protected:
    // The text written is kept in result on success only, as the native keeps it.
    template <typename Run>
    static int KeepOnSuccess(std::string& result, Run&& run) {
        // The run writes into a string of its own, so what a failing run has already written is
        // dropped with it and result keeps its old value.
        std::string written;
        StringSink sink(written);
        const int status = run(sink);
        // The local status does not hide the namespace here: a name before :: is looked up among
        // namespaces and types, not variables.
        if (status == status::ok) result = std::move(written);
        return status;
    }

    StepReport Encrypt(const char* certText, const unsigned char* data, std::size_t length, std::string& result) {
        return RunStep([&](Operation& op) {
            return KeepOnSuccess(result,
                                 [&](TextSink& out) { return CertEncrypt(op, certs_, certText, data, length, out); });
        });
    }
    StepReport Encrypt(const char* certText, const ByteSource& data, std::string& result) {
        return RunStep([&](Operation& op) {
            return KeepOnSuccess(result, [&](TextSink& out) { return CertEncrypt(op, certs_, certText, data, out); });
        });
    }

    ResultStorage storage_;
    CertCache certs_;
};

TEST_F(CertEncryptTest, OpensWithTheRecipientKeyToTheExactBytes) {
    const std::string cert = CertTextOf("signer.pem");
    // Zero bytes inside and at the end would be lost if the data were handled as a C string. The
    // empty vector may also hand over a null data() with length 0, which has to succeed.
    const std::vector<std::vector<unsigned char>> inputs = {
        {'s', 'e', 'c', 'r', 'e', 't', 0, 'd', 'a', 't', 'a', 0, 0, 0xFF},
        {},
        std::vector<unsigned char>(10000, 0),
    };
    for (const auto& data : inputs) {
        std::string result;
        const StepReport report = Encrypt(cert.c_str(), data.data(), data.size(), result);
        ASSERT_EQ(0, report.status) << report.message;
        EXPECT_TRUE(report.message.empty());
        EXPECT_EQ(std::string::npos, result.find_first_of("\r\n"));
        EXPECT_EQ(data, OpenWithOpenssl(result)) << data.size();
    }
}

TEST_F(CertEncryptTest, DataReadPieceByPieceOpensToTheExactBytes) {
    const std::string cert = CertTextOf("signer.pem");
    constexpr std::size_t kPiece = 48 * 1024;
    // 49152 is a multiple of the 8-byte triple DES block, so the lengths around it end just short
    // of a block, on one and just past one, and 3 * kPiece + 5 needs a fourth, short piece.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
        std::vector<unsigned char> data(length);
        // The i / 257 term keeps pieces apart: i * 11 alone repeats every 256 bytes, so byte 49152
        // would equal byte 0, but with the term it is 191. A piece swapped or read twice then
        // shows.
        for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 11 + i / 257);
        const test::CheckedByteSource source(data);
        std::string result;
        const StepReport report = Encrypt(cert.c_str(), source, result);
        ASSERT_EQ(0, report.status) << report.message;
        EXPECT_TRUE(source.readWhole()) << length;
        EXPECT_EQ(data, OpenWithOpenssl(result)) << length;
    }
}

TEST_F(CertEncryptTest, EnvelopedDataForOneRecipientWithTripleDesAndAFreshKey) {
    const std::string cert = CertTextOf("signer.pem");
    const unsigned char data[] = "same data";
    std::string first;
    std::string second;
    ASSERT_EQ(0, Encrypt(cert.c_str(), data, sizeof data, first).status);
    ASSERT_EQ(0, Encrypt(cert.c_str(), data, sizeof data, second).status);
    EXPECT_NE(first, second);

    const std::vector<unsigned char> der = FromBase64(first);
    // d2i_PKCS7 moves the pointer it is given past what it read, so it gets a copy of the start.
    const unsigned char* p = der.data();
    const Owned<PKCS7> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_TRUE(p7);
    // The members of d share storage in a union: enveloped may be read only once the type is
    // known.
    ASSERT_EQ(NID_pkcs7_enveloped, OBJ_obj2nid(p7->type));
    EXPECT_EQ(1, sk_PKCS7_RECIP_INFO_num(p7->d.enveloped->recipientinfo));
    EXPECT_EQ(NID_des_ede3_cbc, OBJ_obj2nid(p7->d.enveloped->enc_data->algorithm->algorithm));
}

TEST_F(CertEncryptTest, DataWhoseTextCouldNotReachJavaIsRefusedUnread) {
    // 1.5 GiB and more: the text of the enveloped data would be longer than the largest Java array.
    const std::string recipient = CertTextOf("signer.pem");
    // The smallest, 1610612736 bytes, already makes 2147483648 base64 characters on its own. The
    // largest is 2^32, which a length cut to 32 bits would turn into 0 and let through.
    for (const std::size_t size :
         {std::size_t{1} << 30 | std::size_t{1} << 29, std::size_t{2147483639}, std::size_t{4} << 30}) {
        std::string out = "kept";
        const StepReport refused = Encrypt(recipient.c_str(), test::UnreadByteSource(size), out);
        EXPECT_EQ(status::tooLarge, refused.status) << size;
        EXPECT_EQ("encryptdata too large!!", refused.message) << size;
        EXPECT_EQ("kept", out) << size;
    }
    // A certificate that does not parse is still reported as such first.
    std::string out;
    EXPECT_EQ(32786, Encrypt("not base64!", test::UnreadByteSource(std::size_t{4} << 30), out).status);
}

TEST_F(CertEncryptTest, Failures) {
    std::vector<unsigned char> overLimit = test::CertDer(test::LoadPemCert("signer.pem").get());
    // A real certificate padded with zeros to one byte over the limit, so its length is what the
    // case tries, not its start.
    overLimit.resize(4097, 0);
    const std::string overLimitText = test::ToBase64(overLimit);
    const std::string notACert = test::ToBase64({'n', 'o', 'p', 'e'});
    const std::string ecCert = CertTextOf("ec.pem");
    const struct {
        const char* what;
        const char* text;
        int status;
        const char* message;
    } cases[] = {
        {"no certificate text", nullptr, 36900, "input para error!!"},
        {"empty", "", 32786, "openssl d2i_X509 error!!"},
        {"not base64", "not base64!", 32786, "openssl d2i_X509 error!!"},
        {"not a certificate", notACert.c_str(), 32786, "openssl d2i_X509 error!!"},
        {"more than 4096 bytes", overLimitText.c_str(), 32786, "openssl d2i_X509 error!!"},
        {"a key that cannot encrypt the content key", ecCert.c_str(), 32787, "openssl PKCS7_add_recipient error!!"},
    };
    const unsigned char data[] = {1, 2, 3};
    for (const auto& c : cases) {
        std::string result = "before";
        // Published as jniCertEncrypt publishes it.
        Report report;
        EXPECT_EQ(c.status, test::AsNative(report, Publish::statusAndMessage,
                                           [&](Operation& op) {
                                               return KeepOnSuccess(result, [&](TextSink& out) {
                                                   return CertEncrypt(op, certs_, c.text, data, sizeof data, out);
                                               });
                                           }))
            << c.what;
        // The operation's own status and message and the published ones are separate fields of the
        // report; under statusAndMessage they must agree.
        EXPECT_EQ(c.status, report.opStatus) << c.what;
        EXPECT_EQ(c.message, report.opMessage.view()) << c.what;
        EXPECT_EQ(c.status, report.status) << c.what;
        EXPECT_EQ(c.message, report.message.view()) << c.what;
        EXPECT_EQ("before", result) << c.what;
        // The crypto library queues errors per thread, so an entry left here could be taken for
        // the failure of a later call.
        EXPECT_EQ(0u, ERR_peek_error()) << c.what;
    }
}

}  // namespace
}  // namespace vexo
