#pragma once

#include <openssl/rsa.h>

#include "p11/p11_records.hpp"

namespace vexo {

// The flag bit that OpenSSL 1.x named RSA_FLAG_SIGN_VER. OpenSSL 3 dropped the name and always
// routes RSA_sign and RSA_verify to a method's entries; token keys still carry the bit, and the
// verify entry still requires it.
inline constexpr int kRsaFlagSignVer = 0x0040;

// The RSA method of token keys: the crypto library's default method with the private-key
// operations, the digest signature and the verification replaced. Made on the first call; it lives
// for the process. The default method itself is left as it is.
const RSA_METHOD* PKCS11_get_rsa_method();

// Makes the holder's RSA key stand for a token key: modulus and public exponent read from the
// token, the token method, the sign/verify flag, and the key record in application data slot 0.
// On success the key record keeps the modulus length as its key size.
// Clears the crypto library's error queue when the holder has no RSA key yet.
CK_RV PKCS11_load_rsa_key(PKCS11_KEY* key, EVP_PKEY* holder);

// The verify entry of the method, answering as RSA_METHOD's verify must: checks a PKCS#1 v1.5
// signature over a digest in software, with the key's modulus and public exponent. 1 for a valid
// signature, 0 otherwise (reason "Not supported" when the key lacks the sign/verify flag).
int PKCS11_rsa_verify(int digestNid, const unsigned char* digest, unsigned int digestLength,
                      const unsigned char* signature, unsigned int signatureLength, const RSA* rsa);

}  // namespace vexo
