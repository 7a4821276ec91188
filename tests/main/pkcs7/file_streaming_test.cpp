// Signing, verification and enveloping from file to file in blocks, against the in-memory forms
// and openssl cms as the peer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "main/pkcs7/envelope_stream.hpp"
#include "main/pkcs7/sign_form.hpp"
#include "main/pkcs7/sign_stream.hpp"
#include "main/pkcs7/signed_data_check.hpp"
#include "main/pkcs7/signed_data_stream.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/file_faults.hpp"
#include "support/operation_runner.hpp"
#include "support/p11_test_support.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::AsOperation;
using test::ReadFile;
using test::RunOpenssl;
using test::TempFolder;
using test::WriteFile;
using Bytes = std::vector<unsigned char>;

// Content of a given size, not all one byte.
Bytes ContentOfSize(std::size_t size) {
    // The i / 251 term makes blocks differ: i * 7 alone repeats every 256 bytes, so byte 65536
    // would equal byte 0, but with the term it is 5 (65536 / 251 is 261, less 256). A 64 KiB block
    // that is doubled or out of order therefore changes the content.
    Bytes content(size);
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return content;
}

// The pipeline's exit status is that of grep, which is 0 when a name ending in .tmp was found, so
// anything else counts as no such file. The -a brings in names that begin with a dot. The path
// stands in single quotes and must not contain one.
bool NoTemporaryFilesIn(const TempFolder& folder) {
    const std::string command = "ls -a '" + folder.path() + "' | grep -q '\\.tmp$'";
    return std::system(command.c_str()) != 0;
}

class FileStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeCertificate(folder_, "signer", "rsa:2048");
        cert_ = test::LoadCertificate(folder_.file("signer-cert.der"));
        key_ = test::LoadPrivateKey(folder_.file("signer-key.pem"));
        // Signer takes plain pointers; cert_ and key_ own the objects and must stay unchanged
        // while signer_ points at them.
        signer_.cert = cert_.get();
        signer_.key = key_.get();
        signer_.signsInPlace = true;
        ASSERT_EQ(0, RunOpenssl({"x509", "-inform", "DER", "-in", folder_.file("signer-cert.der"), "-out",
                                 folder_.file("signer-cert.pem")},
                                folder_.file("openssl.log")));
    }

    // Returns the status alone; a test that also needs the message calls SignFileToFile inside
    // RunStep. The progress counter is needed by the call but not looked at here.
    int SignFile(const std::string& in, const std::string& out, SignatureForm form, FileForm outForm = FileForm::der) {
        ProgressCounter progress;
        return AsOperation([&](Operation& op) {
            return SignFileToFile(op, signer_, in.c_str(), out.c_str(), form, outForm, progress);
        });
    }
    // content names the file the signed content is written to, detached the file a detached
    // signature's content is read from; either may be null. The status tells whether the check
    // could be carried out, while the verdict on each signer is in report, so a bad signature
    // still returns status::ok.
    int CheckFile(const std::string& signature, const char* content, const char* detached, SignedDataReport& report) {
        ProgressCounter progress;
        return AsOperation([&](Operation& op) {
            return CheckSignedDataFile(op, true, signature.c_str(), content, detached, progress, report);
        });
    }
    // openssl cms -verify of a signature file, with its content written to out (or checked against
    // the detached content file).
    bool OpensslVerifies(const std::string& signature, const std::string& out, const std::string& detached = "",
                         const char* inform = "DER") {
        // -noverify leaves out the check of the signer's certificate chain, which a certificate
        // made for the test has no need to pass; the signature and the content digest are still
        // checked. -binary keeps line ends in the content as they are.
        std::vector<std::string> args = {"cms",  "-verify", "-binary", "-noverify", "-inform",
                                         inform, "-in",     signature, "-out",      out};
        if (!detached.empty()) args.insert(args.end(), {"-content", detached});
        return RunOpenssl(args, folder_.file("openssl.log")) == 0;
    }

    TempFolder folder_;
    CertCache certs_;
    Owned<X509> cert_;
    Owned<EVP_PKEY> key_;
    Signer signer_;
};

