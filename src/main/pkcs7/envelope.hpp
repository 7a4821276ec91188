#pragma once

#include <cstddef>

#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "util/byte_source.hpp"
#include "util/text_sink.hpp"

namespace vexo {

// Envelopes the data for the holder of the certificate (base64 of at most 4096 DER bytes)
// as PKCS#7 enveloped data with des-ede3-cbc under a fresh content key, and writes the
// base64 of its DER encoding once into out, whole on success only. Needs no crypto initialisation.
// Status: ok, missingInput, certEncryptCannotStart, tooLarge (before the cipher runs) for data
// whose text could not fit one Java array, or certEncryptFailed when a step of the enveloping
// fails. The certificate is taken from certs when it was parsed lately, and kept there.
int CertEncrypt(Operation& op, CertCache& certs, const char* certText, const ByteSource& data, TextSink& out);
// The same over data[0..length); null data is no data.
int CertEncrypt(Operation& op, CertCache& certs, const char* certText, const unsigned char* data, std::size_t length,
                TextSink& out);

}  // namespace vexo
