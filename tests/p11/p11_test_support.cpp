/*
 * Sets up what the token tests run against and reads back what happened. SoftHsmToken and
 * FakeScenario write their files into a temporary folder and then point a module at them through
 * environment variables; these belong to the whole process and stay set after the fixture is gone,
 * so the fixture built last decides. LoadedDriver then loads a module and lists its slots. Set-up
 * that fails throws std::runtime_error, while slotWithToken records a test failure and carries on.
 */
#include "p11_test_support.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "state/library_state.hpp"

namespace vexo::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-p11-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy, and the
    // real name is in that copy, not in pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // With an error_code a failed removal does not throw, which in a destructor would end the
    // process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open also leaves the stream failed, so this one check covers opening and writing.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

SoftHsmToken::SoftHsmToken() {
    std::string script = std::string(VEXO_TEST_SOURCE_DIR) + "/fixtures/make_softhsm_token.sh";
    std::string log = folder_.file("make-token.log");
    std::string command = "SOFTHSM2_MODULE='" + kSoftHsmModule + "' '" + script + "' '" +
                          folder_.path() + "' >'" + log + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        // The log lies in folder_, which is removed as the exception leaves the constructor, so
        // its text goes into the message first.
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("make_softhsm_token.sh failed:\n" + text.str());
    }
    setenv("SOFTHSM2_CONF", folder_.file("softhsm2.conf").c_str(), 1);
}

FakeScenario::FakeScenario(const std::string& text) {
    WriteFile(file("scenario.txt"), text);
    WriteFile(file("calls.log"), "");
    setenv("VEXO_FAKE_P11_SCENARIO", file("scenario.txt").c_str(), 1);
    setenv("VEXO_FAKE_P11_LOG", file("calls.log").c_str(), 1);
}

std::vector<std::string> FakeScenario::calls() const {
    std::ifstream in(file("calls.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int FakeScenario::count(const std::string& call) const {
    int n = 0;
    for (const std::string& line : calls())
        if (line == call || line.rfind(call + " ", 0) == 0) ++n;
    return n;
}

void FakeScenario::clearCalls() const { WriteFile(file("calls.log"), ""); }

LoadedDriver::LoadedDriver(const std::string& module) : ctx(PKCS11_CTX_new()) {
    if (!ctx) throw std::runtime_error("PKCS11_CTX_new failed");
    if (PKCS11_CTX_load(ctx.get(), module.c_str()) != 0)
        throw std::runtime_error("cannot load " + module);
    if (PKCS11_enum_slots(ctx.get(), &slots, &slotCount) != 0)
        throw std::runtime_error("cannot list slots");
}

LoadedDriver::~LoadedDriver() {
    // The slots belong to the loaded context, so they go before the unload; ctx itself is freed
    // after this body.
    slots.reset();
    PKCS11_CTX_unload(ctx.get());
}

PKCS11_SLOT* LoadedDriver::slotWithToken(const char* label) {
    PKCS11_SLOT* slot = PKCS11_find_token_slot(slots.get(), slotCount, label);
    EXPECT_NE(nullptr, slot) << "no token labelled " << label;
    return slot;
}

bool ModuleIsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A successful RTLD_NOLOAD still adds a reference, and keeping it would hold the module in the
    // process.
    if (handle) dlclose(handle);
    return handle != nullptr;
}

QueuedError EarliestError() {
    QueuedError error;
    const char* function = nullptr;
    error.code = ERR_peek_error_all(nullptr, nullptr, &function, nullptr, nullptr);
    // On an empty queue the code is 0 and function stays null, which a std::string cannot take.
    error.function = function ? function : "";
    return error;
}

std::string ReportedErrorText() {
    ReportCryptoError();
    return State().opMessage.c_str();
}

void MakeCertificate(const TempFolder& folder, const std::string& name, const std::string& newKey) {
    // The key is written unencrypted (-nodes), so LoadPrivateKey can read it without a passphrase.
    // newKey stands outside quotes, so the shell splits it at spaces.
    std::string command = "openssl req -x509 -newkey " + newKey + " -nodes -keyout '" +
                          folder.file(name + "-key.pem") + "' -subj '/CN=" + name +
                          "' -days 30 -outform DER -out '" + folder.file(name + "-cert.der") +
                          "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl req failed: " + command);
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
    // The certificate must hold an RSA key. The size leaves out leading zero bytes: a 2048-bit
    // modulus gives 256 bytes and 512 digits.
    std::vector<unsigned char> bytes(BN_num_bytes(RSA_get0_n(rsa)));
    BN_bn2bin(RSA_get0_n(rsa), bytes.data());
    return Hex(bytes.data(), bytes.size());
}

Owned<X509> LoadCertificate(const std::string& path) {
    std::vector<unsigned char> der = ReadFile(path);
    // d2i_X509 moves the pointer it is given, hence the separate cursor. Bytes that do not parse
    // give an empty holder, whereas a missing file throws in ReadFile.
    const unsigned char* cursor = der.data();
    return Owned<X509>(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

Owned<EVP_PKEY> LoadPrivateKey(const std::string& pemPath) {
    Owned<BIO> bio(BIO_new_file(pemPath.c_str(), "r"));
    return Owned<EVP_PKEY>(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

}  // namespace vexo::test