// Across the DER length forms of the content (one, two, three and four length octets), signed
// from the file is byte for byte what is signed in memory, and openssl takes it.
TEST_F(FileStreaming, SignedFromAFileIsTheInMemorySignatureAcrossTheLengthForms) {
    // After 1, each pair sits on the edge of a longer length field: 127 is 7F and 128 is 81 80,
    // 255 is 81 FF and 256 is 82 01 00, 65535 is 82 FF FF and 65536 is 83 01 00 00, 16777215 is 83
    // FF FF FF and 16777216 is 84 01 00 00 00. In the attached form the lengths of the structures
    // around the content grow too, so an error in one of them breaks the comparison.
    const std::size_t sizes[] = {1, 127, 128, 255, 256, 65535, 65536, 16777215, 16777216};
    for (const std::size_t size : sizes) {
        for (const bool detached : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (detached ? " detached" : " attached"));
            const Bytes content = ContentOfSize(size);
            const std::string in = folder_.file("content.bin");
            const std::string out = folder_.file("content.p7");
            WriteFile(in, content);
            SignatureForm form;
            form.detached = detached;
            ASSERT_EQ(status::ok, SignFile(in, out, form));
            Bytes inMemory;
            ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                          return SignWithForm(op, signer_, content.data(), content.size(), form, inMemory);
                      }));
            // Comparing bytes needs signing to be repeatable: the RSA key gives the same signature
            // for the same content, where ECDSA normally would not, and a signing time could
            // differ between the two runs.
            EXPECT_EQ(inMemory, ReadFile(out));
            const bool peerRun = size <= 256 || size == 65536 || size == 16777216;
            if (!peerRun) continue;
            ASSERT_TRUE(OpensslVerifies(out, folder_.file("peer.out"), detached ? in : ""));
            if (!detached) {
                EXPECT_EQ(content, ReadFile(folder_.file("peer.out")));
            }
        }
    }
    EXPECT_TRUE(NoTemporaryFilesIn(folder_));
}

// An ECDSA signature is often shorter than the key's largest: the file is then copied again into
// the real frame. Every signature, of either length and form, is one openssl takes with the content.
TEST_F(FileStreaming, SignaturesShorterThanTheKeysLargestAreFramedAnew) {
    test::MakeCertificate(folder_, "ec", "ec -pkeyopt ec_paramgen_curve:P-256");
    const Owned<X509> cert = test::LoadCertificate(folder_.file("ec-cert.der"));
    const Owned<EVP_PKEY> key = test::LoadPrivateKey(folder_.file("ec-key.pem"));
    signer_.cert = cert.get();
    signer_.key = key.get();
    const Bytes content = ContentOfSize(300 * 1024 + 1);
    const std::string in = folder_.file("content.bin");
    WriteFile(in, content);
    // A P-256 signature is a DER sequence of two integers of up to 33 bytes each: at most 2 + 2 *
    // (2 + 33) = 72 bytes, and 71 when one integer needs no leading zero byte. With the rest of
    // the file fixed, its size shows the length of the signature.
    std::set<std::size_t> lengths;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const bool pem = i % 2 == 1;
        const std::string out = folder_.file("ec.p7");
        ASSERT_EQ(status::ok, SignFile(in, out, SignatureForm{}, pem ? FileForm::pem : FileForm::der));
        // Of the twelve rounds the six with even i are DER; a PEM size is left out because base64
        // rounds up to groups of 3 bytes, and two signature lengths could look alike.
        if (!pem) lengths.insert(ReadFile(out).size());
        ASSERT_TRUE(OpensslVerifies(out, folder_.file("peer.out"), "", pem ? "PEM" : "DER"));
        EXPECT_EQ(content, ReadFile(folder_.file("peer.out")));
    }
    // Two sizes mean that at least one signature was shorter than the largest, so the second copy
    // really was made.
    EXPECT_GT(lengths.size(), 1u) << "every signature had the same length";
    EXPECT_TRUE(NoTemporaryFilesIn(folder_));
}

