#pragma once

#include <memory>
#include <string_view>

#include "state/cert_records.hpp"
#include "state/operation.hpp"
#include "state/token_session.hpp"

namespace vexo {

// What a certificate is chosen by. ID, serial and fingerprints are hexadecimal (either case,
// with or without ':' between bytes; a serial's leading zeros do not count); a label is exact.
enum class CertKey { id = 1, label = 2, serial = 3, sha1 = 4, sha256 = 5 };

// Selects the one certificate of the card's token that the key names, with its private key on the
// token (matched as jniSelectCert matches it, so only after the login on cards that hide private
// objects), and fills the selected-certificate texts, fingerprint and attribute pairs exactly as
// jniSelectCert does. Failures name what was looked for:
//   notReady              "No init crypto!!" / "no slot!!" before detection, or a software token
//   certListFailed        the token's certificates cannot be listed (the token layer's reason)
//   noCert                no certificate, or more than one, with that key on the token
//   noPrivateKey          the certificate's key is not RSA, or its private key is not visible
int SelectCertificateBy(Operation& op, bool cryptoReady, TokenSession& token, CertKey by, std::string_view wanted,
                        std::unique_ptr<SdaFields>& sdaFields);

}  // namespace vexo
