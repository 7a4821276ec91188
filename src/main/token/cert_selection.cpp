#include "main/token/cert_selection.hpp"

#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main/cert/cert_fields.hpp"
#include "main/cert/cert_finger.hpp"
#include "main/cert/cert_time.hpp"
#include "main/token/soft_token.hpp"
#include "p11/p11_card_failure.hpp"
#include "p11/p11_cert.hpp"
#include "p11/p11_key.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

enum KeyUsageBit { digitalSignature = 0, nonRepudiation = 1, keyEncipherment = 2, dataEncipherment = 3 };

struct KeyUsage {
    Owned<ASN1_BIT_STRING> bits;
    bool has(KeyUsageBit bit) const { return bits && ASN1_BIT_STRING_get_bit(bits.get(), bit) == 1; }
};

KeyUsage ReadKeyUsage(const X509* cert) {
    if (!cert) return {};
    return {
        Owned<ASN1_BIT_STRING>(static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(cert, NID_key_usage, nullptr, nullptr)))};
}

bool FitsKind(int kind, const X509* cert) {
    return (kind == kSigningCert && IsSignCert(cert)) || (kind == kEncryptionCert && IsEncryptCert(cert));
}

// The start of validity as an ordering value; none when it cannot be converted.
std::optional<std::int64_t> StartValue(const X509* cert) {
    return CertTimeValue(X509_get0_notBefore(cert));
}

// The texts one selection produced; the ones it did not produce stay empty and are not stored.
struct SelectionTexts {
    std::optional<std::string> certText;
    std::optional<CertFieldTexts> fields;
    std::optional<std::string> finger;
};

// A certificate text is stored whole or not at all: a cut one would decode to nothing usable.
void StoreCertText(const std::string& text, FixedText<kCertTextCapacity>& field) {
    if (text.size() < field.kCapacity) {
        field.assign(text);
    } else {
        field.clear();
    }
}

void StoreTexts(const SelectionTexts& texts, Selection& selection) {
    if (texts.certText) StoreCertText(*texts.certText, selection.selectedCert.certB64);
    if (texts.fields) {
        selection.selectedCert.subject.assign(texts.fields->subject);
        selection.selectedCert.issuer.assign(texts.fields->issuer);
        selection.selectedCert.serial.assign(texts.fields->serial);
        selection.selectedCert.notBefore.assign(texts.fields->notBefore);
        selection.selectedCert.notAfter.assign(texts.fields->notAfter);
    }
    if (texts.finger) selection.certFinger.assign(*texts.finger);
}

// The attribute pairs describe the certificate read last: emptied before it is read (a block is
// made when there is none).
SdaFields* Cleared(std::unique_ptr<SdaFields>& sdaFields) {
    if (!sdaFields) sdaFields = std::make_unique<SdaFields>();
    for (auto& text : sdaFields->texts) text.clear();
    return sdaFields.get();
}

// The fingerprint never changes the selection's status or message.
void AddFinger(Operation& op, SelectionTexts& texts) {
    std::string finger;
    if (MakeCertFinger(op, texts.certText->c_str(), finger) == status::ok) {
        texts.finger = std::move(finger);
    } else {
        op.ForgetFailure();
    }
}

int SelectSoftTokenCert(Operation& op, const SoftTokenState& softToken, std::unique_ptr<SdaFields>& sdaFields,
                        SelectionTexts& texts) {
    std::string certText;
    int result = SoftTokenCertB64(op, softToken, certText);
    if (result != status::ok) return result;
    texts.certText = std::move(certText);

    CertFieldTexts fields;
    result = ReadCertFieldsFromB64(op, texts.certText->c_str(), Cleared(sdaFields), fields);
    if (result != status::ok) return result;
    texts.fields = std::move(fields);
    AddFinger(op, texts);
    return op.Ok();
}

int SelectTokenCert(Operation& op, PKCS11_SLOT* slot, const CertChooser& choose, Selection& selection,
                    std::unique_ptr<SdaFields>& sdaFields, SelectionTexts& texts) {
    selection.selected = std::make_unique<SelectedCert>();
    const int result = choose(op, *selection.selected);
    // What the card failed with on the way, whatever the choice's status.
    if (slot) selection.cardFailure = PKCS11_take_card_failure(slot->token.get());
    if (result != status::ok) return result;

    CertFieldTexts fields;
    const int read = ReadCertFields(op, selection.selected->cert.get(), Cleared(sdaFields), fields);
    if (read != status::ok) return read;
    texts.certText = fields.certText;
    texts.fields = std::move(fields);
    AddFinger(op, texts);
    return op.Ok();
}

}  // namespace