TEST_F(FileStreaming, EveryFormAndPemVerifyWithOpensslAndThroughTheStreamingCheck) {
    const Bytes content = ContentOfSize(300000);
    const std::string in = folder_.file("content.bin");
    WriteFile(in, content);
    for (const SignatureForm form :
         {SignatureForm{false, true, false}, SignatureForm{true, true, false}, SignatureForm{false, false, true}}) {
        for (const FileForm outForm : {FileForm::der, FileForm::pem}) {
            SCOPED_TRACE(std::to_string(form.detached) + std::to_string(form.signedAttributes) +
                         (outForm == FileForm::pem ? " PEM" : " DER"));
            const std::string out = folder_.file("signed.p7");
            ASSERT_EQ(status::ok, SignFile(in, out, form, outForm));
            ASSERT_TRUE(OpensslVerifies(out, folder_.file("peer.out"), form.detached ? in : "",
                                        outForm == FileForm::pem ? "PEM" : "DER"));
            SignedDataReport report;
            const std::string contentOut = folder_.file("content.out");
            // The name is used again in each round: without the removal, a check that wrote
            // nothing would be compared with the file of the round before.
            std::remove(contentOut.c_str());
            ASSERT_EQ(status::ok, CheckFile(out, form.detached ? nullptr : contentOut.c_str(),
                                            form.detached ? in.c_str() : nullptr, report));
            ASSERT_EQ(1u, report.signers.size());
            EXPECT_EQ(SignerVerdict::valid, report.signers[0].verdict) << report.signers[0].reason;
            // The signing time is itself a signed attribute, so it is reported exactly when the
            // form has them.
            EXPECT_EQ(form.signedAttributes, !report.signers[0].signingTime.empty());
            EXPECT_EQ(form.detached, report.detached);
            if (!form.detached) {
                EXPECT_EQ(content, ReadFile(contentOut));
            }
        }
    }
}

