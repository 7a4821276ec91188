// The signer-by-signer check of any bytes as signed data, with the content inside or given apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "main/crypto/crypto_init.hpp"
#include "main/pkcs7/signed_data_check.hpp"
#include "state/library.hpp"
#include "state/operation.hpp"

namespace {

// One record for the whole run, as the natives keep one: each report replaces the last one's.
vexo::Library library;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexo::InitCryptoLibrary(library.cryptoReady);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte says whether content is given apart; the rest is the signed data.
    if (size == 0) return 0;
    static const unsigned char content[] = "detached content";
    const vexo::DetachedContent given{content, sizeof content - 1};
    vexo::Operation op;
    vexo::SignedDataReport& report = library.results.signedDataReport;
    const int result =
        vexo::CheckSignedData(op, library.cryptoReady, data + 1, size - 1, (data[0] & 1) ? &given : nullptr, report);
    if (result != 0) return 0;
    for (const vexo::SignerReport& signer : report.signers) {
        // A valid signer has its certificate; any other verdict says why in words.
        if (signer.verdict == vexo::SignerVerdict::valid ? signer.certificate.empty() : signer.reason.empty())
            std::abort();
    }
    return 0;
}
