#include "main/pkcs7/content_split.hpp"

#include <openssl/asn1.h>

#include <climits>
#include <cstring>

#include "util/der_header.hpp"

namespace vexo {
namespace {

// The DER contents of the object identifiers signedData (1.2.840.113549.1.7.2) and data (.1).
constexpr unsigned char kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr unsigned char kDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
// Identifier octets of the elements written anew.
constexpr unsigned char kSequenceTag = V_ASN1_CONSTRUCTED | V_ASN1_SEQUENCE;
constexpr unsigned char kExplicit0Tag = V_ASN1_CONTEXT_SPECIFIC | V_ASN1_CONSTRUCTED | 0;

struct Element {
    const unsigned char* start = nullptr;  // the first byte of its header
    const unsigned char* body = nullptr;
    const unsigned char* end = nullptr;
    int tag = 0;
    int tagClass = 0;
    bool constructed = false;
};

// Reads the element at p, which must lie inside [p, limit) and have a definite length.
bool Read(const unsigned char* p, const unsigned char* limit, Element& e) {
    if (p >= limit || limit - p > LONG_MAX) return false;
    const unsigned char* body = p;
    long length = 0;
    const int flags = ASN1_get_object(&body, &length, &e.tag, &e.tagClass, limit - p);
    // 0x80: a malformed or overlong header; the low bit: an indefinite length.
    if ((flags & 0x80) || (flags & 0x01) || length < 0 || length > limit - body) return false;
    e.start = p;
    e.body = body;
    e.end = body + length;
    e.constructed = (flags & V_ASN1_CONSTRUCTED) != 0;
    return true;
}

bool Is(const Element& e, int tagClass, int tag, bool constructed) {
    return e.tagClass == tagClass && e.tag == tag && e.constructed == constructed;
}

template <std::size_t N>
bool IsOid(const Element& e, const unsigned char (&oid)[N]) {
    return Is(e, V_ASN1_UNIVERSAL, V_ASN1_OBJECT, false) && static_cast<std::size_t>(e.end - e.body) == N &&
           std::memcmp(e.body, oid, N) == 0;
}

void Append(std::vector<unsigned char>& out, const unsigned char* from, const unsigned char* to) {
    out.insert(out.end(), from, to);
}

}  // namespace

bool SplitOutContent(const unsigned char* der, std::size_t length, ContentSplit& split) {
    if (length > INT_MAX) return false;
    // ContentInfo ::= SEQUENCE { contentType signedData, [0] EXPLICIT SignedData }
    Element outer, type, explicitContent, signedData;
    if (!Read(der, der + length, outer) || !Is(outer, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, true)) return false;
    if (!Read(outer.body, outer.end, type) || !IsOid(type, kSignedDataOid)) return false;
    if (!Read(type.end, outer.end, explicitContent) || !Is(explicitContent, V_ASN1_CONTEXT_SPECIFIC, 0, true) ||
        explicitContent.end != outer.end)
        return false;
    if (!Read(explicitContent.body, explicitContent.end, signedData) ||
        !Is(signedData, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, true) || signedData.end != explicitContent.end)
        return false;
    // SignedData ::= SEQUENCE { version, digestAlgorithms, contentInfo, ... }
    Element version, digests, inner, innerType, innerExplicit, content;
    if (!Read(signedData.body, signedData.end, version) || !Is(version, V_ASN1_UNIVERSAL, V_ASN1_INTEGER, false))
        return false;
    if (!Read(version.end, signedData.end, digests) || !Is(digests, V_ASN1_UNIVERSAL, V_ASN1_SET, true)) return false;
    if (!Read(digests.end, signedData.end, inner) || !Is(inner, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, true)) return false;
    // contentInfo ::= SEQUENCE { data, [0] EXPLICIT OCTET STRING }
    if (!Read(inner.body, inner.end, innerType) || !IsOid(innerType, kDataOid)) return false;
    if (!Read(innerType.end, inner.end, innerExplicit) || !Is(innerExplicit, V_ASN1_CONTEXT_SPECIFIC, 0, true) ||
        innerExplicit.end != inner.end)
        return false;
    if (!Read(innerExplicit.body, innerExplicit.end, content) ||
        !Is(content, V_ASN1_UNIVERSAL, V_ASN1_OCTET_STRING, false) || content.end != innerExplicit.end)
        return false;

    // The same structure without the [0] of the content, the enclosing lengths made anew.
    const std::size_t innerLength = static_cast<std::size_t>(innerType.end - innerType.start);
    const std::size_t signedDataLength = static_cast<std::size_t>(inner.start - signedData.body) +
                                         DerElementSize(innerLength) +
                                         static_cast<std::size_t>(signedData.end - inner.end);
    const std::size_t explicitLength = DerElementSize(signedDataLength);
    const std::size_t outerLength = static_cast<std::size_t>(type.end - type.start) + DerElementSize(explicitLength);

    std::vector<unsigned char>& out = split.withoutContent;
    out.clear();
    out.reserve(DerElementSize(outerLength));
    AppendDerHeader(out, kSequenceTag, outerLength);
    Append(out, type.start, type.end);
    AppendDerHeader(out, kExplicit0Tag, explicitLength);
    AppendDerHeader(out, kSequenceTag, signedDataLength);
    Append(out, signedData.body, inner.start);
    AppendDerHeader(out, kSequenceTag, innerLength);
    Append(out, innerType.start, innerType.end);
    Append(out, inner.end, signedData.end);
    split.content = content.body;
    split.contentLength = static_cast<std::size_t>(content.end - content.body);
    return true;
}

}  // namespace vexo