// Signatures openssl makes (DER, streamed BER with indefinite lengths, PEM, detached) check
// through the stream with the same report as the in-memory check and the exact content.
TEST_F(FileStreaming, OpensslSignaturesCheckInOnePassWithTheInMemoryReport) {
    const Bytes content = ContentOfSize(3 * 1024 * 1024 + 17);
    const std::string in = folder_.file("content.bin");
    WriteFile(in, content);
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        bool detached;
        bool pem;
    };
    // Each case adds its options to the same command. -stream makes openssl write the content as
    // BER pieces inside indefinite lengths, so the reader cannot learn the total ahead; without
    // -nodetach the content stays outside; -noattr signs the content directly, with no attributes
    // between.
    const Case cases[] = {
        {"attached DER", {"-nodetach", "-outform", "DER"}, false, false},
        {"attached BER", {"-nodetach", "-stream", "-outform", "DER"}, false, false},
        {"attached PEM", {"-nodetach", "-stream", "-outform", "PEM"}, false, true},
        {"detached DER", {"-outform", "DER"}, true, false},
        {"no attributes", {"-nodetach", "-noattr", "-outform", "DER"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string signature = folder_.file("peer.p7");
        std::vector<std::string> args = {"cms",
                                         "-sign",
                                         "-binary",
                                         "-md",
                                         "sha256",
                                         "-signer",
                                         folder_.file("signer-cert.pem"),
                                         "-inkey",
                                         folder_.file("signer-key.pem"),
                                         "-in",
                                         in,
                                         "-out",
                                         signature};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(0, RunOpenssl(args, folder_.file("openssl.log")));
        SignedDataReport streamed;
        const std::string contentOut = folder_.file("content.out");
        ASSERT_EQ(status::ok, CheckFile(signature, c.detached ? nullptr : contentOut.c_str(),
                                        c.detached ? in.c_str() : nullptr, streamed));
        ASSERT_EQ(1u, streamed.signers.size());
        EXPECT_EQ(SignerVerdict::valid, streamed.signers[0].verdict) << streamed.signers[0].reason;
        if (!c.detached) {
            EXPECT_EQ(content, ReadFile(contentOut));
        }

        // The in-memory check of the same signed data (its DER) gives the same report.
        if (!c.pem) {
            const Bytes der = ReadFile(signature);
            SignedDataReport inMemory;
            const DetachedContent given{content.data(), content.size()};
            ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                          return CheckSignedData(op, true, der.data(), der.size(), c.detached ? &given : nullptr,
                                                 inMemory);
                      }));
            ASSERT_EQ(inMemory.signers.size(), streamed.signers.size());
            EXPECT_EQ(inMemory.signers[0].verdict, streamed.signers[0].verdict);
            EXPECT_EQ(inMemory.signers[0].reason, streamed.signers[0].reason);
            EXPECT_EQ(inMemory.signers[0].certificate, streamed.signers[0].certificate);
            EXPECT_EQ(inMemory.signers[0].subject, streamed.signers[0].subject);
            EXPECT_EQ(inMemory.signers[0].signingTime, streamed.signers[0].signingTime);
            EXPECT_EQ(inMemory.certificates, streamed.certificates);
            EXPECT_EQ(inMemory.detached, streamed.detached);
        }

        // Other content for a detached signature, or a flipped content byte inside: a bad signature.
        if (c.detached) {
            Bytes other = content;
            other[1000] ^= 1;
            WriteFile(folder_.file("other.bin"), other);
            SignedDataReport report;
            ASSERT_EQ(status::ok, CheckFile(signature, nullptr, folder_.file("other.bin").c_str(), report));
            EXPECT_EQ(SignerVerdict::badSignature, report.signers[0].verdict);
            // With no content at hand there is nothing to digest. That is a verdict,
            // contentMissing, and not an error of the call.
            ASSERT_EQ(status::ok, CheckFile(signature, nullptr, nullptr, report));
            EXPECT_EQ(SignerVerdict::contentMissing, report.signers[0].verdict);
        } else if (!c.pem) {
            Bytes der = ReadFile(signature);
            // The length of what stands before the content differs between the encodings, so the
            // content is found by 64 of its own bytes, from 4096 on. In BER they must lie within
            // one piece, or the search fails; the assertion then stops the test before at is
            // written through.
            const auto at = std::search(der.begin(), der.end(), content.begin() + 4096, content.begin() + 4160);
            ASSERT_NE(der.end(), at);
            *at ^= 1;
            WriteFile(folder_.file("tampered.p7"), der);
            SignedDataReport report;
            ASSERT_EQ(status::ok, CheckFile(folder_.file("tampered.p7"), nullptr, nullptr, report));
            EXPECT_EQ(SignerVerdict::badSignature, report.signers[0].verdict);
            // This mismatch is an error of the call: a content file was given for a signature that
            // already holds its content.
            EXPECT_EQ(status::missingInput, CheckFile(signature, nullptr, in.c_str(), report));
        }
    }
}

TEST_F(FileStreaming, BrokenInputsAndOutputsAreRefusedAndLeaveNothingBehind) {
    const std::string in = folder_.file("content.bin");
    WriteFile(in, ContentOfSize(100000));
    WriteFile(folder_.file("empty.bin"), Bytes());
    const std::string out = folder_.file("out.p7");
    // A missing and an empty input share one status: signing needs at least one byte. Enveloping
    // differs, it takes an empty file.
    EXPECT_EQ(status::fileYieldsNoBytes, SignFile(folder_.file("missing.bin"), out, SignatureForm{}));
    EXPECT_EQ(status::fileYieldsNoBytes, SignFile(folder_.file("empty.bin"), out, SignatureForm{}));
    EXPECT_EQ(status::fileStreamFailed, SignFile(in, folder_.file("no-such-folder/out.p7"), SignatureForm{}));
    // The refused signings must not even have created the output name; the signing below then
    // writes it for the first time.
    EXPECT_NE(0, access(out.c_str(), F_OK));

    // A signature file that ends part-way: refused, and an older content file stays as it was.
    ASSERT_EQ(status::ok, SignFile(in, out, SignatureForm{}));
    // The outer length still promises the whole, so the damage may come to light after content has
    // already gone by. The old file staying intact means content must not appear under its name
    // before the check has succeeded.
    Bytes cut = ReadFile(out);
    cut.resize(cut.size() / 2);
    WriteFile(folder_.file("cut.p7"), cut);
    WriteFile(folder_.file("old.out"), std::string("older"));
    SignedDataReport report;
    EXPECT_EQ(status::verifyFailed,
              CheckFile(folder_.file("cut.p7"), folder_.file("old.out").c_str(), nullptr, report));
    const Bytes kept = ReadFile(folder_.file("old.out"));
    EXPECT_EQ("older", std::string(kept.begin(), kept.end()));
    EXPECT_EQ(status::verifyFailed, CheckFile(in, nullptr, nullptr, report));
    EXPECT_EQ(status::fileYieldsNoBytes, CheckFile(folder_.file("missing.p7"), nullptr, nullptr, report));
    EXPECT_TRUE(NoTemporaryFilesIn(folder_));
}

