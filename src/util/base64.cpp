#include "util/base64.hpp"

#include <array>
#include <limits>

namespace vexo {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPad = 64;
constexpr unsigned char kInvalid = 127;

constexpr std::array<unsigned char, 128> MakeDecodeMap() {
    std::array<unsigned char, 128> map{};
    for (auto& entry : map) entry = kInvalid;
    for (unsigned char v = 0; v < 64; ++v) map[static_cast<unsigned char>(kAlphabet[v])] = v;
    map['='] = kPad;
    return map;
}
constexpr std::array<unsigned char, 128> kDecodeMap = MakeDecodeMap();

}  // namespace

int Base64Encode(char* out, std::int32_t* length, const unsigned char* in, std::int32_t inLength) {
    if (inLength <= 0) return 0;
    // 64-bit arithmetic: 8 * n overflows 32 bits from 2^28 input bytes on.
    const std::int64_t textLength = 4 * ((static_cast<std::int64_t>(inLength) + 2) / 3);
    if (textLength + 1 > std::numeric_limits<std::int32_t>::max()) return -1;
    if (*length < textLength + 1) {
        *length = static_cast<std::int32_t>(textLength + 1);
        return -1;
    }

    char* p = out;
    std::int32_t i = 0;
    for (; i + 2 < inLength; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *p++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *p++ = kAlphabet[b2 & 63];
    }
    const std::int32_t left = inLength - i;
    if (left == 1) {
        const unsigned b0 = in[i];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[(b0 & 3) << 4];
        *p++ = '=';
        *p++ = '=';
    } else if (left == 2) {
        const unsigned b0 = in[i], b1 = in[i + 1];
        *p++ = kAlphabet[b0 >> 2];
        *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *p++ = kAlphabet[(b1 & 15) << 2];
        *p++ = '=';
    }
    *p = '\0';
    *length = static_cast<std::int32_t>(textLength);
    return 0;
}

int Base64Decode(unsigned char* out, std::int32_t* length, const char* in, std::int32_t inLength) {
    if (inLength <= 0) return 0;
    const auto* text = reinterpret_cast<const unsigned char*>(in);

    // First pass: validate and count significant characters (pads included).
    std::int64_t count = 0;
    int pads = 0;
    for (std::int32_t i = 0; i < inLength; ++i) {
        const unsigned char c = text[i];
        if (c == '\r' && i + 1 < inLength && text[i + 1] == '\n') continue;
        if (c == '\n') continue;
        if (c > 127) return -1;
        const unsigned char v = kDecodeMap[c];
        if (v == kInvalid) return -1;
        if (v == kPad) {
            if (++pads > 2) return -1;
        } else if (pads > 0) {
            return -1;
        }
        ++count;
    }
    if (count == 0) return 0;

    const std::int64_t needed = (6 * count + 7) >> 3;
    if (*length < needed) {
        *length = static_cast<std::int32_t>(needed);
        return -1;
    }

    // Second pass: decode complete groups of four.
    std::uint32_t accumulator = 0;
    int inGroup = 0;
    int groupBytes = 3;
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < inLength; ++i) {
        const unsigned char c = text[i];
        if (c == '\r' || c == '\n') continue;
        const unsigned char v = kDecodeMap[c];
        if (v == kPad) {
            --groupBytes;
            accumulator <<= 6;
        } else {
            accumulator = (accumulator << 6) | v;
        }
        if (++inGroup == 4) {
            if (groupBytes > 0) out[written++] = static_cast<unsigned char>(accumulator >> 16);
            if (groupBytes > 1) out[written++] = static_cast<unsigned char>(accumulator >> 8);
            if (groupBytes > 2) out[written++] = static_cast<unsigned char>(accumulator);
            inGroup = 0;
            accumulator = 0;
        }
    }
    *length = written;
    return 0;
}

bool EncodeBase64Text(const unsigned char* in, std::size_t inLength, std::string& text) {
    text.clear();
    if (inLength == 0) return true;
    if (inLength > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    const auto n = static_cast<std::int32_t>(inLength);
    std::int32_t needed = 0;
    if (Base64Encode(nullptr, &needed, in, n) != -1 || needed <= 0) return false;
    text.resize(static_cast<std::size_t>(needed));
    std::int32_t capacity = needed;
    if (Base64Encode(text.data(), &capacity, in, n) != 0) return false;
    text.resize(static_cast<std::size_t>(capacity));
    return true;
}

bool DecodeBase64Text(const char* in, std::size_t inLength, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (inLength > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    const auto n = static_cast<std::int32_t>(inLength);
    // Size query: a valid text that holds data always reports a needed size above 0.
    std::int32_t needed = 0;
    if (Base64Decode(nullptr, &needed, in, n) == 0) return true;
    if (needed <= 0) return false;
    bytes.resize(static_cast<std::size_t>(needed));
    std::int32_t length = needed;
    if (Base64Decode(bytes.data(), &length, in, n) != 0) return false;
    bytes.resize(static_cast<std::size_t>(length));
    return true;
}

}  // namespace vexo
