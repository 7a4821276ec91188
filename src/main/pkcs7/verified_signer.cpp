/*
 * Verifies signed data with its content attached, reads the signer's texts from the certificate,
 * and stores the outcome among the kept results. VerifyAndReadSigner gathers everything in a
 * VerifiedSigner and KeepVerifiedSigner later copies it into Results, so a caller can look at the
 * status between the two steps.
 */
#include "main/pkcs7/verified_signer.hpp"

#include <memory>

#include "main/pkcs7/verify.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int VerifyAndReadSigner(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs,
                        const ByteSource& signedText, TextSink& content, std::optional<VerifiedSigner>& verified) {
    VerifiedSignedData signedData;
    int result =
        VerifyPKCS7(op, cryptoReady, storage, certs, signedText, nullptr, false, nullptr, 0, content, signedData);
    if (result != status::ok) return result;

    VerifiedSigner& yield = verified.emplace();
    yield.certText = std::move(signedData.signerCertText);
    CertFieldTexts texts;
    result = ReadTextCertFields(op, signedData.signer.get(), &yield.sdaFields, texts);
    if (result == status::ok) yield.fields = std::move(texts);
    return result;
}

void KeepVerifiedSigner(VerifiedSigner&& verified, HandedText&& content, Results& results) {
    results.storage.Replace(results.verifiedContent, std::move(content));
    if (!results.sdaFields) results.sdaFields = std::make_unique<SdaFields>();
    *results.sdaFields = verified.sdaFields;

    CertTexts& kept = results.verifiedCert;
    // The strict comparison also turns away a text of exactly kCapacity characters: with a
    // capacity of 100, 99 are kept and 100 clear the field.
    if (verified.certText.size() < kept.certB64.kCapacity) {
        kept.certB64.assign(verified.certText);
    } else {
        kept.certB64.clear();
    }
    // By here the content, attribute pairs and certificate text are already replaced.
    if (!verified.fields) return;
    kept.subject.assign(verified.fields->subject);
    kept.issuer.assign(verified.fields->issuer);
    kept.serial.assign(verified.fields->serial);
    kept.notBefore.assign(verified.fields->notBefore);
    kept.notAfter.assign(verified.fields->notAfter);
}

}  // namespace vexo
