#pragma once

#include <openssl/x509.h>

#include <functional>
#include <memory>

#include "p11/p11_records.hpp"
#include "state/cert_records.hpp"
#include "state/operation.hpp"
#include "state/selection.hpp"
#include "state/token_session.hpp"

namespace vexo {

// Certificate kinds a caller asks for.
inline constexpr int kSigningCert = 1;
inline constexpr int kEncryptionCert = 2;

// Key usage tests; a certificate without the extension has no usage bit set. A signing
// certificate has digitalSignature, and nonRepudiation or no keyEncipherment; an encryption
// certificate has keyEncipherment and dataEncipherment.
bool IsSignCert(const X509* cert);
bool IsEncryptCert(const X509* cert);

// Chooses, among the certificates of the slot's token that have a matching private key on the token
// and fit the kind, the one whose validity starts latest (the first listed on a tie), and sets
// selected to it and its key holder. Rereads both object lists of the token, and forgets the
// token's card failure before, so that afterwards it is the one this selection met. selected is
// left empty on failure. Status: 0, 36898, 36899, 32769 or 32770.
int SelectCert(Operation& op, bool cryptoReady, PKCS11_SLOT* slot, int kind, SelectedCert& selected);

// The operation behind jniSelectCert: selects the certificate of the kind (the software token's
// only certificate when the token type is 1) and fills the selected-certificate texts, the
// fingerprint of the token's selection and the subject directory attribute pairs. A text that was
// not produced keeps its previous value. The selection's cardFailure is what the card failed with
// on the way, whatever the status (CKR_OK on the software token).
int SelectCertificate(Operation& op, bool cryptoReady, TokenSession& token, int kind,
                      std::unique_ptr<SdaFields>& sdaFields);

// A way of choosing a token certificate with its private key: sets selected on success and returns
// its status, as SelectCert does.
using CertChooser = std::function<int(Operation& op, SelectedCert& selected)>;

// jniSelectCert's steps on a card around a choice made by choose: the selection is emptied, then
// holds the chosen certificate and key, and the selected-certificate texts, fingerprint and
// attribute pairs describe it. A text that was not produced keeps its previous value.
int SelectTokenCertificate(Operation& op, PKCS11_SLOT* slot, Selection& selection, const CertChooser& choose,
                           std::unique_ptr<SdaFields>& sdaFields);

}  // namespace vexo
