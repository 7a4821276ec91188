#include "main/pkcs7/signed_data_frame.hpp"

#include "main/pkcs7/signed_data_layout.hpp"
#include "util/der_length.hpp"

namespace vexo {
namespace {

constexpr unsigned char kExplicit0 = 0xA0;
constexpr unsigned char kOctetString = 0x04;

}  // namespace

bool FrameSignedData(const unsigned char* der, std::size_t derLength, std::uint64_t contentLength,
                     SignedDataFrame& frame) {
    // The encoder's own output: headers read strictly, nothing after it, and an inner content info that
    // holds only its type.
    SignedDataLayout layout;
    if (!ReadSignedDataLayout(der, derLength, DerHeaderRules::strict, layout) || layout.contentInfo.end != derLength ||
        layout.hasContent)
        return false;

    // The inner content info with the [0] of the content added after its type.
    const DerElement& inner = layout.innerContentInfo;
    const std::uint64_t octets = DerElementSize64(contentLength);
    std::vector<unsigned char> prefix;
    // Everything before the inner content info's end, and the headers made anew.
    prefix.reserve(inner.end + 64);
    AppendSignedDataHead(prefix, der, layout, inner.contentLength() + DerElementSize64(octets));
    prefix.insert(prefix.end(), der + inner.contentStart, der + inner.end);
    AppendDerHeader64(prefix, kExplicit0, octets);
    AppendDerHeader64(prefix, kOctetString, contentLength);

    frame.prefix = std::move(prefix);
    frame.suffix.assign(der + inner.end, der + layout.signedData.end);
    return true;
}

}  // namespace vexo
