#pragma once

namespace vexo {

// Loads the crypto library's algorithm tables and error texts, with the legacy provider beside the
// default one so that classic PKCS#12 files (RC2-40, triple-DES bags) can be read. Runs once; sets
// cryptoReady.
void InitCryptoLibrary(bool& cryptoReady);

}  // namespace vexo
