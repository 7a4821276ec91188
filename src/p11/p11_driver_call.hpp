#pragma once

#include <openssl/err.h>
#include <p11-kit/pkcs11.h>

namespace vexo {

// Calls one driver entry. A driver built on this process's crypto library shares its error queue
// (SoftHSM, for one, leaves engine errors there while it initialises); whatever the driver queues
// during the call is taken off again, so that the earliest queued error stays the layer's own.
template <typename Entry, typename... Args>
CK_RV PKCS11_call_driver(Entry entry, Args... args) {
    ERR_set_mark();
    CK_RV rv = entry(args...);
    ERR_pop_to_mark();
    return rv;
}

}  // namespace vexo
