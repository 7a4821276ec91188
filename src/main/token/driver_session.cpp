#include "main/token/driver_session.hpp"

#include <cstring>
#include <memory>

#include "main/crypto/crypto_init.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_load.hpp"
#include "p11/p11_slot.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"

namespace vexo {

int LoadDriver(Operation& op, bool& cryptoReady, CardSession& card, const char* moduleName) {
    if (!cryptoReady) {
        InitCryptoLibrary(cryptoReady);
        PKCS11_load_error_strings();
    }
    if (!moduleName) return op.Fail(status::driverLoadFailed, msg::noPkcs11Driver);
    if (card.context) UnloadDriver(card);

    Pkcs11CtxPtr context = PKCS11_CTX_new();
    if (!context) return op.Fail(status::driverLoadFailed, msg::ctxNew);
    if (PKCS11_CTX_load(context.get(), moduleName) != CKR_OK) return op.Fail(status::driverLoadFailed, msg::ctxLoad);
    card.context = std::move(context);
    return op.Ok();
}

void UnloadDriver(CardSession& card) {
    card.currentSlot = nullptr;
    // Slots close their sessions while the driver is still there; then the driver goes.
    card.slots.reset();
    card.slotCount = 0;
    if (card.context) PKCS11_CTX_unload(card.context.get());
    card.context.reset();
}

int ListTokens(Operation& op, CardSession& card, char* labels, unsigned int capacity) {
    if (!labels || capacity == 0) return op.Fail(status::tokenListFailed, msg::paraP);
    if (!card.context) return op.Fail(status::tokenListFailed, msg::noLoadCtx);

    Pkcs11SlotArray slots;
    unsigned int count = 0;
    if (PKCS11_enum_slots(card.context.get(), &slots, &count) != CKR_OK) {
        // A driver without slots fails the listing with nothing queued: that is "no token" too.
        if (!op.HasCryptoError()) return op.Fail(status::tokenListFailed, msg::noTokenListed);
        return op.FailWithCryptoError(status::tokenListFailed);
    }
    // The new listing replaces the old one; a selection made from the old one goes with it.
    card.currentSlot = nullptr;
    card.slots = std::move(slots);
    card.slotCount = count;

    bool anyToken = false;
    std::size_t used = std::strlen(labels);
    for (unsigned int i = 0; i < card.slotCount; ++i) {
        const PKCS11_TOKEN* token = card.slots[i].token.get();
        if (!token) continue;
        anyToken = true;
        const char* label = token->label.get() ? token->label.get() : "";
        const std::size_t length = std::strlen(label);
        // Labels that no longer fit are left out whole rather than cut into another name.
        if (used + length + 1 > capacity - 1) continue;
        std::memcpy(labels + used, label, length);
        labels[used + length] = ',';
        used += length + 1;
    }
    if (!anyToken) return op.Fail(status::tokenListFailed, msg::noTokenListed);
    return op.Ok();
}

int SelectToken(Operation& op, CardSession& card, const char* label) {
    if (!label) return op.Fail(status::tokenSelectFailed, msg::noSlotData);
    if (!card.slots) return op.Fail(status::tokenSelectFailed, msg::noLoadSlots);
    card.currentSlot = PKCS11_find_token_slot(card.slots.get(), card.slotCount, label);
    if (!card.currentSlot) return op.FailWithCryptoError(status::tokenSelectFailed);
    return op.Ok();
}

}  // namespace vexo
