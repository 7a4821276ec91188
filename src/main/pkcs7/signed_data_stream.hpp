#pragma once

#include "state/operation.hpp"
#include "state/signed_data_report.hpp"
#include "util/progress_counter.hpp"

namespace vexo {

// Checks the signed data in the file at signaturePath (DER, BER with indefinite lengths as other
// tools stream it, or either as PEM) signer by signer, as CheckSignedData does, reading it once in
// blocks whatever its size: the content inside passes through the digests on its way to the file
// at contentPath (written under a temporary name and put in place once whole; with no contentPath
// it is only digested). Detached signed data is checked over the file at detachedPath, read in
// blocks too. The report holds no content. progress counts the bytes read.
// Status: as CheckSignedData; 8002 "No File Err!" for a signature or detached content file that
// cannot be opened; missingInput for detached content given with signed data that holds its own;
// verifyFailed for a file that is not signed data, or whose certificates and signers take more
// than a few MiB; fileStreamFailed when a file fails or changes part-way or the content file
// cannot be written.
int CheckSignedDataFile(Operation& op, bool cryptoReady, const char* signaturePath, const char* contentPath,
                        const char* detachedPath, ProgressCounter& progress, SignedDataReport& report);

}  // namespace vexo
