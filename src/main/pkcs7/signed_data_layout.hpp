#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/der_header.hpp"

namespace vexo {

// The DER contents of the object identifiers signedData (1.2.840.113549.1.7.2) and data (.1).
inline constexpr unsigned char kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
inline constexpr unsigned char kDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

// One element of an encoding, by offsets into it.
struct DerElement {
    unsigned char tag = 0;  // its identifier octet, as the reading's rules see it
    std::size_t start = 0;  // the first octet of its header
    std::size_t contentStart = 0;
    std::size_t end = 0;  // just past its content

    std::size_t size() const { return end - start; }
    std::size_t contentLength() const { return end - contentStart; }
};

// Where the parts of PKCS#7 signed data lie in its encoding:
//   ContentInfo { contentType, [0] SignedData { version, digestAlgorithms,
//     ContentInfo { data, [0] OCTET STRING content (when inside) }, what follows... } }
// Of the elements after the inner content info only the first is looked at: the certificates,
// when it is a constructed [0]; the rest (CRLs, signer infos) is not read.
struct SignedDataLayout {
    DerElement contentInfo;
    DerElement contentType;  // any object identifier; signedDataType says whether it is signedData
    DerElement explicitSignedData;
    DerElement signedData;
    DerElement version;           // any element
    DerElement digestAlgorithms;  // any element
    DerElement innerContentInfo;
    DerElement innerContentType;  // always data
    bool signedDataType = false;
    bool hasContent = false;  // the two below are read only then
    DerElement explicitContent;
    DerElement content;
    bool hasCertificates = false;  // the one below is read only then
    DerElement certificates;       // the [0] IMPLICIT SET OF certificates, header included
};

// Reads the layout of the encoding in der[0..length) under the given header rules. False when it
// does not have that shape: the inner content info then holds only its type, data, or that type and
// one primitive OCTET STRING in an explicit [0]. Bytes after the outer content info are left
// unread for the caller to judge.
bool ReadSignedDataLayout(const unsigned char* der, std::size_t length, DerHeaderRules rules, SignedDataLayout& layout);

// Reads the layout up to the header of the content from the first bytes der[0..available) of an
// encoding, as ReadSignedDataLayout reads it from the whole, the encoding taken to be as long as its
// outer header says (whether it is, only its end shows). False when it has not that shape, holds
// no content, or its parts before the content do not lie within available. The certificates are
// not read.
bool ReadSignedDataHead(const unsigned char* der, std::size_t available, DerHeaderRules rules,
                        SignedDataLayout& layout);

// Appends the encoding of the same signed data up to the content of its inner content info, that
// inner content info having innerContentLength content octets instead, every enclosing length made
// anew in the shortest form (64-bit: the content of a file may be larger than an address space).
// What follows is the caller's: the inner content, then the bytes
// der[innerContentInfo.end..signedData.end), of which the caller may leave out leftOut bytes.
void AppendSignedDataHead(std::vector<unsigned char>& out, const unsigned char* der, const SignedDataLayout& layout,
                          std::uint64_t innerContentLength, std::size_t leftOut = 0);

}  // namespace vexo
