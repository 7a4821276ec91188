/*
 * Reads the serial number field of the token in the card's selected slot and keeps it as the card
 * number text.
 */
#include "main/gpki/gpki_card_number.hpp"

#include <p11-kit/pkcs11.h>

#include <string_view>

#include "p11/p11_slot.hpp"
#include "state/status_codes.hpp"

namespace vexo {
namespace {

// The card found through VEXOPKCS11V3.dll, which carries no GPKI card number.
constexpr CardType kCardWithoutNumber = CardType::vexo;

}  // namespace

int GetPKICardNo(Operation& op, const CardSession& card, GpkiCardNumber& number) {
    // Cleared first, so no earlier number survives a failure.
    number.clear();
    if (card.cardType == kCardWithoutNumber) return op.Ok();
    if (!card.currentSlot) return op.Fail(status::gpkiCardNoFailed, msg::gpkiNoSlot);

    CK_TOKEN_INFO info{};
    if (PKCS11_get_token_info(card.currentSlot, &info) != CKR_OK)
        return op.Fail(status::gpkiCardNoFailed, msg::gpkiTokenInfo);
    // The field is padded with blanks and has no terminator, so its size bounds the text.
    number.assign(std::string_view(reinterpret_cast<const char*>(info.serialNumber), sizeof info.serialNumber));
    return op.Ok();
}

}  // namespace vexo
