#pragma once

#include <vector>

#include "main/token/listed_records.hpp"
#include "p11/p11_records.hpp"
#include "state/operation.hpp"

namespace vexo {

// What a listing shows of one certificate object of the token (the private-key look-up aside).
// Never fails: a certificate whose texts cannot be made is described as unreadable.
ListedCert DescribeCert(Operation& op, const PKCS11_CERT& cert);

// The certificates of the slot's token, read again from the token, without a login: every field of
// ListedCert, with the private-key look-up by ID. notReady ("No init crypto!!", "no slot!!") before
// detection; certListFailed with the token layer's reason when the token's objects cannot be
// listed or a listed object cannot be read (a listing that fails part-way gives nothing).
int ListTokenCerts(Operation& op, bool cryptoReady, PKCS11_SLOT* slot, std::vector<ListedCert>& certs);

}  // namespace vexo
