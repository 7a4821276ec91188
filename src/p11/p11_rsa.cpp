#include "p11/p11_rsa.hpp"
#include "p11/p11_rsa_holder.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "p11/p11_attr.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_ops.hpp"

namespace vexo {
namespace {

PKCS11_KEY* TokenKeyOf(const RSA* rsa) {
    return static_cast<PKCS11_KEY*>(RSA_get_ex_data(rsa, 0));
}

// The crypto library's entries, each handing over to the token operation of the key that the RSA
// key stands for.
// The crypto library calls these from C, so nothing may unwind out of them: any exception is
// answered as a failed operation.
template <typename Call>
int CalledFromC(Call&& call) {
    try {
        return call();
    } catch (...) {
        return -1;
    }
}

int PrivateEncryptEntry(int length, const unsigned char* from, unsigned char* to, RSA* rsa, int padding) {
    return CalledFromC([&] { return PKCS11_rsa_sign(length, from, to, TokenKeyOf(rsa), padding); });
}

int PrivateDecryptEntry(int length, const unsigned char* from, unsigned char* to, RSA* rsa, int padding) {
    // The caller's buffer holds RSA_size bytes; the token is never told of more room than that.
    CK_ULONG capacity = static_cast<CK_ULONG>(length > 0 ? length : 0);
    CK_ULONG keySize = static_cast<CK_ULONG>(RSA_size(rsa));
    if (capacity > keySize) capacity = keySize;
    return CalledFromC([&] { return PKCS11_rsa_decrypt(length, from, to, capacity, TokenKeyOf(rsa), padding); });
}

int SignEntry(int digestNid, const unsigned char* digest, unsigned int digestLength, unsigned char* signature,
              unsigned int* signatureLength, const RSA* rsa) {
    // 0 is the sign entry's failure.
    const int signResult = CalledFromC([&] {
        return PKCS11_rsa_sign_digest(digestNid, digest, digestLength, signature, signatureLength, TokenKeyOf(rsa));
    });
    return signResult < 0 ? 0 : signResult;
}

RSA_METHOD* tokenRsaMethod = nullptr;

}  // namespace

const RSA_METHOD* PKCS11_get_rsa_method() {
    if (tokenRsaMethod) return tokenRsaMethod;
    // Never freed: RSA keys may refer to the method until the very end of the process.
    RSA_METHOD* method = RSA_meth_dup(RSA_get_default_method());
    if (!method) return nullptr;
    RSA_meth_set1_name(method, "PKCS#11 token RSA method");
    RSA_meth_set_priv_enc(method, PrivateEncryptEntry);
    RSA_meth_set_priv_dec(method, PrivateDecryptEntry);
    RSA_meth_set_sign(method, SignEntry);
    RSA_meth_set_verify(method, PKCS11_rsa_verify);
    tokenRsaMethod = method;
    return tokenRsaMethod;
}

CK_RV PKCS11_load_rsa_key(PKCS11_KEY* key, EVP_PKEY* holder) {
    Owned<RSA> rsa(EVP_PKEY_get1_RSA(holder));
    if (!rsa) {
        // Asking a new holder queued an error; like every error queued before, it goes.
        ERR_clear_error();
        rsa.reset(RSA_new());
        if (!rsa) return CKR_HOST_MEMORY;
    }
    Owned<BIGNUM> modulus;
    Owned<BIGNUM> exponent;
    PKCS11_TOKEN* token = key->priv->token;
    CK_RV rv = PKCS11_get_attribute_bn(token, key->priv->object, CKA_MODULUS, &modulus);
    if (rv == CKR_OK) rv = PKCS11_get_attribute_bn(token, key->priv->object, CKA_PUBLIC_EXPONENT, &exponent);
    if (rv != CKR_OK) return rv;
    const int keySize = BN_num_bytes(modulus.get());
    if (!RSA_set0_key(rsa.get(), modulus.get(), exponent.get(), nullptr)) return CKR_FUNCTION_FAILED;
    modulus.release();
    exponent.release();

    const RSA_METHOD* method = PKCS11_get_rsa_method();
    if (!method || !RSA_set_method(rsa.get(), method)) return CKR_FUNCTION_FAILED;
    RSA_set_flags(rsa.get(), kRsaFlagSignVer);
    if (!RSA_set_ex_data(rsa.get(), 0, key)) return CKR_FUNCTION_FAILED;

    // Attached last: OpenSSL 3 decides when the key is attached whether it keeps it on the
    // legacy path to its own method or hands it to a provider, which knows nothing of the token.
    if (!EVP_PKEY_set1_RSA(holder, rsa.get())) return CKR_FUNCTION_FAILED;
    // The size of the modulus the holder now carries, which is also the room the crypto library
    // gives a signature of this key.
    key->priv->keySize = keySize;
    return CKR_OK;
}

int PKCS11_rsa_verify(int digestNid, const unsigned char* digest, unsigned int digestLength,
                      const unsigned char* signature, unsigned int signatureLength, const RSA* rsa) {
    if (!RSA_test_flags(rsa, kRsaFlagSignVer)) {
        PKCS11_put_error(P11Function::rsaVerify, kReasonNotSupported);
        return 0;
    }
    // OpenSSL 3's RSA_verify would come straight back to this entry, so the check runs on a plain
    // copy of the public key with the default method: signature length, public decryption and
    // DigestInfo comparison.
    const BIGNUM* modulus = nullptr;
    const BIGNUM* exponent = nullptr;
    RSA_get0_key(rsa, &modulus, &exponent, nullptr);
    if (!modulus || !exponent) return 0;
    Owned<RSA> plain(RSA_new());
    Owned<BIGNUM> modulusCopy(BN_dup(modulus));
    Owned<BIGNUM> exponentCopy(BN_dup(exponent));
    if (!plain || !modulusCopy || !exponentCopy ||
        !RSA_set0_key(plain.get(), modulusCopy.get(), exponentCopy.get(), nullptr))
        return 0;
    modulusCopy.release();
    exponentCopy.release();
    return RSA_verify(digestNid, digest, digestLength, signature, signatureLength, plain.get());
}

}  // namespace vexo
