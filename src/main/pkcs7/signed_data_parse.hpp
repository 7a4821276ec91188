#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstddef>

#include "main/pkcs7/cms_holders.hpp"
#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// The signed data of the encoding der[0..length). Its certificates, when they can be taken apart
// (see SplitOutCertificates), are parsed apart through the cache into certificates, and the parsed
// signed data then holds none; otherwise certificates stays empty and they are inside. None when
// the signed data or one of its certificates does not parse, exactly as for d2i_PKCS7 of the whole.
Owned<PKCS7> ParseSignedData(const unsigned char* der, std::size_t length, CertCache& cache,
                             Owned<STACK_OF(X509)>& certificates);

// The signer's certificate as PKCS7_cert_from_signer_info finds it, among the certificates parsed
// apart when there are any; owned by them or by the signed data.
X509* SignerCertificate(PKCS7* p7, PKCS7_SIGNER_INFO* signer, STACK_OF(X509) * certificatesApart);

// The signed data's only signer, into signer. Status: ok, or verifyFailed when it has no signer
// infos or other than one.
int OnlySigner(Operation& op, PKCS7* p7, PKCS7_SIGNER_INFO*& signer);

}  // namespace vexo
