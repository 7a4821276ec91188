#pragma once

#include <cstddef>
#include <vector>

namespace vexo {

// Signed data whose content lies inside it as one definite-length OCTET STRING of the data type,
// split into the encoding of the same signed data with the content left out (as detached signed
// data is encoded) and the place of the content in the original encoding. Parsing the short
// form leaves the content where it is; the crypto library's parser would copy it.
struct ContentSplit {
    std::vector<unsigned char> withoutContent;
    const unsigned char* content = nullptr;
    std::size_t contentLength = 0;
};

// False when the encoding is not of that form (indefinite lengths, a content in pieces, another
// content type, anything unexpected): such signed data is parsed whole instead.
bool SplitOutContent(const unsigned char* der, std::size_t length, ContentSplit& split);

// Signed data without content inside (as a content split leaves it) whose certificates are one
// definite-length [0] of definite-length SEQUENCEs, split into the encoding of the same signed
// data without them and the place of each certificate in the original, in their order. The
// certificates can then be parsed apart (or found among those parsed before).
struct CertificateSplit {
    std::vector<unsigned char> withoutCertificates;
    struct Place {
        std::size_t start = 0;
        std::size_t length = 0;
    };
    std::vector<Place> certificates;
};

// False when the encoding is not of that form or holds no certificates.
bool SplitOutCertificates(const unsigned char* der, std::size_t length, CertificateSplit& split);

}  // namespace vexo
