#include "main/pkcs7/sign_stream.hpp"

#include <openssl/cms.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "main/pkcs7/cms_form_signing.hpp"
#include "main/pkcs7/cms_holders.hpp"
#include "main/pkcs7/pkcs7_signing.hpp"
#include "main/pkcs7/signed_data_frame.hpp"
#include "state/status_codes.hpp"
#include "util/file_pass.hpp"

namespace vexo {
namespace {

int FailPass(Operation& op, FilePassEnd end) {
    if (end == FilePassEnd::cannotOpen) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    return op.Fail(status::fileStreamFailed, end == FilePassEnd::changed ? msg::fileChanged : msg::fileReadFailed);
}

// The digest the chain's digest filter has reached, without ending the filter's own.
bool CurrentDigest(BIO* chain, std::vector<unsigned char>& digest) {
    BIO* filter = BIO_find_type(chain, BIO_TYPE_MD);
    EVP_MD_CTX* running = nullptr;
    if (!filter || BIO_get_md_ctx(filter, &running) <= 0 || !running) return false;
    const Owned<EVP_MD_CTX> copy(EVP_MD_CTX_new());
    unsigned int length = 0;
    digest.resize(EVP_MAX_MD_SIZE);
    if (!copy || !EVP_MD_CTX_copy_ex(copy.get(), running) || !EVP_DigestFinal_ex(copy.get(), digest.data(), &length))
        return false;
    digest.resize(length);
    return true;
}

// As SignWithForm builds it, with the content left out: the content only passes through the
// digest here, and is framed into the encoding afterwards.
int EncodeInForm(Operation& op, const Signer& signer, SignatureForm form, const ContentFeeder& feed,
                 std::vector<unsigned char>& der) {
    Owned<CMS_ContentInfo> cms = NewFormSignedData(signer, form, FormSignedDataFlags(true));
    if (!cms) return op.FailWithCryptoError(status::signFailed);
    const Owned<BIO> digest(CMS_dataInit(cms.get(), nullptr));
    if (!digest) return op.FailWithCryptoError(status::signFailed);
    if (!feed(digest.get())) return op.FailWithCryptoError(status::signFailed);
    if (!CMS_dataFinal(cms.get(), digest.get())) return op.FailWithCryptoError(status::signFailed);
    if (!EncodeCms(cms.get(), der)) return op.FailWithCryptoError(status::signFailed);
    return status::ok;
}

// Copies the file into the frame of its signature in the opened output and puts it in place. The
// bytes copied are digested again: they must be those that were signed.
int CopyIntoFrame(Operation& op, const char* inPath, EncodedFileWriter& out, const SignedDataFrame& frame,
                  std::uint64_t length, const std::vector<unsigned char>& signedDigest, ProgressCounter& progress) {
    if (!out.write(frame.prefix.data(), frame.prefix.size()))
        return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    const Owned<EVP_MD_CTX> again(EVP_MD_CTX_new());
    if (!again || !EVP_DigestInit_ex(again.get(), EVP_sha256(), nullptr))
        return op.FailWithCryptoError(status::signFailed);
    bool written = true;
    std::uint64_t seen = 0;
    const FilePassEnd pass = PassOverFile(
        inPath,
        [&](const unsigned char* block, std::size_t n) {
            written = out.write(block, n);
            return written && EVP_DigestUpdate(again.get(), block, n);
        },
        &seen, progress);
    if (!written) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (pass != FilePassEnd::complete) return FailPass(op, pass);
    std::vector<unsigned char> copiedDigest(EVP_MAX_MD_SIZE);
    unsigned int copiedLength = 0;
    if (!EVP_DigestFinal_ex(again.get(), copiedDigest.data(), &copiedLength))
        return op.FailWithCryptoError(status::signFailed);
    copiedDigest.resize(copiedLength);
    if (seen != length || copiedDigest != signedDigest) return op.Fail(status::fileStreamFailed, msg::fileChanged);
    if (!out.write(frame.suffix.data(), frame.suffix.size()) || !out.commit())
        return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    return op.Ok();
}

// The library's own signature (SignData's bytes) in one pass over the file: its frame is known
// before the signature (an RSA signature is as long as the key), so each block is digested and
// copied in turn and the signature closes the file. A signature of another length (some driver's)
// has the file copied again into the real frame.
int SignDefaultFormInOnePass(Operation& op, const Signer& signer, const char* inPath, const char* outPath,
                             std::uint64_t length, FileForm outForm, ProgressCounter& progress) {
    Pkcs7Signing signing;
    std::vector<unsigned char> der;
    if (signing.Begin(signer.cert, signer.key) != SignStep::done ||
        signing.EncodeWithPlaceholder(der) != SignStep::done)
        return op.FailWithCryptoError(status::signFailed);
    SignedDataFrame expected;
    if (!FrameSignedData(der.data(), der.size(), length, expected))
        return op.Fail(status::signFailed, msg::signDataFinal);
    EncodedFileWriter out(outForm, "PKCS7");
    if (!out.open(outPath) || !out.write(expected.prefix.data(), expected.prefix.size()))
        return op.Fail(status::fileStreamFailed, msg::outputNotWritten);

    bool digested = true;
    bool written = true;
    std::uint64_t seen = 0;
    const FilePassEnd pass = PassOverFile(
        inPath,
        [&](const unsigned char* block, std::size_t n) {
            digested = BIO_write(signing.stream(), block, static_cast<int>(n)) == static_cast<int>(n);
            written = digested && out.write(block, n);
            return written;
        },
        &seen, progress);
    // A digest that failed is the crypto library's error; otherwise the file's own failure comes first.
    if (!digested) return op.FailWithCryptoError(status::signFailed);
    if (!written) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (pass != FilePassEnd::complete) return FailPass(op, pass);
    if (seen != length) return op.Fail(status::fileStreamFailed, msg::fileChanged);
    if (signing.Finish(der) != SignStep::done) return op.FailWithCryptoError(status::signFailed);
    SignedDataFrame frame;
    if (!FrameSignedData(der.data(), der.size(), length, frame)) return op.Fail(status::signFailed, msg::signDataFinal);
    if (frame.fits(expected)) {
        if (!out.write(frame.suffix.data(), frame.suffix.size()) || !out.commit())
            return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
        return op.Ok();
    }
    std::vector<unsigned char> signedDigest;
    if (!CurrentDigest(signing.stream(), signedDigest)) return op.FailWithCryptoError(status::signFailed);
    EncodedFileWriter again(outForm, "PKCS7");
    if (!again.open(outPath)) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    progress.Start(length);
    return CopyIntoFrame(op, inPath, again, frame, length, signedDigest, progress);
}

}  // namespace

int SignFileToFile(Operation& op, const Signer& signer, const char* inPath, const char* outPath, SignatureForm form,
                   FileForm outForm, ProgressCounter& progress) {
    if (signer.refusedBeforeData) return op.Fail(signer.refusedBeforeData->status, signer.refusedBeforeData->message);
    const std::int64_t size = SizeOfFile(inPath);
    if (size <= 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    if (signer.refusedAfterData) return op.Fail(signer.refusedAfterData->status, signer.refusedAfterData->message);
    if (!signer.cert || !signer.key) return op.Fail(status::noCert, msg::noCertOrKey);
    const std::uint64_t length = static_cast<std::uint64_t>(size);
    if (IsDefaultForm(form)) {
        progress.Start(length);
        return SignDefaultFormInOnePass(op, signer, inPath, outPath, length, outForm, progress);
    }
    progress.Start(form.detached ? length : 2 * length);

    std::vector<unsigned char> signedDigest;
    std::vector<unsigned char> der;
    std::uint64_t seen = 0;
    FilePassEnd first = FilePassEnd::complete;
    bool digested = true;
    // The first pass: the content through the signature's digest, which is kept to check the copy.
    const auto digestFile = [&](BIO* stream) {
        first = PassOverFile(
            inPath,
            [&](const unsigned char* block, std::size_t n) {
                digested = BIO_write(stream, block, static_cast<int>(n)) == static_cast<int>(n);
                return digested;
            },
            &seen, progress);
        return digested && first == FilePassEnd::complete && seen == length &&
               (form.detached || CurrentDigest(stream, signedDigest));
    };
    const int built = EncodeInForm(op, signer, form, digestFile, der);
    // A digest that failed is the crypto library's error; otherwise the file's own failure comes first.
    if (digested && first != FilePassEnd::complete) return FailPass(op, first);
    if (digested && seen != length) return op.Fail(status::fileStreamFailed, msg::fileChanged);
    if (built != status::ok) return built;

    EncodedFileWriter out(outForm, "PKCS7");
    if (!out.open(outPath)) return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
    if (form.detached) {
        if (!out.write(der.data(), der.size()) || !out.commit())
            return op.Fail(status::fileStreamFailed, msg::outputNotWritten);
        return op.Ok();
    }
    SignedDataFrame frame;
    if (!FrameSignedData(der.data(), der.size(), length, frame)) return op.Fail(status::signFailed, msg::signDataFinal);
    return CopyIntoFrame(op, inPath, out, frame, length, signedDigest, progress);
}

}  // namespace vexo
