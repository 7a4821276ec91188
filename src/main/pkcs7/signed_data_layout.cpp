#include "main/pkcs7/signed_data_layout.hpp"

#include <cstdint>
#include <cstring>

#include "util/der_length.hpp"
#include "util/der_tags.hpp"

namespace vexo {
namespace {

using der::kExplicit0;
using der::kObjectId;
using der::kOctetString;
using der::kSequence;

// An encoding of which the bytes der[0..readable) are at hand, read under the given rules.
struct Reading {
    const unsigned char* der;
    std::size_t readable;
    DerHeaderRules rules;
};

// Reads the element at pos, whose header must be at hand and whose content must lie inside
// der[0..end).
bool ReadElement(const Reading& r, std::size_t end, std::size_t pos, DerElement& element) {
    DerHeader header;
    if (!ReadDerHeader(r.der, end < r.readable ? end : r.readable, pos, header, r.rules) ||
        header.length > end - pos - header.size)
        return false;
    element.tag = header.tag;
    element.start = pos;
    element.contentStart = pos + header.size;
    element.end = element.contentStart + header.length;
    return true;
}

// Reads the element at pos inside der[0..end) with the given tag.
bool ReadTagged(const Reading& r, std::size_t end, std::size_t pos, unsigned char tag, DerElement& element) {
    return ReadElement(r, end, pos, element) && element.tag == tag;
}

// Reads the element that fills the content of the element around at exactly, with the given tag.
bool ReadFilling(const Reading& r, const DerElement& around, unsigned char tag, DerElement& element) {
    return ReadTagged(r, around.end, around.contentStart, tag, element) && element.end == around.end;
}

// Whether the element, wholly at hand, is the object identifier oid.
template <std::size_t N>
bool IsOid(const Reading& r, const DerElement& element, const unsigned char (&oid)[N]) {
    return element.end <= r.readable && element.contentLength() == N &&
           std::memcmp(r.der + element.contentStart, oid, N) == 0;
}

void AppendBytes(std::vector<unsigned char>& out, const unsigned char* der, std::size_t from, std::size_t to) {
    out.insert(out.end(), der + from, der + to);
}

// Reads the layout of an encoding of length bytes of which der[0..r.readable) are at hand; the
// certificates only when wanted (they follow the content).
bool ReadLayout(const Reading& r, std::size_t length, bool readCertificates, SignedDataLayout& layout) {
    SignedDataLayout l;
    if (!ReadTagged(r, length, 0, kSequence, l.contentInfo)) return false;
    const std::size_t outerEnd = l.contentInfo.end;
    if (!ReadTagged(r, outerEnd, l.contentInfo.contentStart, kObjectId, l.contentType)) return false;
    if (!ReadTagged(r, outerEnd, l.contentType.end, kExplicit0, l.explicitSignedData) ||
        l.explicitSignedData.end != outerEnd)
        return false;
    if (!ReadFilling(r, l.explicitSignedData, kSequence, l.signedData)) return false;
    const std::size_t signedEnd = l.signedData.end;
    if (!ReadElement(r, signedEnd, l.signedData.contentStart, l.version) ||
        !ReadElement(r, signedEnd, l.version.end, l.digestAlgorithms) ||
        !ReadTagged(r, signedEnd, l.digestAlgorithms.end, kSequence, l.innerContentInfo))
        return false;
    const std::size_t innerEnd = l.innerContentInfo.end;
    if (!ReadTagged(r, innerEnd, l.innerContentInfo.contentStart, kObjectId, l.innerContentType) ||
        !IsOid(r, l.innerContentType, kDataOid))
        return false;
    l.hasContent = l.innerContentType.end != innerEnd;
    if (l.hasContent) {
        if (!ReadTagged(r, innerEnd, l.innerContentType.end, kExplicit0, l.explicitContent) ||
            l.explicitContent.end != innerEnd || !ReadFilling(r, l.explicitContent, kOctetString, l.content))
            return false;
    }
    // Certificates that do not lie wholly inside are the parser's to refuse; they are none here.
    DerElement next;
    l.hasCertificates = readCertificates && ReadElement(r, signedEnd, innerEnd, next) && next.tag == kExplicit0;
    if (l.hasCertificates) l.certificates = next;
    l.signedDataType = IsOid(r, l.contentType, kSignedDataOid);
    layout = l;
    return true;
}

}  // namespace

bool ReadSignedDataLayout(const unsigned char* der, std::size_t length, DerHeaderRules rules,
                          SignedDataLayout& layout) {
    return ReadLayout(Reading{der, length, rules}, length, true, layout);
}

bool ReadSignedDataHead(const unsigned char* der, std::size_t available, DerHeaderRules rules,
                        SignedDataLayout& layout) {
    DerHeader outer;
    if (!ReadDerHeader(der, available, 0, outer, rules) || outer.length > SIZE_MAX - outer.size) return false;
    const Reading r{der, available, rules};
    if (!ReadLayout(r, outer.size + outer.length, false, layout) || !layout.hasContent) return false;
    return layout.content.contentStart <= available;
}

void AppendSignedDataHead(std::vector<unsigned char>& out, const unsigned char* der, const SignedDataLayout& layout,
                          std::uint64_t innerContentLength, std::size_t leftOut) {
    const DerElement& inner = layout.innerContentInfo;
    const DerElement& signedData = layout.signedData;
    // Lengths from the inner content info outwards.
    const std::uint64_t signedDataLength = (inner.start - signedData.contentStart) +
                                           DerElementSize64(innerContentLength) + (signedData.end - inner.end) -
                                           leftOut;
    const std::uint64_t explicitLength = DerElementSize64(signedDataLength);
    const std::uint64_t outerLength = layout.contentType.size() + DerElementSize64(explicitLength);

    AppendDerHeader64(out, kSequence, outerLength);
    AppendBytes(out, der, layout.contentType.start, layout.contentType.end);
    AppendDerHeader64(out, kExplicit0, explicitLength);
    AppendDerHeader64(out, kSequence, signedDataLength);
    AppendBytes(out, der, signedData.contentStart, inner.start);
    AppendDerHeader64(out, kSequence, innerContentLength);
}

}  // namespace vexo