bool IsSignCert(const X509* cert) {
    const KeyUsage usage = ReadKeyUsage(cert);
    return usage.has(digitalSignature) && (usage.has(nonRepudiation) || !usage.has(keyEncipherment));
}

bool IsEncryptCert(const X509* cert) {
    const KeyUsage usage = ReadKeyUsage(cert);
    return usage.has(keyEncipherment) && usage.has(dataEncipherment);
}

int SelectCert(Operation& op, bool cryptoReady, PKCS11_SLOT* slot, int kind, SelectedCert& selected) {
    selected = SelectedCert{};
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    if (!slot) return op.Fail(status::notReady, msg::noSlot);

    PKCS11_TOKEN* token = slot->token.get();
    PKCS11_destroy_keys(token);
    PKCS11_destroy_certs(token);
    // What the card fails with from here on is this selection's.
    PKCS11_take_card_failure(token);
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    if (PKCS11_enum_certs(token, &certs, &count) != CKR_OK) return op.Fail(status::certListFailed, msg::enumerateCerts);

    // The key lookup comes first for every certificate; the latest start wins, the first on a tie.
    // The keys are indexed once, so a token that lists thousands of objects costs work in
    // proportion to them, not to their square.
    KeysByModulus privateKeys(token, true);
    PKCS11_CERT* chosen = nullptr;
    std::optional<std::int64_t> latest;
    for (unsigned int i = 0; i < count; ++i) {
        X509* cert = certs[i].x509.get();
        if (!privateKeys.find(cert) || !FitsKind(kind, cert)) continue;
        const std::optional<std::int64_t> start = StartValue(cert);
        if (start && (!latest || *start > *latest)) {
            latest = start;
            chosen = &certs[i];
        }
    }
    if (!chosen) return op.Fail(status::noCert, msg::noCert);

    PKCS11_KEY* key = privateKeys.find(chosen->x509.get());
    if (!key) return op.Fail(status::noPrivateKey, msg::noKeyOrNoLogin);
    EVP_PKEY* holder = PKCS11_get_private_key(key);
    if (!holder) return op.Fail(status::noPrivateKey, msg::noKey);
    // The selection holds references of its own: a key list dropped later leaves it a key holder
    // whose token operations refuse, never one that is gone.
    SelectedCert made{UpRef(chosen->x509.get()), UpRef(holder)};
    if (!made.cert || !made.privateKey) return op.Fail(status::noPrivateKey, msg::noKey);
    // The lookups leave errors of unreadable attributes behind; the selection succeeded.
    op.ForgetCryptoErrors();
    selected = std::move(made);
    return op.Ok();
}

int SelectCertificate(Operation& op, bool cryptoReady, TokenSession& token, int kind,
                      std::unique_ptr<SdaFields>& sdaFields) {
    if (token.settings.tokenType == TokenType::software) {
        Selection& selection = token.selection;
        selection.selected.reset();
        // A PKCS#12 file has no card to fail.
        selection.cardFailure = CKR_OK;
        SelectionTexts texts;
        const int result = SelectSoftTokenCert(op, token.softToken, sdaFields, texts);
        StoreTexts(texts, selection);
        return result;
    }
    PKCS11_SLOT* slot = token.card.currentSlot;
    return SelectTokenCertificate(
        op, slot, token.selection,
        [&](Operation& step, SelectedCert& selected) { return SelectCert(step, cryptoReady, slot, kind, selected); },
        sdaFields);
}

int SelectTokenCertificate(Operation& op, PKCS11_SLOT* slot, Selection& selection, const CertChooser& choose,
                           std::unique_ptr<SdaFields>& sdaFields) {
    selection.selected.reset();
    selection.cardFailure = CKR_OK;
    SelectionTexts texts;
    const int result = SelectTokenCert(op, slot, choose, selection, sdaFields, texts);
    StoreTexts(texts, selection);
    return result;
}

}  // namespace vexo
