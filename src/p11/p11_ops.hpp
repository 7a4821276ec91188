#pragma once

#include "p11/p11_records.hpp"

namespace vexo {

// The token operations behind the entries of the token RSA method. Each answers as the crypto
// library expects of the entry it serves (given with each), not with a CK_RV; a token's refusal
// is queued.

// Both signatures take the key size kept since the key's holder was built (the modulus read
// then), so a signature makes no driver call but C_SignInit and C_Sign; a key without a holder is
// refused before the token is called.

// The token's PKCS#1 v1.5 signature of a digest: a DigestInfo for the digest's algorithm (the 36
// bytes of NID_md5_sha1 go as they are), signed by PKCS11_rsa_sign. 1 with the signature length
// in signatureLength, 0 on failure.
int PKCS11_rsa_sign_digest(int digestNid, const unsigned char* digest, unsigned int digestLength,
                           unsigned char* signature, unsigned int* signatureLength, PKCS11_KEY* key);

// A raw PKCS#1 v1.5 signature by the token (C_SignInit, C_Sign with CKM_RSA_PKCS) into out, which
// holds at least the key size. The signature length (the key size) or -1. Only
// RSA_PKCS1_PADDING is served.
int PKCS11_rsa_sign(int length, const unsigned char* input, unsigned char* out, PKCS11_KEY* key, int padding);

// PKCS#1 v1.5 decryption by the token (C_DecryptInit, C_Decrypt with CKM_RSA_PKCS) into out, which
// holds outCapacity bytes. The plaintext length, 0 when the token refuses, -1 for another padding
// (with a message on standard output) or no key.
int PKCS11_rsa_decrypt(int length, const unsigned char* input, unsigned char* out, CK_ULONG outCapacity,
                       PKCS11_KEY* key, int padding);

}  // namespace vexo
