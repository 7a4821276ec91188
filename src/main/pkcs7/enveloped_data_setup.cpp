/*
 * Builds an empty OpenSSL enveloped-data structure step by step and moves it into p7 only after
 * the last step, so a failure leaves p7 unchanged.
 */
#include "main/pkcs7/enveloped_data_setup.hpp"

#include "main/crypto/fetched_algorithms.hpp"
#include "state/status_codes.hpp"

#include <utility>

namespace vexo {

int NewEnvelopedData(Operation& op, X509* recipient, Owned<PKCS7>& p7) {
    Owned<PKCS7> made(PKCS7_new());
    if (!made) return op.Fail(status::certEncryptCannotStart, msg::envelopePkcs7New);
    // The type is set first because OpenSSL refuses a cipher or a recipient without it.
    if (PKCS7_set_type(made.get(), NID_pkcs7_enveloped) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetType);
    if (PKCS7_set_cipher(made.get(), DesEde3Cbc()) != 1)
        return op.Fail(status::certEncryptFailed, msg::envelopeSetCipher);
    if (!PKCS7_add_recipient(made.get(), recipient))
        return op.Fail(status::certEncryptFailed, msg::envelopeAddRecipient);
    p7 = std::move(made);
    return op.Ok();
}

}  // namespace vexo