TEST_F(FileStreaming, EnvelopedFilesOpenWithOpensslToTheExactContent) {
    const Bytes certDer = test::CertDer(cert_.get());
    // Size 0 must succeed here, unlike in signing. With 8-byte cipher blocks, padding takes 7
    // bytes to 8 and 8 bytes to 16, since a full last block is followed by a whole block of
    // padding.
    for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{1 << 20}}) {
        for (const FileForm form : {FileForm::der, FileForm::pem}) {
            SCOPED_TRACE(std::to_string(size));
            const Bytes content = ContentOfSize(size);
            const std::string in = folder_.file("plain.bin");
            const std::string out = folder_.file("enveloped.p7");
            WriteFile(in, content);
            ProgressCounter progress;
            ASSERT_EQ(status::ok, AsOperation([&](Operation& op) {
                          return EnvelopeFileToFile(op, certs_, certDer.data(), certDer.size(), in.c_str(), out.c_str(),
                                                    form, progress);
                      }));
            // done counts the content bytes taken in, not the longer output, so it ends at the
            // size of the input in both forms.
            EXPECT_EQ(size, progress.done.load());
            ASSERT_EQ(0, RunOpenssl({"cms", "-decrypt", "-binary", "-inform", form == FileForm::pem ? "PEM" : "DER",
                                     "-in", out, "-recip", folder_.file("signer-cert.pem"), "-inkey",
                                     folder_.file("signer-key.pem"), "-out", folder_.file("opened.bin")},
                                    folder_.file("openssl.log")));
            EXPECT_EQ(content, ReadFile(folder_.file("opened.bin")));
        }
    }
}

