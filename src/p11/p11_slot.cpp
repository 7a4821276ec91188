/*
 * Keeps the slot and token records in step with what a PKCS#11 driver reports, and manages each
 * slot's single session and user login. Enumeration fills an array of slots, and each slot with a
 * token present gets a token record that points back to it. Later calls reach the driver through
 * the slot's weak reference, so a slot that outlives its driver answers
 * CKR_CRYPTOKI_NOT_INITIALIZED. Login and logout drop the token's key list, because the visible
 * keys depend on the login state.
 */
#include "p11/p11_slot.hpp"

#include <cstring>
#include <exception>
#include <vector>

#include "p11/p11_cert.hpp"
#include "p11/p11_driver_call.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_key.hpp"
#include "p11/p11_misc.hpp"

namespace vexo {

// Closes by slot id and not by sessionHandle, so it needs no check of sessionOpen.
PKCS11_SLOT_PRIV::~PKCS11_SLOT_PRIV() {
    // Finalising the driver already ended every session; the module may be gone by now.
    if (auto functions = driver.lock()) PKCS11_call_driver(functions->C_CloseAllSessions, slotId);
}

// The returned pointer shares ownership, so the function list stays alive while the caller holds
// it, even if the driver is finalised meanwhile. A slot without a private part has no driver.
std::shared_ptr<const CK_FUNCTION_LIST> PKCS11_slot_driver(const PKCS11_SLOT* slot) {
    return slot->priv ? slot->priv->driver.lock() : nullptr;
}

CK_RV PKCS11_enum_slots(PKCS11_CTX* ctx, Pkcs11SlotArray* slots, unsigned int* count) {
    CK_FUNCTION_LIST_PTR functions = ctx->priv->functionList;
    if (!functions) {
        PKCS11_put_error(P11Function::enumSlots, CKR_CRYPTOKI_NOT_INITIALIZED);
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    // The first call passes no list and only learns the count, which sizes the list for the
    // second.
    CK_ULONG slotCount = 0;
    CK_RV rv = PKCS11_call_driver(functions->C_GetSlotList, CK_FALSE, nullptr, &slotCount);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::enumSlots, rv);
        return rv;
    }
    // No driver has more slots than this; a larger count would only size a huge allocation.
    if (slotCount == 0 || slotCount > kMaxSlotCount) return kReasonNoEnumSlots;
    std::vector<CK_SLOT_ID> ids;
    try {
        ids.resize(slotCount);
    } catch (const std::exception&) {  // a count no memory can hold
        return CKR_HOST_MEMORY;
    }
    // slotCount goes in as the room in ids and comes back as the number of ids written. If slots
    // were added in between, the driver answers CKR_BUFFER_TOO_SMALL and the enumeration fails.
    rv = PKCS11_call_driver(functions->C_GetSlotList, CK_FALSE, ids.data(), &slotCount);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::enumSlots, rv);
        return rv;
    }
    // A driver may report fewer slots the second time, never more than the list holds.
    if (slotCount > ids.size()) slotCount = ids.size();

    // Filled locally and handed over only when each slot succeeded, so a failure leaves the
    // caller's slots and count untouched.
    Pkcs11SlotArray array(new PKCS11_SLOT[slotCount]);
    for (CK_ULONG i = 0; i < slotCount; ++i) {
        // On failure the slots filled so far are released with the array.
        rv = PKCS11_init_slot(ctx, &array[i], ids[i]);
        if (rv != CKR_OK) return rv;
    }
    *slots = std::move(array);
    *count = static_cast<unsigned int>(slotCount);
    return CKR_OK;
}

