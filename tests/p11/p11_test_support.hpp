#pragma once

// Shared pieces of the token layer's tests: temporary folders, the SoftHSM token of
// tests/fixtures/make_softhsm_token.sh, the fault-injecting module of tests/fixtures, a loaded
// context with its slots, and the crypto library's error queue.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509_vfy.h>

#include <string>
#include <vector>

#include "p11/p11.hpp"

namespace vexo::test {


inline const std::string kFixtureDir = VEXO_TEST_FIXTURE_DIR;
inline const std::string kFakeModule = kFixtureDir + "/libfake_cryptoki.so";
inline const std::string kNoFunctionListModule = kFixtureDir + "/libprobe_driver.so";
inline const std::string kSoftHsmModule = VEXO_SOFTHSM_MODULE;

// A fresh folder of its own, removed with everything in it when the holder goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::vector<unsigned char> ReadFile(const std::string& path);

// The SoftHSM token made by make_softhsm_token.sh, with SOFTHSM2_CONF pointing at it.
class SoftHsmToken {
public:
    static constexpr const char* kLabel = "VEXO Test Token";
    static constexpr const char* kUserPin = "123456";

    SoftHsmToken();
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    TempFolder folder_;
};

// A scenario for the fault-injecting module, with its call log; both live in a folder of their
// own, which the environment variables of the module point at.
class FakeScenario {
public:
    explicit FakeScenario(const std::string& text);
    std::string file(const std::string& name) const { return folder_.file(name); }
    // The calls the module received so far, one line each.
    std::vector<std::string> calls() const;
    // How many calls start with the given name.
    int count(const std::string& call) const;
    void clearCalls() const;

private:
    TempFolder folder_;
};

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
