/*
 * Signs content held in memory and gives the signed data as DER. The file variant loads the whole
 * file and passes it to SignWithForm, which checks signer and data and then takes one of two
 * paths: the library's PKCS#7 signature with the content framed in, or OpenSSL's CMS calls for the
 * other forms. Both paths build their output in a local vector and move it into result last, so a
 * failure leaves result unchanged.
 */
#include "main/pkcs7/sign_form.hpp"

#include <openssl/cms.h>
#include <openssl/evp.h>

#include <cstdint>
#include <new>
#include <utility>

#include "main/pkcs7/cms_form_signing.hpp"
#include "main/pkcs7/cms_holders.hpp"
#include "main/pkcs7/pkcs7_signing.hpp"
#include "main/pkcs7/sign.hpp"
#include "main/pkcs7/signed_data_frame.hpp"
#include "state/status_codes.hpp"
#include "util/whole_file.hpp"

namespace vexo {
namespace {

// The library's own signature over the data, its content framed in.
int SignDefaultForm(Operation& op, const Signer& signer, const unsigned char* data, std::size_t length,
                    std::vector<unsigned char>& result) {
    std::vector<unsigned char> der;
    // The length is below the signable limit, so it fits one write.
    const int count = static_cast<int>(length);
    const auto feed = [&](BIO* stream) { return BIO_write(stream, data, count) == count; };
    // The encoding that comes back in der lacks the content; data passes through the digest only.
    if (EncodePkcs7WithoutContent(signer.cert, signer.key, feed, der) != SignStep::done)
        return op.FailWithCryptoError(status::signFailed);
    SignedDataFrame frame;
    // The length goes in because the headers before the content must count it; prefix, content and
    // suffix in that order are the whole DER.
    if (!FrameSignedData(der.data(), der.size(), length, frame)) return op.Fail(status::signFailed, msg::signDataFinal);
    std::vector<unsigned char> out;
    out.reserve(frame.totalLength(length));
    out.insert(out.end(), frame.prefix.begin(), frame.prefix.end());
    out.insert(out.end(), data, data + length);
    out.insert(out.end(), frame.suffix.begin(), frame.suffix.end());
    result = std::move(out);
    return op.Ok();
}

}  // namespace

int SignWithForm(Operation& op, const Signer& signer, const unsigned char* data, std::size_t length, SignatureForm form,
                 std::vector<unsigned char>& result) {
    if (signer.refusedBeforeData) return op.Fail(signer.refusedBeforeData->status, signer.refusedBeforeData->message);
    if (!data) return op.Fail(status::missingInput, msg::noSignData);
    if (length == 0) return op.Fail(status::missingInput, msg::noSignDataSize);
    if (signer.refusedAfterData) return op.Fail(signer.refusedAfterData->status, signer.refusedAfterData->message);
    if (!signer.cert || !signer.key) return op.Fail(status::noCert, msg::noCertOrKey);
    // Both paths below narrow length to int, so this check must stay ahead of them. With a
    // 1000-byte certificate and a 2048-bit RSA key, 2 * 1000 + 256 + 256 = 2512 bytes are held
    // back from the limit.
    if (length > MaxSignableLength(signer.cert, signer.key)) return op.Fail(status::tooLarge, msg::signDataTooLarge);
    if (IsDefaultForm(form)) return SignDefaultForm(op, signer, data, length, result);

    const unsigned int flags = FormSignedDataFlags(form.detached);
    Owned<CMS_ContentInfo> cms = NewFormSignedData(signer, form, flags);
    if (!cms) return op.FailWithCryptoError(status::signFailed);
    // The length is below the signable limit, so it fits one memory source.
    const Owned<BIO> content(BIO_new_mem_buf(data, static_cast<int>(length)));
    // The memory source reads data in place, so data must stay valid through CMS_final. Failure to
    // make it is thrown, not returned as a status.
    if (!content) throw std::bad_alloc();
    // A detached form needs the content here as well, for its digest; the flags must be those the
    // structure was built with.
    if (!CMS_final(cms.get(), content.get(), nullptr, flags)) return op.FailWithCryptoError(status::signFailed);

    std::vector<unsigned char> der;
    if (!EncodeCms(cms.get(), der)) return op.FailWithCryptoError(status::signFailed);
    result = std::move(der);
    return op.Ok();
}

int SignFileWithForm(Operation& op, const Signer& signer, const char* path, SignatureForm form,
                     std::vector<unsigned char>& result) {
    // The file is read before the signer's refusals are looked at, so a file error is reported
    // ahead of them. A null certificate or key counts as zero bytes in the limit, and SignWithForm
    // refuses it afterwards.
    const FileBytes file = LoadWholeFile(path, MaxSignableLength(signer.cert, signer.key));
    if (file.end == WholeFileEnd::tooLarge) return op.Fail(status::tooLarge, msg::fileTooLarge);
    // A file read in part is not signed: the signature would be over another content.
    if (file.end != WholeFileEnd::complete || file.size == 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    return SignWithForm(op, signer, file.data.get(), file.size, form, result);
}

}  // namespace vexo
