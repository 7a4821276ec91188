#pragma once

#include <p11-kit/pkcs11.h>

#include <memory>

#include "state/cert_records.hpp"
#include "util/fixed_text.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// The chosen token certificate and its private key, each held by a reference of its own, so
// that a later drop of the token's lists leaves nothing dangling (a key whose token record went
// is refused by the token operations). Either may be absent.
struct SelectedCert {
    Owned<X509> cert;
    Owned<EVP_PKEY> privateKey;
};

// The certificate selection and the kept texts of the selected certificate.
struct Selection {
    std::unique_ptr<SelectedCert> selected;
    CertTexts selectedCert;
    FixedText<1024> certFinger;
    // The driver's answer with which the card failed during the last selection on a card (the
    // first one; CKR_OK when the card answered every call, and after a selection on the software
    // token). A card that fails part-way through its certificates leaves the specified status
    // (32769 "No Cert!!" when nothing suitable was read); this tells the two apart.
    CK_RV cardFailure = CKR_OK;
};

}  // namespace vexo
