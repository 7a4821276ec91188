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

// The signed data of the source's bytes without its content: the content only passes through the
// digest, in pieces, and is framed into the encoding afterwards.
SignStep EncodeWithoutContent(X509* cert, EVP_PKEY* key, const ByteSource& data, std::vector<unsigned char>& der) {
    const std::size_t length = data.size();
    SourcePiece piece(length < kPiece ? length : kPiece);
    return EncodePkcs7WithoutContent(
        cert, key,
        [&](BIO* stream) {
            for (std::size_t at = 0; at < length; at += kPiece) {
                const int n = static_cast<int>(length - at < kPiece ? length - at : kPiece);
                if (BIO_write(stream, piece.Fill(data, at, static_cast<std::size_t>(n)), n) != n) return false;
            }
            return true;
        },
        der);
}

// The base64 text of the signed data, written once into the sink: the frame around the content,
// the content piece by piece as it is read.
SignStep WriteSignedDataText(X509* cert, EVP_PKEY* key, const ByteSource& data, bool attached, TextSink& out) {
    std::vector<unsigned char> der;
    const SignStep step = EncodeWithoutContent(cert, key, data, der);
    if (step != SignStep::done) return step;

    std::size_t length = data.size();
    SignedDataFrame frame;
    if (attached) {
        if (!FrameSignedData(der.data(), der.size(), length, frame)) return SignStep::encode;
    } else {
        frame.prefix = std::move(der);
        length = 0;
    }
    // Below the signable limit, the text fits one Java array.
    if (!out.Open(Base64Writer::TextLength(frame.totalLength(length)))) return SignStep::encode;
    Base64Writer writer(out);
    writer.write(frame.prefix.data(), frame.prefix.size());
    SourcePiece piece(length < kPiece ? length : kPiece);
    for (std::size_t at = 0; at < length; at += kPiece) {
        const std::size_t n = length - at < kPiece ? length - at : kPiece;
        writer.write(piece.Fill(data, at, n), n);
    }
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

    const SignStep step = WriteSignedDataText(signer.cert, signer.key, data, !detached, out);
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
