#include "main/crypto/fetched_algorithms.hpp"

namespace vexo {

// Fetched on first use (thread-safe) and never freed: they are immutable and shared, like the
// crypto library's own tables, and may still be in use while the process exits.
const EVP_MD* Sha1() {
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return sha1;
}

const EVP_CIPHER* DesEde3Cbc() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr);
    return cipher;
}

}  // namespace vexo
