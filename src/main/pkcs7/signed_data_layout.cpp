#include "main/pkcs7/signed_data_layout.hpp"

#include <cstring>

#include "util/der_tags.hpp"

namespace vexo {
namespace {

using der::kExplicit0;
using der::kObjectId;
using der::kOctetString;
using der::kSequence;

// Reads the element at pos, whose content must lie inside der[0..end).
bool ReadElement(const unsigned char* der, std::size_t end, std::size_t pos, DerHeaderRules rules,
                 DerElement& element) {
    DerHeader header;
    if (!ReadDerHeader(der, end, pos, header, rules) || header.length > end - pos - header.size) return false;
    element.tag = header.tag;
    element.start = pos;
    element.contentStart = pos + header.size;
    element.end = element.contentStart + header.length;
    return true;
}

// Reads the element at pos inside der[0..end) with the given tag.
bool ReadTagged(const unsigned char* der, std::size_t end, std::size_t pos, DerHeaderRules rules, unsigned char tag,
                DerElement& element) {
    return ReadElement(der, end, pos, rules, element) && element.tag == tag;
}

// Reads the element that fills the content of the element around at exactly, with the given tag.
bool ReadFilling(const unsigned char* der, const DerElement& around, DerHeaderRules rules, unsigned char tag,
                 DerElement& element) {
    return ReadTagged(der, around.end, around.contentStart, rules, tag, element) && element.end == around.end;
}

template <std::size_t N>
bool IsOid(const unsigned char* der, const DerElement& element, const unsigned char (&oid)[N]) {
    return element.contentLength() == N && std::memcmp(der + element.contentStart, oid, N) == 0;
}

void AppendBytes(std::vector<unsigned char>& out, const unsigned char* der, std::size_t from, std::size_t to) {
    out.insert(out.end(), der + from, der + to);
}

}  // namespace

bool ReadSignedDataLayout(const unsigned char* der, std::size_t length, DerHeaderRules rules,
                          SignedDataLayout& layout) {
    SignedDataLayout l;
    if (!ReadTagged(der, length, 0, rules, kSequence, l.contentInfo)) return false;
    const std::size_t outerEnd = l.contentInfo.end;
    if (!ReadTagged(der, outerEnd, l.contentInfo.contentStart, rules, kObjectId, l.contentType)) return false;
    if (!ReadTagged(der, outerEnd, l.contentType.end, rules, kExplicit0, l.explicitSignedData) ||
        l.explicitSignedData.end != outerEnd)
        return false;
    if (!ReadFilling(der, l.explicitSignedData, rules, kSequence, l.signedData)) return false;
    const std::size_t signedEnd = l.signedData.end;
    if (!ReadElement(der, signedEnd, l.signedData.contentStart, rules, l.version) ||
        !ReadElement(der, signedEnd, l.version.end, rules, l.digestAlgorithms) ||
        !ReadTagged(der, signedEnd, l.digestAlgorithms.end, rules, kSequence, l.innerContentInfo))
        return false;
    const std::size_t innerEnd = l.innerContentInfo.end;
    if (!ReadTagged(der, innerEnd, l.innerContentInfo.contentStart, rules, kObjectId, l.innerContentType) ||
        !IsOid(der, l.innerContentType, kDataOid))
        return false;
    l.hasContent = l.innerContentType.end != innerEnd;
    if (l.hasContent) {
        if (!ReadTagged(der, innerEnd, l.innerContentType.end, rules, kExplicit0, l.explicitContent) ||
            l.explicitContent.end != innerEnd || !ReadFilling(der, l.explicitContent, rules, kOctetString, l.content))
            return false;
    }
    // Certificates that do not lie wholly inside are the parser's to refuse; they are none here.
    DerElement next;
    l.hasCertificates = ReadElement(der, signedEnd, innerEnd, rules, next) && next.tag == kExplicit0;
    if (l.hasCertificates) l.certificates = next;
    l.signedDataType = IsOid(der, l.contentType, kSignedDataOid);
    layout = l;
    return true;
}

void AppendSignedDataHead(std::vector<unsigned char>& out, const unsigned char* der, const SignedDataLayout& layout,
                          std::size_t innerContentLength, std::size_t leftOut) {
    const DerElement& inner = layout.innerContentInfo;
    const DerElement& signedData = layout.signedData;
    // Lengths from the inner content info outwards.
    const std::size_t signedDataLength = (inner.start - signedData.contentStart) + DerElementSize(innerContentLength) +
                                         (signedData.end - inner.end) - leftOut;
    const std::size_t explicitLength = DerElementSize(signedDataLength);
    const std::size_t outerLength = layout.contentType.size() + DerElementSize(explicitLength);

    AppendDerHeader(out, kSequence, outerLength);
    AppendBytes(out, der, layout.contentType.start, layout.contentType.end);
    AppendDerHeader(out, kExplicit0, explicitLength);
    AppendDerHeader(out, kSequence, signedDataLength);
    AppendBytes(out, der, signedData.contentStart, inner.start);
    AppendDerHeader(out, kSequence, innerContentLength);
}

}  // namespace vexo
