#include "main/pkcs7/sign.hpp"

#include <openssl/bio.h>
#include <openssl/pkcs7.h>

#include <cstdint>
#include <vector>

#include "main/pkcs7/pkcs7_signing.hpp"
#include "main/pkcs7/signed_data_frame.hpp"
#include "state/status_codes.hpp"
#include "util/base64_writer.hpp"
#include "util/byte_source.hpp"
#include "util/openssl_holders.hpp"
#include "util/whole_file.hpp"

namespace vexo {
namespace {

// Room for the fixed parts of the structure: headers, object identifiers, algorithm identifiers.
constexpr std::size_t kStructureAllowance = 256;

const char* TokenStepMessage(SignStep step) {
    switch (step) {
        case SignStep::pkcs7New:
            return msg::signPkcs7New;
        case SignStep::setType:
            return msg::signSetType;
        case SignStep::addSignature:
            return msg::signAddSignature;
        case SignStep::addCertificate:
            return msg::signAddCertificate;
        case SignStep::dataInit:
            return msg::signDataInit;
        case SignStep::bioWrite:
            return msg::signBioWrite;
        case SignStep::bioFlush:
            return msg::signBioFlush;
        default:
            return msg::signDataFinal;
    }
}

const char* CreationApartMessage(SignStep step) {
    return step == SignStep::pkcs7New ? msg::softSignPkcs7New : msg::softSignDataFinal;
}

const char* StepMessage(SignStepMessages messages, SignStep step) {
    return messages == SignStepMessages::eachStep ? TokenStepMessage(step) : CreationApartMessage(step);
}

// Pieces in which the content passes through the digest and into the text: a multiple of 3 (whole
// groups of text) small enough to stay in the cache between the two.
constexpr std::size_t kPiece = 48 * 1024;

// Passes the source's bytes in pieces to each of the writer (when given) and the digest (when given).
bool PassContent(const ByteSource& data, Base64Writer* writer, BIO* digest) {
    const std::size_t length = data.size();
    SourcePiece piece(length < kPiece ? length : kPiece);
    for (std::size_t at = 0; at < length; at += kPiece) {
        const std::size_t n = length - at < kPiece ? length - at : kPiece;
        const unsigned char* bytes = piece.Fill(data, at, n);
        if (digest && BIO_write(digest, bytes, static_cast<int>(n)) != static_cast<int>(n)) return false;
        if (writer) writer->write(bytes, n);
    }
    return true;
}

// The base64 text of the framed signed data, written once into the sink (opened anew), the content
// read from the source as it is written; no content when detached.
SignStep WriteFramedText(const SignedDataFrame& frame, const ByteSource& data, bool attached, TextSink& out) {
    // Below the signable limit, the text fits one Java array.
    if (!out.Open(Base64Writer::TextLength(frame.totalLength(attached ? data.size() : 0)))) return SignStep::encode;
    Base64Writer writer(out);
    writer.write(frame.prefix.data(), frame.prefix.size());
    if (attached) PassContent(data, &writer, nullptr);
    writer.write(frame.suffix.data(), frame.suffix.size());
    writer.finish();
    return SignStep::done;
}

// Detached: the content only passes through the digest, and the text is the encoding alone.
SignStep WriteDetachedText(X509* cert, EVP_PKEY* key, const ByteSource& data, TextSink& out) {
    SignedDataFrame frame;
    const SignStep step = EncodePkcs7WithoutContent(
        cert, key, [&](BIO* stream) { return PassContent(data, nullptr, stream); }, frame.prefix);
    if (step != SignStep::done) return step;
    return WriteFramedText(frame, data, false, out);
}

// Attached, in one pass over the data: the frame is known before the signature (the signature is as
// long as the key's), so each piece is digested and written into the text in turn and the signature
// closes the text. A signature of another length (some driver's) has the text written again around it.
SignStep WriteAttachedText(X509* cert, EVP_PKEY* key, const ByteSource& data, TextSink& out) {
    const std::size_t length = data.size();
    Pkcs7Signing signing;
    SignStep step = signing.Begin(cert, key);
    if (step != SignStep::done) return step;
    std::vector<unsigned char> der;
    step = signing.EncodeWithPlaceholder(der);
    if (step != SignStep::done) return step;
    SignedDataFrame expected;
    if (!FrameSignedData(der.data(), der.size(), length, expected)) return SignStep::encode;

    // Below the signable limit, the text fits one Java array.
    if (!out.Open(Base64Writer::TextLength(expected.totalLength(length)))) return SignStep::encode;
    Base64Writer writer(out);
    writer.write(expected.prefix.data(), expected.prefix.size());
    if (!PassContent(data, &writer, signing.stream())) return SignStep::bioWrite;
    step = signing.Finish(der);
    if (step != SignStep::done) return step;
    SignedDataFrame frame;
    if (!FrameSignedData(der.data(), der.size(), length, frame)) return SignStep::encode;
    if (!frame.fits(expected)) return WriteFramedText(frame, data, true, out);
    writer.write(frame.suffix.data(), frame.suffix.size());
    writer.finish();
    return SignStep::done;
}

std::size_t CertDerLength(const X509* cert) {
    const int length = cert ? i2d_X509(cert, nullptr) : 0;
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

}  // namespace

std::size_t MaxSignableLength(const X509* cert, const EVP_PKEY* key) {
    // The longest encoding whose base64 text fits the largest array.
    const std::size_t maxDer = kMaxJavaArrayLength / 4 * 3;
    const int keySize = key ? EVP_PKEY_get_size(key) : 0;
    const std::size_t overhead =
        2 * CertDerLength(cert) + static_cast<std::size_t>(keySize > 0 ? keySize : 0) + kStructureAllowance;
    return overhead < maxDer ? maxDer - overhead : 0;
}

int SignData(Operation& op, const Signer& signer, const ByteSource& data, bool detached, TextSink& out) {
    if (signer.refusedBeforeData) return op.Fail(signer.refusedBeforeData->status, signer.refusedBeforeData->message);
    if (!data.present()) return op.Fail(status::missingInput, msg::noSignData);
    if (data.size() == 0) return op.Fail(status::missingInput, msg::noSignDataSize);
    if (signer.refusedAfterData) return op.Fail(signer.refusedAfterData->status, signer.refusedAfterData->message);
    if (!signer.cert || !signer.key) return op.Fail(status::noCert, msg::noCertOrKey);
    if (data.size() > MaxSignableLength(signer.cert, signer.key))
        return op.Fail(status::tooLarge, msg::signDataTooLarge);

    const SignStep step = detached ? WriteDetachedText(signer.cert, signer.key, data, out)
                                   : WriteAttachedText(signer.cert, signer.key, data, out);
    if (step != SignStep::done) return op.Fail(status::signFailed, StepMessage(signer.stepMessages, step));
    return op.Ok();
}

int SignData(Operation& op, const Signer& signer, const unsigned char* data, std::size_t length, bool detached,
             TextSink& out) {
    return SignData(op, signer, MemoryByteSource(data, length), detached, out);
}

int SignFile(Operation& op, const Signer& signer, const char* path, TextSink& out) {
    // Opened once: its size is checked against the limit before a byte is read.
    const FileBytes file = LoadWholeFile(path, MaxSignableLength(signer.cert, signer.key));
    if (file.end == WholeFileEnd::tooLarge) return op.Fail(status::tooLarge, msg::fileTooLarge);
    // A file read in part is not signed: the signature would be over another content.
    if (file.end != WholeFileEnd::complete || file.size == 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    return SignData(op, signer, file.data.get(), file.size, false, out);
}

}  // namespace vexo
