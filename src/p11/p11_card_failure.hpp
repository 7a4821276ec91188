#pragma once

#include "p11/p11_records.hpp"

namespace vexo {

// Whether a driver's answer about a token's objects says that the card or its driver failed (the
// card was removed, the device or the session broke), rather than that one object lacks what was
// asked of it: an attribute that is sensitive, not of that object, or larger than the room given.
bool PKCS11_is_card_failure(CK_RV rv);

// Keeps the driver's answer as the token's card failure when it is one and none is kept yet: the
// listings of a token's objects pass over objects that cannot be read, so the first card failure
// is kept for whoever must tell a card that failed from one that holds nothing suitable.
void PKCS11_note_card_answer(PKCS11_TOKEN* token, CK_RV rv);

// The card failure kept since the last call (CKR_OK for none); none is kept afterwards.
CK_RV PKCS11_take_card_failure(PKCS11_TOKEN* token);

}  // namespace vexo
