#pragma once

#include "p11/p11_records.hpp"
#include "state/token_kinds.hpp"

namespace vexo {

// The loaded driver, the slots of its last listing and the slot detection chose. The slots go
// before the context.
struct CardSession {
    Pkcs11CtxPtr context;
    Pkcs11SlotArray slots;
    unsigned int slotCount = 0;
    PKCS11_SLOT* currentSlot = nullptr;
    CardType cardType = CardType::none;
};

}  // namespace vexo
