#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "state/cert_records.hpp"
#include "state/result_storage.hpp"
#include "state/signed_data_report.hpp"

namespace vexo {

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

// The results of the operations that the getters read.
struct Results {
    // Verified signer texts.
    HandedText verifiedContent;
    CertTexts verifiedCert;

    // The attribute pairs of the certificate read last (selected or verified).
    std::unique_ptr<SdaFields> sdaFields;

    // Other handed-over results.
    HandedText pkcs7Data;
    HandedText certEncryptedData;
    HandedText hashedData;
    HandedText symEncryptedData;
    HandedText symDecryptedData;

    GpkiUserData gpkiUserData;

    // The signer-by-signer check of signed data, and signed data in a chosen form (DER, handed over).
    SignedDataReport signedDataReport;
    std::vector<unsigned char> formSignedData;

    ResultStorage storage;
};

}  // namespace vexo
