#pragma once

#include <cstddef>

#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "util/encoded_file_writer.hpp"
#include "util/progress_counter.hpp"

namespace vexo {

// Envelopes the file at inPath for the holder of the certificate (DER) into the file at outPath,
// block by block whatever its size: PKCS#7 enveloped data with des-ede3-cbc under a fresh content
// key, as CertEncrypt makes it, DER or its PEM "PKCS7". The file appears under outPath only when
// complete. progress counts the bytes read.
// Status: 0; missingInput for no certificate; certEncryptCannotStart for one that cannot be read;
// certEncryptFailed when a step of the enveloping fails (a recipient key that is not RSA among
// them); 8002 "No File Err!" for an input that cannot be read; fileStreamFailed when it fails or
// changes part-way or the output cannot be written. The certificate is taken from certs when it was
// parsed lately, and kept there.
int EnvelopeFileToFile(Operation& op, CertCache& certs, const unsigned char* certDer, std::size_t certLength,
                       const char* inPath, const char* outPath, FileForm outForm, ProgressCounter& progress);

}  // namespace vexo
