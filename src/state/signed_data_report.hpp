#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexo {

// What the check of one signer of signed data found.
enum class SignerVerdict {
    valid = 0,
    badSignature = 1,        // the signature, a digest or a signed attribute does not match
    unsupported = 2,         // an algorithm or form this library does not check
    contentMissing = 3,      // detached signed data, and no content was given
    certificateMissing = 4,  // the signer's certificate is not among those inside
};

// One signer as checked: its verdict with the reason in words, its certificate (when inside) with
// the library's texts of it, and the signing time of its signed attributes (when it has one).
struct SignerReport {
    SignerVerdict verdict = SignerVerdict::badSignature;
    std::string reason;                      // empty when valid
    std::vector<unsigned char> certificate;  // DER; empty when not inside
    std::string subject;
    std::string issuer;
    std::string serial;
    // The subject directory attribute pairs (type, value), at most three, as the certificate texts give them.
    std::vector<std::pair<std::string, std::string>> directoryAttributes;
    std::string signingTime;  // ISO 8601 in UTC, "2026-12-25T10:00:00Z"; empty when none is signed
};

// The report of the last signed-data check: every signer, every certificate the signed data
// carries (for building the signers' chains), and the content when it was inside.
struct SignedDataReport {
    std::vector<SignerReport> signers;
    std::vector<std::vector<unsigned char>> certificates;
    bool detached = false;
    std::vector<unsigned char> content;  // handed over once
    // The content's bytes when it was checked from a file (inside or detached); the content itself
    // is then not kept.
    std::uint64_t fileContentLength = 0;
};

}  // namespace vexo
