#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo {

// The DER of PKCS#7 enveloped data up to its encrypted content, made from the encoding of the same
// enveloped data without it:
//   ContentInfo { envelopedData, [0] EnvelopedData { version, recipientInfos,
//     EncryptedContentInfo { contentType, algorithm, [0] IMPLICIT encryptedContent } } }
// The encrypted content (encryptedLength bytes) follows the prefix and ends the encoding, so it is
// written where it is made, never held whole. False when der[0..derLength) has not that shape
// with the encrypted content left out.
bool FrameEnvelopedData(const unsigned char* der, std::size_t derLength, std::uint64_t encryptedLength,
                        std::vector<unsigned char>& prefix);

}  // namespace vexo
