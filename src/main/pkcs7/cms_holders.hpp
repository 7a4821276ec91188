#pragma once

#include <openssl/cms.h>
#include <openssl/x509.h>

#include "util/openssl_holders.hpp"

namespace vexo {

// The CMS objects the signing forms and the signed-data check hold.
template <>
struct Release<CMS_ContentInfo> : FreeWith<CMS_ContentInfo, CMS_ContentInfo_free> {};

// A stack of certificates that holds a reference to each.
template <>
struct Release<STACK_OF(X509)> {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};

}  // namespace vexo
