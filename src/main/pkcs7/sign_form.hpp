#pragma once

#include <cstddef>
#include <vector>

#include "state/operation.hpp"
#include "state/signer.hpp"

namespace vexo {

// The forms of signed data beyond the default one (attached, no signed attributes, the signer
// certificate only).
struct SignatureForm {
    bool detached = false;  // the content is left out
    // The CAdES-BES set: content type, message digest, signing time and ESS signing-certificate-v2.
    bool signedAttributes = false;
    bool includeChain = false;  // the signer's chain (the token's other certificates) goes in too
};

// The default form (attached, no signed attributes, no chain) is the library's own signature, which
// SignData makes.
inline bool IsDefaultForm(SignatureForm form) {
    return !form.detached && !form.signedAttributes && !form.includeChain;
}

// CMS signed data over data[0..length) in the given form, one signer with SHA-256 and the signer
// certificate included, as DER; the default form gives SignData's bytes (SHA-256 named with its
// NULL parameters, as PKCS#7 writes it). The RSA signature goes through the signer's key, so a card's key
// signs on the card. Refusals and their order are those of SignData. result is set only on success.
// Status: 0, the signer's refusal, 36900, 36930, or 36865 with the crypto library's text.
int SignWithForm(Operation& op, const Signer& signer, const unsigned char* data, std::size_t length, SignatureForm form,
                 std::vector<unsigned char>& result);

// The same over the whole content of the file at path: 8002 "No File Err!" for a file that cannot
// be read or is empty, 36930 "File too large Err!" before it is read.
int SignFileWithForm(Operation& op, const Signer& signer, const char* path, SignatureForm form,
                     std::vector<unsigned char>& result);

}  // namespace vexo