// Uses the context's function list unchecked: the driver must be loaded, as PKCS11_enum_slots
// makes sure before calling.
CK_RV PKCS11_init_slot(PKCS11_CTX* ctx, PKCS11_SLOT* slot, CK_SLOT_ID slotId) {
    CK_SLOT_INFO info{};
    CK_RV rv = PKCS11_call_driver(ctx->priv->functionList->C_GetSlotInfo, slotId, &info);
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::enumSlots, rv);
        return rv;
    }
    auto priv = std::make_unique<PKCS11_SLOT_PRIV>();
    priv->ctx = ctx;
    // Must be set before PKCS11_release_slot or a session call can reach the driver, since both go
    // through this reference.
    priv->driver = ctx->priv->liveDriver;
    priv->slotId = slotId;
    slot->priv = std::move(priv);
    // PKCS#11 text fields are padded with blanks and carry no terminating zero, so the field size
    // has to go along.
    slot->description = PKCS11_dup_trimmed(info.slotDescription, sizeof info.slotDescription);
    slot->manufacturer = PKCS11_dup_trimmed(info.manufacturerID, sizeof info.manufacturerID);
    slot->removableDevice = (info.flags & CKF_REMOVABLE_DEVICE) != 0;
    if (info.flags & CKF_TOKEN_PRESENT) return PKCS11_check_token(ctx, slot);
    return CKR_OK;
}

CK_RV PKCS11_check_token(PKCS11_CTX* ctx, PKCS11_SLOT* slot) {
    // Allocated before the slot changes: a failed allocation leaves no token record without its
    // private part.
    auto priv = std::make_unique<PKCS11_TOKEN_PRIV>();
    // An existing token record is emptied and reused, so its address stays the same while a token
    // remains readable; a new one is made only for a slot that had none.
    auto fresh = slot->token ? nullptr : std::make_unique<PKCS11_TOKEN>();
    if (slot->token) {
        PKCS11_destroy_token(slot->token.get());
    } else {
        slot->token = std::move(fresh);
    }
    CK_TOKEN_INFO info{};
    CK_RV rv = PKCS11_call_driver(ctx->priv->functionList->C_GetTokenInfo, slot->priv->slotId, &info);
    if (rv == CKR_TOKEN_NOT_PRESENT || rv == CKR_TOKEN_NOT_RECOGNIZED) {
        slot->token.reset();
        return CKR_OK;
    }
    if (rv != CKR_OK) {
        // An empty record would look like a token without a label; the slot keeps none.
        slot->token.reset();
        PKCS11_put_error(P11Function::checkToken, rv);
        return rv;
    }
    // The token keeps a plain pointer to its slot, and searches reach the session through it, so
    // the slot record must not move while the token lives.
    priv->slot = slot;
    PKCS11_TOKEN& token = *slot->token;
    token.priv = std::move(priv);
    token.label = PKCS11_dup_trimmed(info.label, sizeof info.label);
    token.manufacturer = PKCS11_dup_trimmed(info.manufacturerID, sizeof info.manufacturerID);
    token.model = PKCS11_dup_trimmed(info.model, sizeof info.model);
    token.serialNumber = PKCS11_dup_trimmed(info.serialNumber, sizeof info.serialNumber);
    // For example, flags of 0x406 set tokenInitialized (0x400), loginRequired (0x4) and
    // writeProtected (0x2), and leave the other two false.
    token.tokenInitialized = (info.flags & CKF_TOKEN_INITIALIZED) != 0;
    token.loginRequired = (info.flags & CKF_LOGIN_REQUIRED) != 0;
    token.protectedAuthPath = (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;
    token.userPinInitialized = (info.flags & CKF_USER_PIN_INITIALIZED) != 0;
    token.writeProtected = (info.flags & CKF_WRITE_PROTECTED) != 0;
    return CKR_OK;
}

// Leaves the slot's token record as it is. Unlike in PKCS11_check_token, an absent token is an
// error here.
CK_RV PKCS11_get_token_info(const PKCS11_SLOT* slot, CK_TOKEN_INFO* info) {
    auto functions = PKCS11_slot_driver(slot);
    const CK_RV rv = functions ? PKCS11_call_driver(functions->C_GetTokenInfo, slot->priv->slotId, info)
                               : CKR_CRYPTOKI_NOT_INITIALIZED;
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::checkToken, rv);
        return rv;
    }
    return CKR_OK;
}

void PKCS11_release_slot(PKCS11_SLOT* slot) {
    slot->priv.reset();  // closes the sessions
    slot->description.reset();
    slot->manufacturer.reset();
    slot->token.reset();
    slot->removableDevice = false;
}

// The key and certificate lists go first, while the private part is still there. A record without
// one, such as a new or already emptied record, only has its texts and flags reset.
void PKCS11_destroy_token(PKCS11_TOKEN* token) {
    if (token->priv) {
        PKCS11_destroy_keys(token);
        PKCS11_destroy_certs(token);
    }
    token->label.reset();
    token->manufacturer.reset();
    token->model.reset();
    token->serialNumber.reset();
    token->priv.reset();
    token->tokenInitialized = token->loginRequired = token->protectedAuthPath = false;
    token->userPinInitialized = token->writeProtected = false;
}

