// The software-token login over any bytes as the PKCS#12 file, with a password from the first
// byte. The file is a memory file reached by its /proc path, so nothing is written to disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/crypto/crypto_init.hpp"
#include "main/token/soft_token.hpp"
#include "state/operation.hpp"
#include "state/soft_token_state.hpp"

namespace {

int memoryFile = -1;
std::string memoryFilePath;
bool cryptoReady = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexo::InitCryptoLibrary(cryptoReady);
    memoryFile = memfd_create("pkcs12", 0);
    if (memoryFile < 0) std::abort();
    memoryFilePath = "/proc/self/fd/" + std::to_string(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The passwords of the seed files, and one that fits none.
    static const char* const passwords[] = {"fuzz-pass", "", "wrong"};
    const char* password = passwords[data[0] % 3];
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
        std::abort();
    vexo::Operation op;
    vexo::SoftTokenState token;
    if (vexo::SoftTokenLogin(op, cryptoReady, memoryFilePath.c_str(), password, token) == 0) {
        std::string text;
        vexo::SoftTokenCertB64(op, token, text);
    }
    vexo::SoftTokenReset(token);
    return 0;
}
