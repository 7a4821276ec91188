#pragma once

#include <string>

namespace vexo {

// One token of the loaded driver, as a listing shows it.
struct ListedToken {
    unsigned long slotId = 0;
    std::string label;
    std::string serial;
    std::string manufacturer;
    std::string model;
    bool loginRequired = false;
    // A token not initialised yet (a blank card, SoftHSM's free slot) holds no objects.
    bool initialized = false;
    // The token the card session works with (detection's choice, or the one chosen since).
    bool current = false;
};

// One certificate object of a token, as a listing shows it. A certificate value that cannot be read
// or parsed leaves every field from subject on empty (readable false).
struct ListedCert {
    std::string label;
    std::string idHex;  // lower-case, as pkcs11-tool shows IDs
    bool readable = false;
    std::string certText;  // base64 of the DER encoding
    std::string subject;
    std::string issuer;
    std::string serial;  // upper-case hexadecimal, as the selected certificate's serial
    std::string notBefore;
    std::string notAfter;
    std::string keyType;   // "RSA", "EC", ...
    std::string keyUsage;  // the bits' names, comma-separated (digitalSignature,nonRepudiation)
    bool signing = false;  // fits the signing-certificate rule of jniSelectCert(1)
    bool encryption = false;
    std::string sha1;    // upper-case hexadecimal of the DER's digest
    std::string sha256;  // upper-case hexadecimal of the DER's digest
    // A private key object with the same ID is visible; cards that hide private objects show it
    // only after the login.
    bool privateKeyFound = false;
};

}  // namespace vexo