// A file that fails to read, shrinks, grows or changes while it is streamed: the operation says
// which, and nothing half-made is left under the output name, where an older file stays as it was.
TEST_F(FileStreaming, AFileThatFailsOrChangesPartWayIsAnErrorAndLeavesTheOldOutputUnderFileFaults) {
    // The faults come from a library loaded before the process starts, so a plain run has nothing
    // to test here.
    if (!test::FileFaultsLoaded()) GTEST_SKIP() << "runs with file_faults preloaded";
    const Bytes content = ContentOfSize(3 * 128 * 1024 + 7);
    const std::size_t size = content.size();
    const Bytes certDer = test::CertDer(cert_.get());
    // Each case's input gets a name of its own: a fault that acts once acts once per name.
    int made = 0;
    // The name carries the fault and the offset at which it acts, and the bytes written are good
    // ones. With made counted up, two cases never share a path.
    const auto input = [&](const std::string& fault, std::size_t at) {
        const std::string path = folder_.file(std::to_string(++made) + "-" + test::FaultyFileName(fault, at));
        WriteFile(path, content);
        return path;
    };
    const std::string out = folder_.file("out.p7");
    // Each run starts from a known old output, so that a failure which truncated, replaced or
    // removed it is seen. expectOlderOutput also looks for temporary files.
    const auto olderOutput = [&] { WriteFile(out, std::string("older")); };
    const auto expectOlderOutput = [&] {
        const Bytes kept = ReadFile(out);
        EXPECT_EQ("older", std::string(kept.begin(), kept.end()));
        EXPECT_TRUE(NoTemporaryFilesIn(folder_));
    };
    struct Case {
        const char* fault;
        std::size_t at;
        const char* message;
    };
    // A read that fails at once or part-way; a file cut part-way or in its last block (beyond what
    // the reader has already taken into its buffer: a cut behind that changes nothing read); one
    // that grows at its end.
    const std::vector<Case> onePass = {
        {"read-fails", 0, msg::fileReadFailed},      {"read-fails", 65536, msg::fileReadFailed},
        {"read-fails", 300000, msg::fileReadFailed}, {"shrinks", 200000, msg::fileChanged},
        {"shrinks", size - 8192, msg::fileChanged},  {"grows", size, msg::fileChanged},
    };
    // The attached forms with signed attributes read the file twice (digest, then copy): read whole
    // the first time, then another first byte, the copy is not what was signed.
    std::vector<Case> readTwice = onePass;
    readTwice.push_back({"changes", size, msg::fileChanged});

    SignatureForm detachedForm;
    detachedForm.detached = true;
    SignatureForm attributesForm;
    attributesForm.signedAttributes = true;
    const struct {
        const char* name;
        SignatureForm form;
        const std::vector<Case>& cases;
    } forms[] = {{"attached ", SignatureForm{}, onePass},
                 {"detached ", detachedForm, onePass},
                 {"attached with attributes ", attributesForm, readTwice}};
    for (const auto& signing : forms) {
        for (const Case& c : signing.cases) {
            SCOPED_TRACE(std::string(signing.name) + c.fault + " at " + std::to_string(c.at));
            olderOutput();
            const std::string in = input(c.fault, c.at);
            ProgressCounter progress;
            // RunStep is used because the status is the same for every fault; the message alone
            // tells a failed read from a changed file.
            const test::StepReport signedFile = test::RunStep([&](Operation& op) {
                return SignFileToFile(op, signer_, in.c_str(), out.c_str(), signing.form, FileForm::der, progress);
            });
            EXPECT_EQ(status::fileStreamFailed, signedFile.status);
            EXPECT_EQ(c.message, signedFile.message);
            expectOlderOutput();
        }
    }
    {
        // Read once, the default form signs what it copied, whatever the file becomes afterwards.
        const std::string in = input("changes", size);
        ProgressCounter progress;
        const test::StepReport signedFile = test::RunStep([&](Operation& op) {
            return SignFileToFile(op, signer_, in.c_str(), out.c_str(), SignatureForm{}, FileForm::der, progress);
        });
        ASSERT_EQ(status::ok, signedFile.status);
        // openssl writes the content held in the signature to a file; that it equals the original
        // shows that the signature covers the bytes first read, not what a second reading would
        // give.
        EXPECT_TRUE(OpensslVerifies(out, folder_.file("changed-content.bin")));
        EXPECT_EQ(content, ReadFile(folder_.file("changed-content.bin")));
    }
    for (const Case& c : onePass) {
        SCOPED_TRACE(std::string("envelope ") + c.fault + " at " + std::to_string(c.at));
        olderOutput();
        const std::string in = input(c.fault, c.at);
        ProgressCounter progress;
        const test::StepReport enveloped = test::RunStep([&](Operation& op) {
            return EnvelopeFileToFile(op, certs_, certDer.data(), certDer.size(), in.c_str(), out.c_str(),
                                      FileForm::der, progress);
        });
        EXPECT_EQ(status::fileStreamFailed, enveloped.status);
        EXPECT_EQ(c.message, enveloped.message);
        expectOlderOutput();
    }

    // The detached content of a check, and a signature file whose content goes to a file.
    const std::string plain = folder_.file("plain.bin");
    WriteFile(plain, content);
    const std::string detachedSignature = folder_.file("detached.p7");
    const std::string attachedSignature = folder_.file("attached.p7");
    ASSERT_EQ(status::ok, SignFile(plain, detachedSignature, detachedForm));
    ASSERT_EQ(status::ok, SignFile(plain, attachedSignature, SignatureForm{}));
    for (const Case& c : onePass) {
        SCOPED_TRACE(std::string("detached content ") + c.fault + " at " + std::to_string(c.at));
        const std::string in = input(c.fault, c.at);
        SignedDataReport report;
        // A content file that fails must give an error, not a badSignature verdict: the signature
        // was never compared with the true content. This check writes no content, so there is no
        // old output to look at.
        const test::StepReport checked = test::RunStep([&](Operation& op) {
            ProgressCounter progress;
            return CheckSignedDataFile(op, true, detachedSignature.c_str(), nullptr, in.c_str(), progress, report);
        });
        EXPECT_EQ(status::fileStreamFailed, checked.status);
        EXPECT_EQ(c.message, checked.message);
    }
    const Bytes signature = ReadFile(attachedSignature);
    // The offsets lie inside the signature file, which is longer than the 393223 bytes of content
    // it holds: the first near its start, the others within the content, when part of it may
    // already have been written out.
    for (const std::size_t at : {std::size_t{100}, std::size_t{65536}, std::size_t{300000}}) {
        SCOPED_TRACE("signature file read-fails at " + std::to_string(at));
        const std::string in = folder_.file(std::to_string(++made) + "-" + test::FaultyFileName("read-fails", at));
        WriteFile(in, signature);
        olderOutput();
        SignedDataReport report;
        const test::StepReport checked = test::RunStep([&](Operation& op) {
            ProgressCounter progress;
            return CheckSignedDataFile(op, true, in.c_str(), out.c_str(), nullptr, progress, report);
        });
        EXPECT_EQ(status::fileStreamFailed, checked.status);
        EXPECT_EQ(msg::fileReadFailed, checked.message);
        expectOlderOutput();
    }
    // Cut part-way, the signature file is no longer signed data.
    const std::string cut = folder_.file(std::to_string(++made) + "-" + test::FaultyFileName("shrinks", 200000));
    WriteFile(cut, signature);
    olderOutput();
    SignedDataReport report;
    // The same fault on a content file gives fileStreamFailed. Here the data ends before its own
    // lengths say, which shows first as broken signed data.
    EXPECT_EQ(status::verifyFailed, CheckFile(cut, out.c_str(), nullptr, report));
    expectOlderOutput();
}

