#pragma once

// Shared pieces of the token layer's tests: a loaded context with its slots, and the crypto
// library's error queue.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509_vfy.h>

#include <string>
#include <vector>

#include "p11/p11.hpp"
#include "support/test_files.hpp"

namespace vexo::test {

// A context with the given module loaded and its slots listed.
struct LoadedDriver {
    Pkcs11CtxPtr ctx;
    Pkcs11SlotArray slots;
    unsigned int slotCount = 0;

    explicit LoadedDriver(const std::string& module);
    ~LoadedDriver();
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    // The slot whose token has the label; fails the test when there is none.
    PKCS11_SLOT* slotWithToken(const char* label);
};

// True while the module file is loaded in this process.
bool ModuleIsLoaded(const std::string& path);

// The earliest queued error, without taking it off the queue.
struct QueuedError {
    unsigned long code = 0;
    std::string function;
    int library() const { return ERR_GET_LIB(code); }
    int reason() const { return ERR_GET_REASON(code); }
};
QueuedError EarliestError();
// The message text that the operations make of the earliest queued error (ReportCryptoError),
// which takes that error off the queue.
std::string ReportedErrorText();

// Makes NAME-key.pem and a self-signed NAME-cert.der in the folder with the openssl command;
// newKey is the -newkey argument, for instance "rsa:2048".
void MakeCertificate(const TempFolder& folder, const std::string& name, const std::string& newKey);

std::string Hex(const unsigned char* bytes, std::size_t length);
// The certificate's RSA modulus in hexadecimal, as a scenario writes it.
std::string ModulusHex(X509* cert);

// The DER of a certificate file, decoded.
Owned<X509> LoadCertificate(const std::string& path);
Owned<EVP_PKEY> LoadPrivateKey(const std::string& pemPath);

}  // namespace vexo::test
