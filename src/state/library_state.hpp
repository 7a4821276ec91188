#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "p11/p11_records.hpp"
#include "state/fixed_text.hpp"
#include "util/openssl_holders.hpp"
#include "util/reusable_buffer.hpp"

namespace vexo {

// The subject directory attribute texts: three (type, value) pairs, six texts of 255 bytes each,
// laid out one after the other as type 1, value 1, type 2, value 2, type 3, value 3.
struct SdaFields {
    static constexpr std::size_t textCapacity = 255;
    static constexpr std::size_t textCount = 6;
    FixedText<textCapacity> texts[textCount];

    FixedText<textCapacity>& type(int pair) { return texts[2 * (pair - 1)]; }
    FixedText<textCapacity>& value(int pair) { return texts[2 * (pair - 1) + 1]; }
};
static_assert(sizeof(SdaFields) == 1530, "the attribute block is six 255-byte texts");

// Room for a certificate text: the base64 of the largest certificate encoding the library reads
// (4096 bytes), and its terminator.
inline constexpr std::size_t kCertTextCapacity = 5465;

// The chosen token certificate and its private key. Both only refer to objects of the token's
// lists; either may be absent.
struct SelectedCert {
    PKCS11_CERT* cert = nullptr;
    EVP_PKEY* privateKey = nullptr;
};

// The GPKI user data of the last read through the card library.
struct GpkiUserData {
    static constexpr std::size_t capacity = 4096;
    unsigned char bytes[capacity] = {};
    // The bytes of the data that count; the capacity until a read delivers less.
    std::size_t length = capacity;
    // Whether the bytes count at all: a read succeeded, or a failed one reported fewer bytes than
    // the capacity. A successful read of all 4096 bytes keeps its data.
    bool delivered = false;
};

// A result that is handed to Java once: the getter copies it out and empties the field. An empty
// string stands for "none"; both give Java an empty array.
using HandedText = std::string;

// Everything that lives from one native call to the next.
struct LibraryState {
    // Configuration and card.
    int tokenType = 2;
    FixedText<1024> driverList;
    int cardType = 0;
    bool cryptoReady = false;

    // The loaded driver and the slots of its last listing; the slots go before the context.
    Pkcs11CtxPtr context;
    Pkcs11SlotArray slots;
    unsigned int slotCount = 0;
    PKCS11_SLOT* currentSlot = nullptr;
    std::unique_ptr<SelectedCert> selected;

    // Selected certificate texts.
    FixedText<1024> selectedCertSubject;
    FixedText<1024> selectedCertIssuer;
    FixedText<1024> selectedCertSerial;
    FixedText<1024> selectedCertNotBefore;
    FixedText<1024> selectedCertNotAfter;
    FixedText<kCertTextCapacity> selectedCertB64;
    FixedText<1024> certFinger;
    std::unique_ptr<SdaFields> sdaFields;

    // Verified signer texts.
    HandedText verifiedContent;
    FixedText<kCertTextCapacity> verifiedCertB64;
    FixedText<1024> verifiedCertSerial;
    FixedText<1024> verifiedCertSubject;
    FixedText<1024> verifiedCertIssuer;
    FixedText<1024> verifiedCertNotBefore;
    FixedText<1024> verifiedCertNotAfter;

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
    PkeyPtr softTokenKey;
    X509Ptr softTokenCert;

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
