#include "main/pkcs7/sign.hpp"

#include <openssl/bio.h>
#include <openssl/pkcs7.h>

#include <cstdint>
#include <vector>

#include "main/pkcs7/pkcs7_signing.hpp"
#include "main/pkcs7/signed_data_frame.hpp"
#include "state/status_codes.hpp"
#include "util/base64_writer.hpp"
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

// The signed data of data[0..length) without its content.
SignStep EncodeWithoutContent(X509* cert, EVP_PKEY* key, const unsigned char* data, std::size_t length,
                              std::vector<unsigned char>& der) {
    // The length is below the signable limit, so it fits one write.
    const int count = static_cast<int>(length);
    return EncodePkcs7WithoutContent(
        cert, key, [&](BIO* stream) { return BIO_write(stream, data, count) == count; }, der);
}

// The base64 text of the signed data, written straight into the string that is handed over.
SignStep MakeSignedDataText(X509* cert, EVP_PKEY* key, ResultStorage& storage, const unsigned char* data,
                            std::size_t length, bool attached, std::string& text) {
    std::vector<unsigned char> der;
    const SignStep step = EncodeWithoutContent(cert, key, data, length, der);
    if (step != SignStep::done) return step;

    SignedDataFrame frame;
    if (attached) {
        if (!FrameSignedData(der.data(), der.size(), length, frame)) return SignStep::encode;
    } else {
        frame.prefix = std::move(der);
        length = 0;
    }
    // The storage a handed-over text left behind serves, rather than fresh pages.
    std::string out = storage.TakeSpare();
    out.reserve(Base64Writer::TextLength(frame.totalLength(length)));
    Base64Writer writer(out);
    writer.write(frame.prefix.data(), frame.prefix.size());
    if (length > 0) writer.write(data, length);
    writer.write(frame.suffix.data(), frame.suffix.size());
    writer.finish();
    text = std::move(out);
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

int SignData(Operation& op, const Signer& signer, ResultStorage& storage, const unsigned char* data, std::size_t length,
             bool detached, std::string& result) {
    if (signer.refusedBeforeData) return op.Fail(signer.refusedBeforeData->status, signer.refusedBeforeData->message);
    if (!data) return op.Fail(status::missingInput, msg::noSignData);
    if (length == 0) return op.Fail(status::missingInput, msg::noSignDataSize);
    if (signer.refusedAfterData) return op.Fail(signer.refusedAfterData->status, signer.refusedAfterData->message);
    if (!signer.cert || !signer.key) return op.Fail(status::noCert, msg::noCertOrKey);
    if (length > MaxSignableLength(signer.cert, signer.key)) return op.Fail(status::tooLarge, msg::signDataTooLarge);

    std::string text;
    const SignStep step = MakeSignedDataText(signer.cert, signer.key, storage, data, length, !detached, text);
    if (step != SignStep::done) return op.Fail(status::signFailed, StepMessage(signer.stepMessages, step));
    result = std::move(text);
    return op.Ok();
}

int SignFile(Operation& op, const Signer& signer, ResultStorage& storage, const char* path, std::string& result) {
    // Opened once: its size is checked against the limit before a byte is read.
    const FileBytes file = LoadWholeFile(path, MaxSignableLength(signer.cert, signer.key));
    if (file.end == WholeFileEnd::tooLarge) return op.Fail(status::tooLarge, msg::fileTooLarge);
    // A file read in part is not signed: the signature would be over another content.
    if (file.end != WholeFileEnd::complete || file.size == 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    return SignData(op, signer, storage, file.data.get(), file.size, false, result);
}

}  // namespace vexo
