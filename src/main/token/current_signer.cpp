/*
 * Builds a Signer from the session's token state out of raw pointers it does not own, so the
 * session's certificates and keys must outlive it. Whatever is missing becomes a stored refusal,
 * not a failure here.
 */
#include "main/token/current_signer.hpp"

#include "state/status_codes.hpp"

namespace vexo {
namespace {

Signer SoftTokenSigner(const SoftTokenState& softToken) {
    Signer signer;
    signer.cert = softToken.softTokenCert.get();
    signer.key = softToken.softTokenKey.get();
    for (const Owned<X509>& cert : softToken.softTokenChain) signer.chain.push_back(cert.get());
    // The key is in memory and signs at once.
    signer.signsInPlace = true;
    // The certificate is tested first, so with both missing the refusal is pkcs12NoCert.
    if (!signer.cert) {
        signer.refusedAfterData = SignRefusal{status::pkcs12NoCert, msg::pkcs12SignNoCert};
    } else if (!signer.key) {
        signer.refusedAfterData = SignRefusal{status::pkcs12NoKey, msg::pkcs12SignNoKey};
    }
    signer.stepMessages = SignStepMessages::creationApart;
    return signer;
}

Signer CardSigner(bool cryptoReady, const CardSession& card, const Selection& selection) {
    Signer signer;
    const SelectedCert* selected = selection.selected.get();
    // An emptied selection has no record; the signer then goes on without certificate and key.
    if (selected) {
        signer.cert = selected->cert.get();
        signer.key = selected->privateKey.get();
    }
    // Kept apart from the refusal below: with the library not ready and no slot, both are set.
    if (!cryptoReady) signer.refusedBeforeData = SignRefusal{status::notReady, msg::noInitCrypto};
    if (!card.currentSlot) {
        signer.refusedAfterData = SignRefusal{status::notReady, msg::noSlot};
    } else if (!signer.cert || !signer.key) {
        signer.refusedAfterData = SignRefusal{status::noCert, msg::noCertOrKey};
    }
    signer.stepMessages = SignStepMessages::eachStep;
    return signer;
}

}  // namespace

Signer CurrentSigner(bool cryptoReady, const TokenSession& token) {
    if (token.settings.tokenType == TokenType::software) return SoftTokenSigner(token.softToken);
    return CardSigner(cryptoReady, token.card, token.selection);
}

}  // namespace vexo
