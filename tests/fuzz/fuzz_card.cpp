// The card path from driver load to signature, driven by a scenario of the fault-injecting module
// (its scenario format, read from the input): the driver is loaded, its tokens listed, the first
// one selected and logged in with the scenario's default PIN, its certificates selected for
// signing and for encryption, the selected one used to sign, and the card number read. The seeds
// (make_seeds.py) carry real certificates with their keys' moduli, so the fuzzer starts where
// selection finds certificates and signing reaches the card, which random bytes almost never do.
//
// Statements that make the module itself read files, repeat values or grow answers without bound
// are left out (an input holding one is passed over): they test the module, not the library, and
// the object cap is tested apart.
#include <dlfcn.h>
#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "main/crypto/crypto_init.hpp"
#include "main/gpki/gpki_card_number.hpp"
#include "main/pkcs7/sign.hpp"
#include "main/token/cert_selection.hpp"
#include "main/token/current_signer.hpp"
#include "main/token/driver_session.hpp"
#include "main/token/token_login.hpp"
#include "state/library.hpp"
#include "state/operation.hpp"

namespace {

const char* const kModulePath = VEXO_FAKE_MODULE;
std::string scenarioPath;

bool LeftOut(std::string_view scenario) {
    for (std::string_view word : {"file:", "repeat:", "claim", "signature-length", "oversize:"})
        if (scenario.find(word) != std::string_view::npos) return true;
    return false;
}

void RunCardPath(vexo::Library& lib) {
    vexo::CardSession& card = lib.token.card;
    {
        vexo::Operation op;
        if (vexo::LoadDriver(op, lib.cryptoReady, card, kModulePath) != 0) return;
    }
    char labels[4096] = {};
    {
        vexo::Operation op;
        if (vexo::ListTokens(op, card, labels, sizeof labels - 1) != 0) return;
    }
    const std::string_view listed(labels);
    const std::string first(listed.substr(0, listed.find(',')));
    {
        vexo::Operation op;
        if (vexo::SelectToken(op, card, first.c_str()) != 0) return;
    }
    {
        vexo::Operation op;
        vexo::TokenLogin(op, card.currentSlot, "1234");
    }
    for (int kind : {vexo::kEncryptionCert, vexo::kSigningCert}) {
        vexo::Operation op;
        vexo::SelectCertificate(op, lib.cryptoReady, lib.token, kind, lib.results.sdaFields);
    }
    {
        vexo::Operation op;
        const unsigned char data[] = "data signed on the card";
        std::string text;
        vexo::StringSink sink(text);
        vexo::SignData(op, vexo::CurrentSigner(lib.cryptoReady, lib.token), data, sizeof data - 1, false, sink);
    }
    {
        vexo::Operation op;
        vexo::GpkiCardNumber number;
        vexo::GetPKICardNo(op, card, number);
    }
    vexo::Operation op;
    vexo::TokenLogout(op, card.currentSlot);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bool cryptoReady = false;
    vexo::InitCryptoLibrary(cryptoReady);
    const char* folder = std::getenv("TMPDIR");
    scenarioPath = std::string(folder && *folder ? folder : "/tmp") + "/fuzz_card." + std::to_string(getpid()) + ".p11";
    setenv("VEXO_FAKE_P11_SCENARIO", scenarioPath.c_str(), 1);
    // Held open for the whole run: the module is instrumented, and its counters must stay mapped
    // while the driver is loaded and unloaded for every input.
    if (!dlopen(kModulePath, RTLD_NOW)) {
        std::fprintf(stderr, "fuzz_card: %s\n", dlerror());
        std::abort();
    }
    std::atexit([] { std::remove(scenarioPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view scenario(reinterpret_cast<const char*>(data), size);
    if (LeftOut(scenario)) return -1;  // not added to the corpus
    if (FILE* file = std::fopen(scenarioPath.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        std::abort();
    }
    {
        vexo::Library lib;
        RunCardPath(lib);
        lib.token.selection.selected.reset();
        vexo::UnloadDriver(lib.token.card);
    }
    ERR_clear_error();
    return 0;
}
