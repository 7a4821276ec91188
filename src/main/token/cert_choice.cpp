/*
 * Finds the one certificate on a card's token that matches an ID, label, serial or fingerprint,
 * and pairs it with its private key. SelectCertificateBy turns software tokens away, then hands
 * ChooseByKey to SelectTokenCertificate as the choosing step. ChooseByKey lists the token's
 * certificates anew, describes each with DescribeCert and compares the texts through Matches. Just
 * one match with a readable RSA certificate and a visible private key fills the selection; the
 * other outcomes leave it empty, with a message naming the key looked for.
 */
#include "main/token/cert_choice.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "main/token/cert_listing.hpp"
#include "main/token/cert_selection.hpp"
#include "p11/p11_cert.hpp"
#include "p11/p11_key.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

// Hexadecimal compared as bytes: lower case, without separators.
std::string NormalHex(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c == ':' || c == ' ') continue;
        // tolower is undefined for negative values, which a plain char above 0x7F may be, hence
        // the cast.
        digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digits;
}

// A serial compared as a number: without its leading zeros.
std::string NormalSerial(std::string_view text) {
    std::string digits = NormalHex(text);
    // "00:0A" becomes "000a" and then "a", so it equals "A". A serial of zeros has no other digit
    // to start from and becomes "0", so "00" equals "0".
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// An unreadable certificate has just its label and ID filled in, so the other keys require
// readable; otherwise an empty wanted text would equal its empty fingerprint.
bool Matches(const ListedCert& cert, CertKey by, std::string_view wanted) {
    switch (by) {
        case CertKey::id:
            // The emptiness check keeps an empty wanted ID from matching certificates that carry
            // none. idHex is already lower case without separators, so one side alone is
            // normalised.
            return !cert.idHex.empty() && cert.idHex == NormalHex(wanted);
        case CertKey::label:
            return cert.label == wanted;
        case CertKey::serial:
            return cert.readable && NormalSerial(cert.serial) == NormalSerial(wanted);
        case CertKey::sha1:
            return cert.readable && NormalHex(cert.sha1) == NormalHex(wanted);
        case CertKey::sha256:
            return cert.readable && NormalHex(cert.sha256) == NormalHex(wanted);
    }
    return false;
}

const char* KeyName(CertKey by) {
    switch (by) {
        case CertKey::id:
            return "ID";
        case CertKey::label:
            return "label";
        case CertKey::serial:
            return "serial";
        case CertKey::sha1:
            return "SHA-1 fingerprint";
        case CertKey::sha256:
            return "SHA-256 fingerprint";
    }
    return "key";
}

// "the certificate with ID 01 on token "Card A""
std::string Described(CertKey by, std::string_view wanted, const PKCS11_TOKEN& token) {
    const std::string shown = by == CertKey::label ? "\"" + std::string(wanted) + "\"" : std::string(wanted);
    return std::string(KeyName(by)) + " " + shown + " on token \"" + (token.label ? token.label.get() : "") + "\"";
}

int ChooseByKey(Operation& op, bool cryptoReady, PKCS11_SLOT* slot, CertKey by, std::string_view wanted,
                SelectedCert& selected) {
    // Emptied before the first check, so no failure below leaves an earlier choice in place.
    selected = SelectedCert{};
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    if (!slot || !slot->token) return op.Fail(status::notReady, msg::noSlot);

    PKCS11_TOKEN* token = slot->token.get();
    PKCS11_destroy_keys(token);
    PKCS11_destroy_certs(token);
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    if (PKCS11_enum_certs(token, &certs, &count) != CKR_OK) return op.FailWithCryptoError(status::certListFailed);

    PKCS11_CERT* chosen = nullptr;
    ListedCert chosenFacts;
    unsigned int matches = 0;
    for (unsigned int i = 0; i < count; ++i) {
        ListedCert facts = DescribeCert(op, certs[i]);
        if (!Matches(facts, by, wanted)) continue;
        // Counting goes on after the first match, since a duplicate must be refused and the
        // message gives the full number.
        if (++matches == 1) {
            chosen = &certs[i];
            chosenFacts = std::move(facts);
        }
    }
    const std::string what = Described(by, wanted, *token);
    if (matches == 0) return op.Fail(status::noCert, ("no certificate with " + what).c_str());
    if (matches > 1)
        return op.Fail(
            status::noCert,
            (std::to_string(matches) + " certificates with " + what + "; choose by ID or fingerprint").c_str());
    // Reached by ID or label alone, as the other keys do not match unreadable certificates. It
    // must precede the key type check, because keyType is not filled in for these.
    if (!chosenFacts.readable)
        return op.Fail(status::noCert, ("the certificate with " + what + " cannot be read from the token").c_str());
    if (chosenFacts.keyType != "RSA")
        return op.Fail(status::noPrivateKey, ("the certificate with " + what + " has a key of type " +
                                              chosenFacts.keyType + "; only RSA keys sign here")
                                                 .c_str());

    PKCS11_KEY* key = PKCS11_find_key_for_cert(token, chosen->x509.get(), true);
    EVP_PKEY* holder = key ? PKCS11_get_private_key(key) : nullptr;
    if (!holder)
        return op.Fail(status::noPrivateKey, ("no private key for the certificate with " + what +
                                              " (the card shows private keys only after the login)")
                                                 .c_str());
    // The selection takes references of its own, because the next listing destroys the token's
    // certificates and keys while the selection may still be in use.
    SelectedCert made{UpRef(chosen->x509.get()), UpRef(holder)};
    if (!made.cert || !made.privateKey) return op.Fail(status::noPrivateKey, msg::noKey);
    op.ForgetCryptoErrors();
    // Handed over last, once both references are held, so the caller gets certificate and key
    // together or neither.
    selected = std::move(made);
    return op.Ok();
}

}  // namespace

int SelectCertificateBy(Operation& op, bool cryptoReady, TokenSession& token, CertKey by, std::string_view wanted,
                        std::unique_ptr<SdaFields>& sdaFields) {
    if (token.settings.tokenType == TokenType::software)
        return op.Fail(status::notReady, "a PKCS#12 file holds one certificate: select it by kind");
    PKCS11_SLOT* slot = token.card.currentSlot;
    return SelectTokenCertificate(
        op, slot, token.selection,
        [&](Operation& step, SelectedCert& selected) {
            return ChooseByKey(step, cryptoReady, slot, by, wanted, selected);
        },
        sdaFields);
}

}  // namespace vexo
