#include "main/pkcs7/content_split.hpp"

#include <climits>

#include "main/pkcs7/signed_data_layout.hpp"
#include "util/der_header.hpp"

namespace vexo {
namespace {

constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;

}  // namespace

bool SplitOutContent(const unsigned char* der, std::size_t length, ContentSplit& split) {
    if (length > INT_MAX) return false;
    // Headers are read as the crypto library reads them, which then parses what is left.
    SignedDataLayout layout;
    if (!ReadSignedDataLayout(der, length, DerHeaderRules::cryptoLibrary, layout)) return false;
    if (!layout.signedDataType || layout.version.tag != kInteger || layout.digestAlgorithms.tag != kSet ||
        !layout.hasContent)
        return false;

    // The same structure without the [0] of the content, the enclosing lengths made anew.
    const DerElement& type = layout.innerContentType;
    std::vector<unsigned char>& out = split.withoutContent;
    out.clear();
    // Shorter than the original, whose headers were no shorter and which held the content.
    out.reserve(length - layout.explicitContent.size());
    AppendSignedDataHead(out, der, layout, type.size());
    out.insert(out.end(), der + type.start, der + type.end);
    out.insert(out.end(), der + layout.innerContentInfo.end, der + layout.signedData.end);
    split.content = der + layout.content.contentStart;
    split.contentLength = layout.content.contentLength();
    return true;
}

bool SplitOutCertificates(const unsigned char* der, std::size_t length, CertificateSplit& split) {
    if (length > INT_MAX) return false;
    SignedDataLayout layout;
    if (!ReadSignedDataLayout(der, length, DerHeaderRules::cryptoLibrary, layout)) return false;
    if (!layout.signedDataType || layout.hasContent || !layout.hasCertificates) return false;

    // Each certificate as the crypto library would read it inside the set: one element after the
    // other, filling it exactly.
    const DerElement& certificates = layout.certificates;
    split.certificates.clear();
    for (std::size_t pos = certificates.contentStart; pos < certificates.end;) {
        DerHeader header;
        if (!ReadDerHeader(der, certificates.end, pos, header, DerHeaderRules::cryptoLibrary) ||
            header.tag != kSequence || header.length > certificates.end - pos - header.size)
            return false;
        const std::size_t size = header.size + header.length;
        split.certificates.push_back({pos, size});
        pos += size;
    }
    if (split.certificates.empty()) return false;

    const DerElement& inner = layout.innerContentInfo;
    std::vector<unsigned char>& out = split.withoutCertificates;
    out.clear();
    out.reserve(length - certificates.size());
    AppendSignedDataHead(out, der, layout, inner.contentLength(), certificates.size());
    out.insert(out.end(), der + inner.contentStart, der + inner.end);
    out.insert(out.end(), der + certificates.end, der + layout.signedData.end);
    return true;
}

}  // namespace vexo
