#pragma once

namespace vexo {

// Starts the crypto library for this process, once, before anything else of it is used: without a
// configuration file, unless the OPENSSL_CONF variable names one. The library needs none, and the
// crypto library would otherwise read openssl.cnf from its built-in folder, where a configuration
// can load a provider's code into the caller's process. Safe to call any number of times.
void PrepareCryptoLibrary();

// Loads the crypto library's algorithm tables and error texts, with the legacy provider beside the
// default one so that classic PKCS#12 files (RC2-40, triple-DES bags) can be read. Runs once; sets
// cryptoReady. Prepares the crypto library first.
void InitCryptoLibrary(bool& cryptoReady);

}  // namespace vexo
