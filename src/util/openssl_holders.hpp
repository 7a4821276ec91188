#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace vexo {

// Owning holders for crypto-library objects, keyed by type: Owned<X509> releases its object with
// X509_free. A type whose free function lives elsewhere specialises Release<T> beside its users.
template <typename T>
struct Release;

template <typename T>
using Owned = std::unique_ptr<T, Release<T>>;

// The release of a type whose free function returns nothing.
template <typename T, void (*Free)(T*)>
struct FreeWith {
    void operator()(T* p) const { Free(p); }
};

// Every ASN.1 string type (ASN1_TIME, ASN1_INTEGER, ASN1_OCTET_STRING, ...) is an ASN1_STRING.
template <>
struct Release<ASN1_STRING> : FreeWith<ASN1_STRING, ASN1_STRING_free> {};
template <>
struct Release<BIO> : FreeWith<BIO, BIO_free_all> {};
template <>
struct Release<BIGNUM> : FreeWith<BIGNUM, BN_free> {};
template <>
struct Release<EVP_CIPHER_CTX> : FreeWith<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> {};
template <>
struct Release<EVP_MD_CTX> : FreeWith<EVP_MD_CTX, EVP_MD_CTX_free> {};
template <>
struct Release<EVP_PKEY> : FreeWith<EVP_PKEY, EVP_PKEY_free> {};
template <>
struct Release<EVP_PKEY_CTX> : FreeWith<EVP_PKEY_CTX, EVP_PKEY_CTX_free> {};
template <>
struct Release<PKCS12> : FreeWith<PKCS12, PKCS12_free> {};
template <>
struct Release<PKCS7> : FreeWith<PKCS7, PKCS7_free> {};
template <>
struct Release<X509> : FreeWith<X509, X509_free> {};
template <>
struct Release<X509_NAME> : FreeWith<X509_NAME, X509_NAME_free> {};
template <>
struct Release<X509_SIG> : FreeWith<X509_SIG, X509_SIG_free> {};
template <>
struct Release<X509_STORE> : FreeWith<X509_STORE, X509_STORE_free> {};

// A holder of one more reference to an object someone else holds: both may release it.
inline Owned<X509> UpRef(X509* cert) {
    if (cert && X509_up_ref(cert) != 1) return nullptr;
    return Owned<X509>(cert);
}
inline Owned<EVP_PKEY> UpRef(EVP_PKEY* key) {
    if (key && EVP_PKEY_up_ref(key) != 1) return nullptr;
    return Owned<EVP_PKEY>(key);
}

}  // namespace vexo
