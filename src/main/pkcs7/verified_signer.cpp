#include "main/pkcs7/verified_signer.hpp"

#include <memory>

#include "main/cert/cert_fields.hpp"
#include "main/pkcs7/verify.hpp"
#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"

namespace vexo {

int VerifyAndReadSigner(TextArgument signedText) {
    Operation op;
    LibraryState& s = State();
    VerifiedSignedData verified;
    verified.contentText = TakeSpareText();
    int result = VerifyPKCS7(op, signedText, nullptr, false, nullptr, 0, verified);
    if (result != status::ok) return result;

    KeepAsSpare(s.verifiedContent);
    s.verifiedContent = std::move(verified.contentText);
    // The pairs describe the certificate read last; a block is made if none was yet.
    if (!s.sdaFields) s.sdaFields = std::make_unique<SdaFields>();
    for (auto& text : s.sdaFields->texts) text.clear();

    CertFieldTexts texts;
    result = ReadTextCertFields(op, verified.signer.get(), s.sdaFields.get(), texts);
    // A signer certificate too large to be read leaves no cut, unusable text behind.
    if (verified.signerCertText.size() < s.verifiedCert.certB64.kCapacity) {
        s.verifiedCert.certB64.assign(verified.signerCertText);
    } else {
        s.verifiedCert.certB64.clear();
    }
    if (result != status::ok) return result;

    s.verifiedCert.subject.assign(texts.subject);
    s.verifiedCert.issuer.assign(texts.issuer);
    s.verifiedCert.serial.assign(texts.serial);
    s.verifiedCert.notBefore.assign(texts.notBefore);
    s.verifiedCert.notAfter.assign(texts.notAfter);
    return result;
}

}  // namespace vexo
