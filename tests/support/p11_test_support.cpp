/*
 * Loads a PKCS#11 module for the token tests, looks into the crypto library's error queue, and
 * makes, loads and prints test certificates and keys. Setup that fails throws, so a test never
 * goes on with a half-made context, while a missing token is a test failure and a null slot.
 * Certificates made here can be read back by LoadCertificate and LoadPrivateKey under the names
 * MakeCertificate gives the two files.
 */
#include "support/p11_test_support.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <stdlib.h>

#include <stdexcept>

#include "state/operation.hpp"

namespace vexo::test {

LoadedDriver::LoadedDriver(const std::string& module) : ctx(PKCS11_CTX_new()) {
    if (!ctx) throw std::runtime_error("PKCS11_CTX_new failed");
    if (PKCS11_CTX_load(ctx.get(), module.c_str()) != CKR_OK) throw std::runtime_error("cannot load " + module);
    if (PKCS11_enum_slots(ctx.get(), &slots, &slotCount) != CKR_OK) throw std::runtime_error("cannot list slots");
}

LoadedDriver::~LoadedDriver() {
    // Members are destroyed only after this body, so without the reset the slots would be released
    // after their module was unloaded.
    slots.reset();
    PKCS11_CTX_unload(ctx.get());
}

PKCS11_SLOT* LoadedDriver::slotWithToken(const char* label) {
    PKCS11_SLOT* slot = PKCS11_find_token_slot(slots.get(), slotCount, label);
    EXPECT_NE(nullptr, slot) << "no token labelled " << label;
    return slot;
}

bool ModuleIsLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only for a module already loaded. That handle adds a reference,
    // which dlclose gives back so that the check itself does not keep the module in memory.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

QueuedError EarliestError() {
    QueuedError error;
    const char* function = nullptr;
    // An empty queue gives code 0 and leaves function null, which becomes an empty name.
    error.code = ERR_peek_error_all(nullptr, nullptr, &function, nullptr, nullptr);
    error.function = function ? function : "";
    return error;
}

std::string ReportedErrorText() {
    OperationMessage text;
    TakeEarliestCryptoError(text);
    return text.c_str();
}

void MakeCertificate(const TempFolder& folder, const std::string& name, const std::string& newKey) {
    std::string command = "openssl req -x509 -newkey " + newKey + " -nodes -keyout '" + folder.file(name + "-key.pem") +
                          "' -subj '/CN=" + name + "' -days 30 -outform DER -out '" + folder.file(name + "-cert.der") +
                          "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed: " + command);
}

std::string Hex(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

std::string ModulusHex(X509* cert) {
    const RSA* rsa = EVP_PKEY_get0_RSA(X509_get0_pubkey(cert));
    std::vector<unsigned char> bytes(BN_num_bytes(RSA_get0_n(rsa)));
    BN_bn2bin(RSA_get0_n(rsa), bytes.data());
    return Hex(bytes.data(), bytes.size());
}

Owned<X509> LoadCertificate(const std::string& path) {
    std::vector<unsigned char> der = ReadFile(path);
    // d2i_X509 moves the pointer it is given, so it gets a copy.
    const unsigned char* cursor = der.data();
    return Owned<X509>(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

Owned<EVP_PKEY> LoadPrivateKey(const std::string& pemPath) {
    Owned<BIO> bio(BIO_new_file(pemPath.c_str(), "r"));
    return Owned<EVP_PKEY>(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

}  // namespace vexo::test
