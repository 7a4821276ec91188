#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "p11/p11_records.hpp"
#include "state/cert_records.hpp"
#include "util/fixed_text.hpp"
#include "util/openssl_holders.hpp"
#include "util/reusable_buffer.hpp"

namespace vexo {

// The chosen token certificate and its private key, each held by a reference of its own, so
// that a later drop of the token's lists leaves nothing dangling (a key whose token record went
// is refused by the token operations). Either may be absent.
struct SelectedCert {
    Owned<X509> cert;
    Owned<EVP_PKEY> privateKey;
};

// The GPKI user data of the last read through the card library.
struct GpkiUserData {
    static constexpr std::size_t kCapacity = 4096;
    unsigned char bytes[kCapacity] = {};
    // The bytes of the data that count; the capacity until a read delivers less.
    std::size_t length = kCapacity;
    // Whether the bytes count at all: a read succeeded, or a failed one reported fewer bytes than
    // the capacity. A successful read of all 4096 bytes keeps its data.
    bool delivered = false;
};

// The token the natives work with: a PKCS#12 file, or a token behind a driver module.
enum class TokenType { software = 1, hardware = 2 };

// The kind of card the last successful detection found, from the file name of its driver.
enum class CardType { none = 0, daVar = 1, vexo = 2, other = 3, dkck232 = 4 };

// A result that is handed to Java once: the getter copies it out and empties the field. An empty
// string stands for "none"; both give Java an empty array.
using HandedText = std::string;

// Everything that lives from one native call to the next.
struct LibraryState {
    // Configuration and card.
    TokenType tokenType = TokenType::hardware;
    FixedText<1024> driverList;
    CardType cardType = CardType::none;
    bool cryptoReady = false;

    // The loaded driver and the slots of its last listing; the slots go before the context.
    Pkcs11CtxPtr context;
    Pkcs11SlotArray slots;
    unsigned int slotCount = 0;
    PKCS11_SLOT* currentSlot = nullptr;
    std::unique_ptr<SelectedCert> selected;

    // Selected certificate texts.
    CertTexts selectedCert;
    FixedText<1024> certFinger;
    std::unique_ptr<SdaFields> sdaFields;

    // Verified signer texts.
    HandedText verifiedContent;
    CertTexts verifiedCert;

    // Other handed-over results.
    HandedText pkcs7Data;
    HandedText certEncryptedData;
    HandedText hashedData;
    HandedText symEncryptedData;
    HandedText symDecryptedData;

    // Memory kept from one call to the next, since a large allocation is mapped and faulted in
    // afresh every time: the storage of the largest text handed over since it was last taken
    // (the next large result is written into it) and one working buffer for the data paths.
    HandedText spareText;
    ReusableBuffer workBuffer;

    // Software token: the key and certificate of the PKCS#12 file given at login.
    FixedText<1024> softTokenPath;
    Owned<EVP_PKEY> softTokenKey;
    Owned<X509> softTokenCert;

    // GPKI user data.
    GpkiUserData gpkiUserData;

    // What Java reads, and what the last operation reported.
    std::int32_t status = 0;
    FixedText<1024> message;
    std::int32_t opStatus = 0;
    FixedText<4096> opMessage;
};

// The one state record of the library.
LibraryState& State();

// Empty storage for a new handed-over text: the spare, with the capacity it has.
HandedText TakeSpareText();
// Empties a handed-over text, keeping its storage as the spare when that is the larger.
void KeepAsSpare(HandedText& text);

// Operation-level reporting, used through the Operation scope (state/operation.hpp).
void ClearOpMessage();
void SetOpMessage(const char* text);
// Moves the earliest queued crypto-library error into opStatus and its text into opMessage.
void ReportCryptoError();

}  // namespace vexo
