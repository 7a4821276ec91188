/*
 * Takes apart the DER of enveloped data that has no content yet and writes its headers again with
 * lengths that count the content to come. The elements are walked from the outside in, each read
 * within the bounds of its parent. Only when the whole shape fits are the new lengths worked out,
 * from the inside out, and the prefix put together. Identifiers, version, recipients and algorithm
 * are copied byte for byte.
 */
#include "main/pkcs7/enveloped_data_frame.hpp"

#include "util/der_header.hpp"
#include "util/der_length.hpp"
#include "util/der_tags.hpp"

namespace vexo {
namespace {

using der::kExplicit0;
using der::kImplicit0;
using der::kInteger;
using der::kObjectId;
using der::kSequence;
using der::kSet;

// Offsets into the DER: end is one past the last content byte, so it is also where the next
// sibling starts.
struct Element {
    std::size_t start = 0, contentStart = 0, end = 0;
    std::size_t contentLength() const { return end - contentStart; }
};

// The element at pos with the given tag, its content inside der[0..end).
bool Read(const unsigned char* der, std::size_t end, std::size_t pos, unsigned char tag, Element& element) {
    DerHeader header;
    // The length is compared with the room left, not added to pos first, so a huge length cannot
    // overflow the sum.
    if (!ReadDerHeader(der, end, pos, header) || header.tag != tag || header.length > end - pos - header.size)
        return false;
    element.start = pos;
    element.contentStart = pos + header.size;
    element.end = element.contentStart + header.length;
    return true;
}

}  // namespace

bool FrameEnvelopedData(const unsigned char* der, std::size_t derLength, std::uint64_t encryptedLength,
                        std::vector<unsigned char>& prefix) {
    Element contentInfo, type, explicit0, enveloped, version, recipients, encrypted, contentType, algorithm;
    // Comparing an end with the parent's end refuses trailing bytes; as algorithm must close
    // encrypted, an encoding that already carries content fails too.
    if (!Read(der, derLength, 0, kSequence, contentInfo) || contentInfo.end != derLength ||
        !Read(der, contentInfo.end, contentInfo.contentStart, kObjectId, type) ||
        !Read(der, contentInfo.end, type.end, kExplicit0, explicit0) || explicit0.end != contentInfo.end ||
        !Read(der, explicit0.end, explicit0.contentStart, kSequence, enveloped) || enveloped.end != explicit0.end ||
        !Read(der, enveloped.end, enveloped.contentStart, kInteger, version) ||
        !Read(der, enveloped.end, version.end, kSet, recipients) ||
        !Read(der, enveloped.end, recipients.end, kSequence, encrypted) || encrypted.end != enveloped.end ||
        !Read(der, encrypted.end, encrypted.contentStart, kObjectId, contentType) ||
        !Read(der, encrypted.end, contentType.end, kSequence, algorithm) || algorithm.end != encrypted.end)
        return false;

    // Each enclosing length grows by the encrypted content's element, headers made anew; 64-bit, as
    // the content of a file may be larger than an address space.
    const std::uint64_t encryptedContent = encrypted.contentLength() + DerElementSize64(encryptedLength);
    // For 1000 encrypted bytes the innermost element takes 1004 (tag, three length bytes,
    // content); beside 33 bytes of type and algorithm that makes encryptedContent 1037, counted
    // here as an element of 1041.
    const std::uint64_t envelopedContent = recipients.end - enveloped.contentStart + DerElementSize64(encryptedContent);
    const std::uint64_t explicitContent = DerElementSize64(envelopedContent);
    const std::uint64_t contentInfoContent = type.end - type.start + DerElementSize64(explicitContent);

    // Cleared only once the shape is accepted, so a false return leaves the caller's prefix as it
    // was.
    prefix.clear();
    prefix.reserve(derLength + 32);
    AppendDerHeader64(prefix, kSequence, contentInfoContent);
    prefix.insert(prefix.end(), der + type.start, der + type.end);
    AppendDerHeader64(prefix, kExplicit0, explicitContent);
    AppendDerHeader64(prefix, kSequence, envelopedContent);
    prefix.insert(prefix.end(), der + enveloped.contentStart, der + recipients.end);
    AppendDerHeader64(prefix, kSequence, encryptedContent);
    prefix.insert(prefix.end(), der + encrypted.contentStart, der + encrypted.end);
    // Only the header: exactly encryptedLength bytes must follow, because the enclosing lengths
    // already count them.
    AppendDerHeader64(prefix, kImplicit0, encryptedLength);
    return true;
}

}  // namespace vexo
