#include "main/pkcs7/signed_data_frame.hpp"

#include <cstring>

#include "util/der_header.hpp"

namespace vexo {
namespace {

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kExplicit0 = 0xA0;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kObjectId = 0x06;
// Content octets of the object identifier of data, 1.2.840.113549.1.7.1.
constexpr unsigned char kDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

// One DER element inside bytes[0..end): tag, where its content starts and its length.
struct Element {
    unsigned char tag = 0;
    std::size_t contentStart = 0;
    std::size_t contentLength = 0;
    std::size_t end() const { return contentStart + contentLength; }
};

// Reads the element at pos, whose content must lie inside bytes[0..end).
bool ReadElement(const unsigned char* bytes, std::size_t end, std::size_t pos, Element& element) {
    DerHeader header;
    if (!ReadDerHeader(bytes, end, pos, header) || header.length > end - pos - header.size) return false;
    element.tag = header.tag;
    element.contentStart = pos + header.size;
    element.contentLength = header.length;
    return true;
}

void AppendBytes(std::vector<unsigned char>& out, const unsigned char* bytes, std::size_t from, std::size_t to) {
    out.insert(out.end(), bytes + from, bytes + to);
}

}  // namespace

bool FrameSignedData(const unsigned char* der, std::size_t derLength, std::size_t contentLength,
                     SignedDataFrame& frame) {
    // ContentInfo { type signedData, [0] SignedData { version, digestAlgorithms,
    //   ContentInfo { type data }, certificates..., signerInfos } }
    Element outer, outerType, explicitSigned, signedData, version, digestAlgorithms, inner, innerType;
    if (!ReadElement(der, derLength, 0, outer) || outer.tag != kSequence || outer.end() != derLength) return false;
    if (!ReadElement(der, outer.end(), outer.contentStart, outerType) || outerType.tag != kObjectId) return false;
    if (!ReadElement(der, outer.end(), outerType.end(), explicitSigned) || explicitSigned.tag != kExplicit0 ||
        explicitSigned.end() != outer.end())
        return false;
    if (!ReadElement(der, explicitSigned.end(), explicitSigned.contentStart, signedData) ||
        signedData.tag != kSequence || signedData.end() != explicitSigned.end())
        return false;
    if (!ReadElement(der, signedData.end(), signedData.contentStart, version) ||
        !ReadElement(der, signedData.end(), version.end(), digestAlgorithms) ||
        !ReadElement(der, signedData.end(), digestAlgorithms.end(), inner) || inner.tag != kSequence)
        return false;
    // The inner content info holds only its type, data.
    if (!ReadElement(der, inner.end(), inner.contentStart, innerType) || innerType.tag != kObjectId ||
        innerType.end() != inner.end() || innerType.contentLength != sizeof kDataOid ||
        std::memcmp(der + innerType.contentStart, kDataOid, sizeof kDataOid) != 0)
        return false;

    // Lengths of the attached form, from the content outwards.
    const std::size_t octets = DerElementSize(contentLength);
    const std::size_t explicitContent = DerElementSize(octets);
    const std::size_t innerContent = inner.contentLength + explicitContent;
    const std::size_t signedContent =
        signedData.contentLength - DerElementSize(inner.contentLength) + DerElementSize(innerContent);
    const std::size_t explicitSignedContent = DerElementSize(signedContent);
    const std::size_t outerContent = (outerType.end() - outer.contentStart) + DerElementSize(explicitSignedContent);

    std::vector<unsigned char> prefix;
    prefix.reserve(64 + (inner.contentStart - signedData.contentStart) + outerType.end());
    AppendDerHeader(prefix, kSequence, outerContent);
    AppendBytes(prefix, der, outer.contentStart, outerType.end());
    AppendDerHeader(prefix, kExplicit0, explicitSignedContent);
    AppendDerHeader(prefix, kSequence, signedContent);
    AppendBytes(prefix, der, signedData.contentStart, digestAlgorithms.end());
    AppendDerHeader(prefix, kSequence, innerContent);
    AppendBytes(prefix, der, inner.contentStart, inner.end());
    AppendDerHeader(prefix, kExplicit0, octets);
    AppendDerHeader(prefix, kOctetString, contentLength);

    frame.prefix = std::move(prefix);
    frame.suffix.assign(der + inner.end(), der + signedData.end());
    return true;
}

}  // namespace vexo
