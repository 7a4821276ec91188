#pragma once

#include <cstddef>

#include "util/fixed_text.hpp"

namespace vexo {

// The subject directory attribute texts: three (type, value) pairs, six texts of 255 bytes each,
// laid out one after the other as type 1, value 1, type 2, value 2, type 3, value 3. Callers read
// the block by these fixed offsets, so the sizes are part of its form.
struct SdaFields {
    static constexpr std::size_t kTextCapacity = 255;
    static constexpr std::size_t kTextCount = 6;
    FixedText<kTextCapacity> texts[kTextCount];

    FixedText<kTextCapacity>& type(int pair) { return texts[2 * (pair - 1)]; }
    FixedText<kTextCapacity>& value(int pair) { return texts[2 * (pair - 1) + 1]; }
};
static_assert(sizeof(SdaFields) == 1530, "the attribute block is six 255-byte texts");

// Room for a certificate text: the base64 of the largest certificate encoding the library reads
// (4096 bytes), and its terminator.
inline constexpr std::size_t kCertTextCapacity = 5465;

// The kept texts of one certificate: the selected one and the verified signer each have one.
struct CertTexts {
    FixedText<kCertTextCapacity> certB64;
    FixedText<1024> serial;
    FixedText<1024> subject;
    FixedText<1024> issuer;
    FixedText<1024> notBefore;
    FixedText<1024> notAfter;
};

}  // namespace vexo
