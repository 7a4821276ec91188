#pragma once

#include <openssl/cms.h>

#include <vector>

#include "main/pkcs7/cms_holders.hpp"
#include "main/pkcs7/sign_form.hpp"
#include "state/signer.hpp"

namespace vexo {

// The CMS flags of a signing form: binary content, no S/MIME capabilities (the signed attributes
// are the CAdES-BES set and no more), finished later (CMS_PARTIAL), the content left out when
// detached.
unsigned int FormSignedDataFlags(bool detached);

// Signed data for the form with its one signer (SHA-256, the CAdES-BES attributes or none) and,
// when the form asks, the other certificates of the signer's chain; none when a step fails (the
// crypto library's error is queued). flags are those of FormSignedDataFlags.
Owned<CMS_ContentInfo> NewFormSignedData(const Signer& signer, SignatureForm form, unsigned int flags);

// The DER encoding of the signed data; false when it cannot be made.
bool EncodeCms(CMS_ContentInfo* cms, std::vector<unsigned char>& der);

}  // namespace vexo
