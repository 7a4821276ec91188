/*
 * Turns the nested DER of an attribute list into numbered pairs of texts. ReadSdaFields enters
 * SEQUENCE and SET elements by passing only their headers, so it needs no recursion, and passes
 * other elements whole; OidToText spells out the identifiers. The current pair number and a flag
 * raised by a SET carry the state: text read while the flag is up is a value and completes the
 * pair, other text is its type.
 */
#include "main/cert/sda_fields.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/der_header.hpp"
#include "util/der_tags.hpp"

namespace vexo {
namespace {

using der::kObjectId;
using der::kPrintableString;
using der::kSequence;
using der::kSet;
using der::kUtf8String;
constexpr int kPairs = 3;

}  // namespace

void ReadSdaFields(const unsigned char* bytes, std::size_t length, SdaFields& fields) {
    if (!bytes) return;
    std::size_t p = 0;
    int pair = 1;
    bool pendingValue = false;
    // Each step moves p on by at least the two header bytes, so the walk ends.
    while (p < length && pair <= kPairs) {
        DerHeader header;
        if (!ReadDerHeader(bytes, length, p, header)) return;
        const unsigned char tag = header.tag;
        const std::size_t contentStart = p + header.size;

        // The flag is left alone, so a value wrapped in a SEQUENCE inside the SET still counts as
        // the value.
        if (tag == kSequence) {
            p = contentStart;
            continue;
        }
        if (tag == kSet) {
            pendingValue = true;
            p = contentStart;
            continue;
        }
        // A primitive element must lie inside the value; one that runs past its end ends the walk.
        if (header.length > length - contentStart) return;
        const unsigned char* content = bytes + contentStart;
        p = contentStart + header.length;

        if (tag != kObjectId && tag != kUtf8String && tag != kPrintableString) {
            pendingValue = false;
            continue;
        }
        std::string text;
        if (tag == kObjectId) {
            text = OidToText(content, header.length);
        } else {
            // Text ends at the first zero byte: hex 41 42 00 43 gives AB.
            const void* zero = std::memchr(content, 0, header.length);
            const std::size_t n =
                zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - content) : header.length;
            text.assign(reinterpret_cast<const char*>(content), n);
        }
        if (pendingValue) {
            fields.value(pair).assign(text);
            ++pair;
        } else {
            fields.type(pair).assign(text);
        }
        pendingValue = false;
    }
}

std::string OidToText(const unsigned char* content, std::size_t count) {
    std::string text;
    if (!content) return text;
    // 64 bits hold every component a certificate is likely to carry; a longer one wraps.
    std::uint64_t component = 0;
    bool first = true;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char x = content[i];
        // Seven bits per byte, the high bit marking that more follow: hex 86 48 gives 6 * 128 + 72
        // = 840.
        component = (component << 7) + (x & 0x7F);
        if (x & 0x80) continue;
        if (first) {
            // The first component packs two numbers as 40 * a + b: 42 gives 1.2, 85 gives 2.5.
            // With a = 2, b may exceed 39, so larger quotients also mean 2.
            const std::uint64_t q = component / 40;
            if (q == 0) {
                text += '0';
            } else if (q == 1) {
                text += '1';
                component -= 40;
            } else {
                text += '2';
                component -= 80;
            }
            first = false;
        }
        text += '.';
        text += std::to_string(component);
        component = 0;
    }
    return text;
}

}  // namespace vexo
