#include "main/pkcs7/sign_form.hpp"

#include <openssl/cms.h>
#include <openssl/evp.h>

#include <cstdint>
#include <new>
#include <utility>

#include "main/pkcs7/cms_holders.hpp"
#include "main/pkcs7/sign.hpp"
#include "state/status_codes.hpp"
#include "util/whole_file.hpp"

namespace vexo {
namespace {

bool Encode(CMS_ContentInfo* cms, std::vector<unsigned char>& der) {
    const int length = i2d_CMS_ContentInfo(cms, nullptr);
    if (length <= 0) return false;
    der.resize(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    return i2d_CMS_ContentInfo(cms, &cursor) == length;
}

}  // namespace

int SignWithForm(Operation& op, const Signer& signer, const unsigned char* data, std::size_t length, SignatureForm form,
                 std::vector<unsigned char>& result) {
    if (signer.refusedBeforeData) return op.Fail(signer.refusedBeforeData->status, signer.refusedBeforeData->message);
    if (!data) return op.Fail(status::missingInput, msg::noSignData);
    if (length == 0) return op.Fail(status::missingInput, msg::noSignDataSize);
    if (signer.refusedAfterData) return op.Fail(signer.refusedAfterData->status, signer.refusedAfterData->message);
    if (!signer.cert || !signer.key) return op.Fail(status::noCert, msg::noCertOrKey);
    if (length > MaxSignableLength(signer.cert, signer.key)) return op.Fail(status::tooLarge, msg::signDataTooLarge);

    // No S/MIME capabilities: the signed attributes are the CAdES-BES set and no more.
    const unsigned int common = CMS_BINARY | CMS_NOSMIMECAP;
    const unsigned int flags = common | CMS_PARTIAL | (form.detached ? CMS_DETACHED : 0u);
    const unsigned int signerFlags = common | (form.signedAttributes ? CMS_CADES : CMS_NOATTR);
    Owned<CMS_ContentInfo> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms) return op.FailWithCryptoError(status::signFailed);
    if (!CMS_add1_signer(cms.get(), signer.cert, signer.key, EVP_sha256(), signerFlags))
        return op.FailWithCryptoError(status::signFailed);
    if (form.includeChain) {
        for (X509* cert : signer.chain) {
            if (X509_cmp(cert, signer.cert) == 0) continue;  // inside already
            if (!CMS_add1_cert(cms.get(), cert)) return op.FailWithCryptoError(status::signFailed);
        }
    }
    // The length is below the signable limit, so it fits one memory source.
    const Owned<BIO> content(BIO_new_mem_buf(data, static_cast<int>(length)));
    if (!content) throw std::bad_alloc();
    if (!CMS_final(cms.get(), content.get(), nullptr, flags)) return op.FailWithCryptoError(status::signFailed);

    std::vector<unsigned char> der;
    if (!Encode(cms.get(), der)) return op.FailWithCryptoError(status::signFailed);
    result = std::move(der);
    return op.Ok();
}

int SignFileWithForm(Operation& op, const Signer& signer, const char* path, SignatureForm form,
                     std::vector<unsigned char>& result) {
    const FileBytes file = LoadWholeFile(path, MaxSignableLength(signer.cert, signer.key));
    if (file.end == WholeFileEnd::tooLarge) return op.Fail(status::tooLarge, msg::fileTooLarge);
    // A file read in part is not signed: the signature would be over another content.
    if (file.end != WholeFileEnd::complete || file.size == 0) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    return SignWithForm(op, signer, file.data.get(), file.size, form, result);
}

}  // namespace vexo
