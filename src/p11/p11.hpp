#pragma once

// The token access layer: a Cryptoki client over one loaded driver module.
//
// How results come back, for every operation of the layer:
// - An operation that can fail returns a CK_RV: CKR_OK on success, the driver's own answer, whole,
//   when the driver refused, or one of the layer's P11Reason codes for a failure of its own
//   (CKR_HOST_MEMORY or CKR_FUNCTION_FAILED when the crypto library itself fails).
// - An operation that finds or makes a record (a context, slot, key, key holder, text) returns the
//   record, or none when there is none; a size is 0 when it cannot be read. None needs no reason.
// - The bodies of the RSA_METHOD entries (PKCS11_rsa_sign, PKCS11_rsa_sign_digest,
//   PKCS11_rsa_decrypt, PKCS11_rsa_verify) answer as the crypto library expects of those entries.
// Apart from the result, a failure leaves its detail on the crypto library's error queue under
// library 128, with the operation's name recorded as the error's function and the low 12 bits of
// the reason: the queue is where the message text comes from, the result is what callers decide on.

#include "p11/p11_attr.hpp"
#include "p11/p11_card_failure.hpp"
#include "p11/p11_cert.hpp"
#include "p11/p11_errors.hpp"
#include "p11/p11_key.hpp"
#include "p11/p11_load.hpp"
#include "p11/p11_misc.hpp"
#include "p11/p11_ops.hpp"
#include "p11/p11_records.hpp"
#include "p11/p11_rsa.hpp"
#include "p11/p11_slot.hpp"