// With labels A, B, A, a search for A gives the third slot. A null label matches nothing, and
// tokens without a label are passed over.
PKCS11_SLOT* PKCS11_find_token_slot(PKCS11_SLOT* slots, unsigned int count, const char* label) {
    if (!slots) return nullptr;
    PKCS11_SLOT* found = nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        const PKCS11_TOKEN* token = slots[i].token.get();
        if (token && token->label && label && std::strcmp(token->label.get(), label) == 0)
            found = &slots[i];  // a later match wins
    }
    if (!found) PKCS11_put_error(P11Function::findTokenSlot, kReasonNoTokenAvailable);
    return found;
}

CK_RV PKCS11_open_session(PKCS11_SLOT* slot) {
    PKCS11_SLOT_PRIV& priv = *slot->priv;
    if (priv.sessionOpen) return CKR_OK;
    auto functions = PKCS11_slot_driver(slot);
    CK_RV rv = functions
                   ? PKCS11_call_driver(functions->C_OpenSession, priv.slotId, CKF_SERIAL_SESSION | CKF_RW_SESSION,
                                        nullptr, nullptr, &priv.sessionHandle)
                   : CKR_CRYPTOKI_NOT_INITIALIZED;
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::openSession, rv);
        return rv;
    }
    // Set only after the driver agreed, so a failed open can simply be tried again.
    priv.sessionOpen = true;
    return CKR_OK;
}

CK_RV PKCS11_login(PKCS11_SLOT* slot, const char* pin) {
    PKCS11_SLOT_PRIV& priv = *slot->priv;
    // Private keys become visible after login, so the key list is read again.
    if (slot->token) PKCS11_destroy_keys(slot->token.get());
    // A failed logout ends the login here, with userLoggedIn still set and the PIN not sent.
    if (priv.userLoggedIn) {
        const CK_RV rv = PKCS11_logout(slot);
        if (rv != CKR_OK) return rv;
    }
    if (!priv.sessionOpen) {
        const CK_RV rv = PKCS11_open_session(slot);
        if (rv != CKR_OK) return rv;
    }

    auto functions = PKCS11_slot_driver(slot);
    // The PIN goes to the driver as it is, straight from the caller's buffer: no copy is made.
    CK_UTF8CHAR_PTR pinBytes = reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin));
    // A null PIN goes out as a null pointer with length 0, the PKCS#11 form for a token that takes
    // the PIN on its own keypad.
    CK_ULONG pinLength = pin ? std::strlen(pin) : 0;
    CK_RV rv = functions ? PKCS11_call_driver(functions->C_Login, priv.sessionHandle, CKU_USER, pinBytes, pinLength)
                         : CKR_CRYPTOKI_NOT_INITIALIZED;
    // Both answers set the flag, so the next login logs out first and the new PIN is really
    // checked.
    if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) {
        priv.userLoggedIn = true;
        return CKR_OK;
    }
    PKCS11_put_error(P11Function::login, rv);
    return rv;
}

// The key list goes before anything can fail, so even a refused logout leaves it to be read again.
CK_RV PKCS11_logout(PKCS11_SLOT* slot) {
    PKCS11_SLOT_PRIV& priv = *slot->priv;
    if (slot->token) PKCS11_destroy_keys(slot->token.get());
    if (!priv.sessionOpen) {
        PKCS11_put_error(P11Function::logout, kReasonNoSessionOpen);
        return kReasonNoSessionOpen;
    }
    auto functions = PKCS11_slot_driver(slot);
    CK_RV rv = functions ? PKCS11_call_driver(functions->C_Logout, priv.sessionHandle) : CKR_CRYPTOKI_NOT_INITIALIZED;
    if (rv != CKR_OK) {
        PKCS11_put_error(P11Function::logout, rv);
        return rv;
    }
    // Cleared only on success: after a failure the user still counts as logged in, and the next
    // login tries the logout again.
    priv.userLoggedIn = false;
    return CKR_OK;
}

}  // namespace vexo
