/*
 * Builds CMS signed data that holds its signer and, if asked, the rest of the certificate chain,
 * to be finished later with the content, and encodes such a structure to DER.
 */
#include "main/pkcs7/cms_form_signing.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace vexo {
namespace {

constexpr unsigned int kCommonFlags = CMS_BINARY | CMS_NOSMIMECAP;

}  // namespace

unsigned int FormSignedDataFlags(bool detached) {
    return kCommonFlags | CMS_PARTIAL | (detached ? CMS_DETACHED : 0u);
}

Owned<CMS_ContentInfo> NewFormSignedData(const Signer& signer, SignatureForm form, unsigned int flags) {
    // CMS_CADES adds the signing certificate attribute; with CMS_NOATTR there are no signed
    // attributes and the signature covers the content directly.
    const unsigned int signerFlags = kCommonFlags | (form.signedAttributes ? CMS_CADES : CMS_NOATTR);
    Owned<CMS_ContentInfo> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms) return nullptr;
    if (!CMS_add1_signer(cms.get(), signer.cert, signer.key, EVP_sha256(), signerFlags)) return nullptr;
    if (form.includeChain) {
        for (X509* cert : signer.chain) {
            if (X509_cmp(cert, signer.cert) == 0) continue;  // inside already
            if (!CMS_add1_cert(cms.get(), cert)) return nullptr;
        }
    }
    return cms;
}

bool EncodeCms(CMS_ContentInfo* cms, std::vector<unsigned char>& der) {
    const int length = i2d_CMS_ContentInfo(cms, nullptr);
    if (length <= 0) return false;
    der.resize(static_cast<std::size_t>(length));
    // i2d moves the pointer it is given past what it writes, so it gets a copy.
    unsigned char* cursor = der.data();
    return i2d_CMS_ContentInfo(cms, &cursor) == length;
}

}  // namespace vexo
