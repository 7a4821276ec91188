#pragma once

#include <memory>

#include "p11/p11_records.hpp"

namespace vexo {

// The most slots a driver may report.
inline constexpr unsigned long kMaxSlotCount = 65536;

// Lists every slot of the context's driver, with a token or without. A driver that reports no
// slots, or more than kMaxSlotCount, fails with kReasonNoEnumSlots and nothing queued.
CK_RV PKCS11_enum_slots(PKCS11_CTX* ctx, Pkcs11SlotArray* slots, unsigned int* count);

// Fills a slot record from C_GetSlotInfo and, when a token is present, C_GetTokenInfo.
CK_RV PKCS11_init_slot(PKCS11_CTX* ctx, PKCS11_SLOT* slot, CK_SLOT_ID slotId);

// Reads the slot's token again. A token that is not present or not recognised leaves the slot
// without a token and still succeeds.
CK_RV PKCS11_check_token(PKCS11_CTX* ctx, PKCS11_SLOT* slot);

// Asks the slot's driver for the token information record of the slot, as the driver fills it
// (a driver no longer initialised answers CKR_CRYPTOKI_NOT_INITIALIZED).
CK_RV PKCS11_get_token_info(const PKCS11_SLOT* slot, CK_TOKEN_INFO* info);

// Closes every session of the application on the slot (while its driver is initialised) and
// releases what the slot owns, leaving an empty record.
void PKCS11_release_slot(PKCS11_SLOT* slot);

// Drops the token's lists and texts, leaving an empty record.
void PKCS11_destroy_token(PKCS11_TOKEN* token);

// The last slot whose token label equals label exactly (case-sensitive, whole text), or none
// (with "no token available" queued).
PKCS11_SLOT* PKCS11_find_token_slot(PKCS11_SLOT* slots, unsigned int count, const char* label);

// Opens the slot's read/write session; a slot that already has one keeps it (CKR_OK).
CK_RV PKCS11_open_session(PKCS11_SLOT* slot);

// Logs the normal user in with a zero-terminated PIN (logging out first when logged in, and
// opening the session when there is none). Drops the token's key list. A driver that answers
// CKR_USER_ALREADY_LOGGED_IN has logged the user in: CKR_OK.
CK_RV PKCS11_login(PKCS11_SLOT* slot, const char* pin);

// Logs the user out; the session stays open. Drops the token's key list. A slot without a
// session refuses with kReasonNoSessionOpen.
CK_RV PKCS11_logout(PKCS11_SLOT* slot);

// The function list that serves the slot, or none once its driver has been finalised.
std::shared_ptr<const CK_FUNCTION_LIST> PKCS11_slot_driver(const PKCS11_SLOT* slot);

}  // namespace vexo
