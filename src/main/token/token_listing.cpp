/*
 * Describes the tokens of the card session's slots as plain text records, and moves the session's
 * current slot to a token picked by label or serial. Choosing starts with a listing, so both
 * operations share one readiness check and the records are at hand for the message when nothing
 * matches. It then walks the slots themselves, because the session needs a pointer to the slot and
 * not a description of it.
 */
#include "main/token/token_listing.hpp"

#include <memory>
#include <string>

#include "state/status_codes.hpp"

namespace vexo {
namespace {

// A text the token lacks becomes an empty string, since a std::string cannot be built from a null
// pointer.
std::string TextOf(const CryptoText& text) {
    return text ? std::string(text.get()) : std::string();
}

// Dereferences slot.token without a check, so callers pass over slots without a token first. With
// a null current, no record is marked as current.
ListedToken Describe(const PKCS11_SLOT& slot, const PKCS11_SLOT* current) {
    const PKCS11_TOKEN& token = *slot.token;
    ListedToken listed;
    listed.slotId = static_cast<unsigned long>(slot.priv->slotId);
    listed.label = TextOf(token.label);
    listed.serial = TextOf(token.serialNumber);
    listed.manufacturer = TextOf(token.manufacturer);
    listed.model = TextOf(token.model);
    listed.loginRequired = token.loginRequired;
    listed.initialized = token.tokenInitialized;
    listed.current = &slot == current;
    return listed;
}

// The comparison is exact: case and trailing spaces count.
bool Matches(const ListedToken& token, TokenKey by, std::string_view wanted) {
    switch (by) {
        case TokenKey::label:
            return token.label == wanted;
        case TokenKey::serial:
            return token.serial == wanted;
        case TokenKey::labelOrSerial:
            return token.label == wanted || token.serial == wanted;
    }
    return false;
}

const char* KeyName(TokenKey by) {
    switch (by) {
        case TokenKey::label:
            return "label";
        case TokenKey::serial:
            return "serial";
        case TokenKey::labelOrSerial:
            break;
    }
    return "label or serial";
}

// "no token with label X among the driver's tokens: A (serial 1), B (serial 2)"
std::string NotFoundMessage(TokenKey by, std::string_view wanted, const std::vector<ListedToken>& tokens) {
    std::string text = std::string("no token with ") + KeyName(by) + " \"" + std::string(wanted) + "\"";
    if (tokens.empty()) return text + ": the driver shows no token";
    text += " among the driver's tokens: ";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + tokens[i].label + "\" (serial " + tokens[i].serial + ")";
    }
    return text;
}

}  // namespace

// The list is built aside and moved into tokens at the end, so a notReady result leaves the
// caller's vector as it was.
int ListDriverTokens(Operation& op, const CardSession& card, std::vector<ListedToken>& tokens) {
    if (!card.context || !card.slots) return op.Fail(status::notReady, msg::noSlot);
    std::vector<ListedToken> listed;
    for (unsigned int i = 0; i < card.slotCount; ++i) {
        if (card.slots[i].token) listed.push_back(Describe(card.slots[i], card.currentSlot));
    }
    tokens = std::move(listed);
    return op.Ok();
}

int ChooseToken(Operation& op, CardSession& card, Selection& selection, TokenKey by, std::string_view wanted) {
    std::vector<ListedToken> tokens;
    const int listed = ListDriverTokens(op, card, tokens);
    if (listed != status::ok) return listed;

    // A label is looked for first; a serial only when no label matches.
    const TokenKey passes[2] = {by == TokenKey::labelOrSerial ? TokenKey::label : by,
                                by == TokenKey::labelOrSerial ? TokenKey::serial : by};
    // The key is the outer loop, so a label match in a late slot beats a serial match in an early
    // one: for labelOrSerial and "123", slot 2 with that label wins over slot 0 with that serial.
    // For a single key both passes are the same, and the second finds nothing new.
    for (const TokenKey pass : passes) {
        for (unsigned int i = 0; i < card.slotCount; ++i) {
            PKCS11_SLOT& slot = card.slots[i];
            if (!slot.token || !Matches(Describe(slot, nullptr), pass, wanted)) continue;
            // Session and selection change together and only on a match; a failed choice leaves
            // both as they were.
            card.currentSlot = &slot;
            selection.selected = std::make_unique<SelectedCert>();
            return op.Ok();
        }
    }
    return op.Fail(status::tokenSelectFailed, NotFoundMessage(by, wanted, tokens).c_str());
}

}  // namespace vexo
