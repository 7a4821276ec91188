#pragma once

#include <openssl/bio.h>

#include <cstddef>

#include "state/operation.hpp"
#include "state/signed_data_report.hpp"

namespace vexo {

// The content of detached signed data, as the caller holds it.
struct DetachedContent {
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
};

// Checks CMS / PKCS#7 signed data (DER) signer by signer: each signer's signature against the
// certificate inside that it names, RSA PKCS#1 v1.5 or RSA-PSS, over the content directly or over
// its signed attributes (whose message digest must match the content and whose content type, when
// present, the content's). A signer that cannot be checked gets its own verdict (no certificate,
// unsupported algorithm, content missing) rather than a bad signature. Trust in the signers is
// not judged here: the certificates inside are reported for the caller's chain building.
// content is the detached content, or null when the content is inside (or missing). report is
// set only on success. Status: ok (whatever the signers' verdicts), notReady, missingInput (no
// input, or content given for signed data that holds its own), verifyFailed (not signed data).
int CheckSignedData(Operation& op, bool cryptoReady, const unsigned char* der, std::size_t derLength,
                    const DetachedContent* content, SignedDataReport& report);

// The same for signed data whose content was read elsewhere, block by block (from a file): der is
// the signed data without its content, digested the chain of digest filters (one per algorithm
// the signed data lists) that the whole content passed through, or null when there is no content;
// contentInside says whether the content was inside the signed data (not detached). A signer whose
// digest algorithm has no filter in the chain gets a bad signature. Status as CheckSignedData;
// verifyFailed also when der holds a content.
int CheckSignedDataOverDigests(Operation& op, bool cryptoReady, const unsigned char* der, std::size_t derLength,
                               BIO* digested, bool contentInside, SignedDataReport& report);

// The same with the detached content read from the file at path (which may be empty): 8002
// "No File Err!" for a file that cannot be read.
int CheckSignedDataWithContentFile(Operation& op, bool cryptoReady, const unsigned char* der, std::size_t derLength,
                                   const char* path, SignedDataReport& report);

}  // namespace vexo