// A sparse file past 4 GiB: its detached signature is one openssl accepts, and the streaming
// check agrees.
TEST_F(FileStreaming, ASparseFileLargerThanFourGibSignsDetached) {
    const std::string in = folder_.file("sparse.bin");
    {
        std::FILE* file = std::fopen(in.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        // ftruncate sets the size, 4294971395 bytes, without writing data, so the file takes up
        // little space. Cut to 32 bits that size would be 4099.
        ASSERT_EQ(0, ftruncate(fileno(file), (4LL << 30) + 4096 + 3));
        // Thirteen bytes that are not zero start 100 bytes past 4 GiB. A reader that stopped or
        // wrapped at 4 GiB would miss them and the digest would differ.
        ASSERT_EQ(0, fseeko(file, (4LL << 30) + 100, SEEK_SET));
        std::fputs("past four GiB", file);
        std::fclose(file);
    }
    const std::string out = folder_.file("sparse.p7");
    SignatureForm form;
    // Detached keeps the output small; attached would copy more than 4 GiB into it.
    form.detached = true;
    ASSERT_EQ(status::ok, SignFile(in, out, form));
    // openssl writes the content it has verified to -out, here more than 4 GiB, so it goes to
    // /dev/null.
    EXPECT_TRUE(OpensslVerifies(out, "/dev/null", in));
    SignedDataReport report;
    ASSERT_EQ(status::ok, CheckFile(out, nullptr, in.c_str(), report));
    EXPECT_EQ(SignerVerdict::valid, report.signers[0].verdict) << report.signers[0].reason;
}

}  // namespace
}  // namespace vexo
