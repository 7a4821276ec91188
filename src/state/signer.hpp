#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>
#include <vector>

namespace vexo {

// A refusal to sign: its status and fixed message.
struct SignRefusal {
    int status;
    const char* message;
};

// How the failing steps of the signed-data construction are reported: each step with its own
// message, or the creation of the object with its own and every later step with one message.
enum class SignStepMessages { eachStep, creationApart };

// What signing signs with: the certificate and its key, as the token hands them over. Either may
// be absent when the signer carries a refusal that says why.
struct Signer {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    // The token's other certificates (a PKCS#12 file's chain), for the signing forms that carry it.
    std::vector<X509*> chain;
    // Whether the data may be signed in place, pinned for the whole call: a key in memory signs at
    // once, while a card may take too long to keep the caller's data pinned.
    bool signsInPlace = false;
    // Refusals the token gives, checked before the data is looked at and after it.
    std::optional<SignRefusal> refusedBeforeData;
    std::optional<SignRefusal> refusedAfterData;
    SignStepMessages stepMessages = SignStepMessages::eachStep;
};

}  // namespace vexo
