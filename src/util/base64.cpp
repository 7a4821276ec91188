#include "util/base64.hpp"

#include "util/base64_encode_kernel.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace vexo {
namespace {

constexpr unsigned char kPad = 64;
constexpr unsigned char kInvalid = 127;
// The largest input whose text and terminator keep a 32-bit length.
constexpr std::size_t kLargestEncodable = (std::numeric_limits<std::int32_t>::max() - 1) / 4 * 3;

// Value of each character: 0..63, kPad for '=', kInvalid for everything else (bytes above 127,
// CR and LF included; line breaks are handled before a character is looked up).
constexpr std::array<unsigned char, 256> MakeDecodeMap() {
    std::array<unsigned char, 256> map{};
    for (auto& entry : map) entry = kInvalid;
    for (unsigned char v = 0; v < 64; ++v) map[static_cast<unsigned char>(kBase64Alphabet[v])] = v;
    map['='] = kPad;
    return map;
}
constexpr std::array<unsigned char, 256> kDecodeMap = MakeDecodeMap();

// Decoding four characters at a time: each table gives one character's 6 bits already at their
// place in the 3 bytes (first byte lowest), so a group is the OR of four lookups. Anything but an
// alphabet character sets kNotAlphabet, which sends the group to the exact character-wise path.
constexpr std::uint32_t kNotAlphabet = 0x01000000;
using GroupTable = std::array<std::uint32_t, 256>;

constexpr GroupTable MakeGroupTable(int position) {
    GroupTable table{};
    for (int c = 0; c < 256; ++c) {
        const std::uint32_t v = kDecodeMap[c];
        if (v >= 64) {
            table[c] = kNotAlphabet;
            continue;
        }
        switch (position) {
            case 0:
                table[c] = v << 2;
                break;
            case 1:
                table[c] = (v >> 4) | ((v & 15) << 12);
                break;
            case 2:
                table[c] = ((v >> 2) << 8) | ((v & 3) << 22);
                break;
            default:
                table[c] = v << 16;
                break;
        }
    }
    return table;
}
constexpr GroupTable kGroup0 = MakeGroupTable(0);
constexpr GroupTable kGroup1 = MakeGroupTable(1);
constexpr GroupTable kGroup2 = MakeGroupTable(2);
constexpr GroupTable kGroup3 = MakeGroupTable(3);

inline std::uint32_t DecodeGroup(const unsigned char* p) {
    return kGroup0[p[0]] | kGroup1[p[1]] | kGroup2[p[2]] | kGroup3[p[3]];
}

// Stores the eight bytes of value lowest first, as one word.
inline void StoreLowestFirst(unsigned char* out, std::uint64_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    std::memcpy(out, &value, sizeof value);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VEXO_BASE64_DECODE_AVX2 1

// Thirty-two characters (twenty-four bytes) a step with AVX2, where the processor has it: the
// characters are classed by their two nibbles, and any that is not of the alphabet stops the
// blocks, leaving it to the exact character-wise path. Writes 32 bytes for the 24 of each block.
// Returns the number of blocks decoded, at most blocks.
__attribute__((target("avx2"))) std::size_t DecodeBlocksAvx2(const unsigned char* in, std::size_t blocks,
                                                             unsigned char* out) {
    // For each low nibble, the high nibbles (as bits) at which it is not of the alphabet; and for
    // each high nibble its bit. A character is of the alphabet when the two have no bit in common.
    const __m256i lowClasses = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                                0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClasses = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                                 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                                 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // What to add to a character to get its value, by its high nibble ('/' apart).
    const __m256i shifts = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                            0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                          2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t b = 0;
    for (; b < blocks; ++b) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), slash);
        const __m256i lowNibbles = _mm256_and_si256(text, slash);
        const __m256i low = _mm256_shuffle_epi8(lowClasses, lowNibbles);
        const __m256i high = _mm256_shuffle_epi8(highClasses, highNibbles);
        if (!_mm256_testz_si256(low, high)) break;
        const __m256i isSlash = _mm256_cmpeq_epi8(text, slash);
        const __m256i values =
            _mm256_add_epi8(text, _mm256_shuffle_epi8(shifts, _mm256_add_epi8(isSlash, highNibbles)));
        // Pairs of 6-bit values into 12 bits, pairs of those into 24, then the three bytes of each.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, pack), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        in += 32;
        out += 24;
    }
    return b;
}

#endif

// Where the character-wise scan stands: significant characters so far (pads included), pads so
// far, and the group being gathered.
struct DecodeState {
    std::size_t count = 0;
    int pads = 0;
    int inGroup = 0;
    std::uint32_t accumulator = 0;
};

// Handles text[i] character-wise by the exact rules; advances i past it (and past the LF of a
// CR LF). out may be null for a scan that only validates and counts. False for an invalid text.
inline bool StepCharacter(const unsigned char* text, std::size_t n, std::size_t& i, DecodeState& st, unsigned char* out,
                          std::size_t& written) {
    const unsigned char c = text[i];
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
        i += 2;
        return true;
    }
    if (c == '\n') {
        ++i;
        return true;
    }
    const unsigned char v = kDecodeMap[c];
    if (v == kInvalid) return false;
    if (v == kPad) {
        if (++st.pads > 2) return false;
        st.accumulator <<= 6;
    } else {
        if (st.pads > 0) return false;
        st.accumulator = (st.accumulator << 6) | v;
    }
    ++st.count;
    ++i;
    if (++st.inGroup == 4) {
        // Pads come only at the end, so only the last complete group can hold them.
        const int groupBytes = 3 - st.pads;
        if (out) {
            if (groupBytes > 0) out[written++] = static_cast<unsigned char>(st.accumulator >> 16);
            if (groupBytes > 1) out[written++] = static_cast<unsigned char>(st.accumulator >> 8);
            if (groupBytes > 2) out[written++] = static_cast<unsigned char>(st.accumulator);
        }
        st.inGroup = 0;
        st.accumulator = 0;
    }
    return true;
}

// Validates the text and counts its significant characters without decoding it.
bool ScanText(const unsigned char* text, std::size_t n, std::size_t& count) {
    DecodeState st;
    std::size_t i = 0;
    std::size_t unused = 0;
    while (i < n) {
        if (st.inGroup == 0 && st.pads == 0) {
            // Whole runs of alphabet characters need only the one check.
            while (i + 16 <= n) {
                std::uint32_t flags = 0;
                for (int k = 0; k < 16; k += 4) flags |= DecodeGroup(text + i + k);
                if (flags & kNotAlphabet) break;
                i += 16;
                st.count += 16;
            }
            if (i >= n) break;
        }
        if (!StepCharacter(text, n, i, st, nullptr, unused)) return false;
    }
    count = st.count;
    return true;
}

// Decodes text[0..n) in one pass into out (capacity bytes, at least the bytes the text decodes to),
// going on from the state st; stops at the first character that makes the text invalid. Returns
// the position reached: n, or that of the character stopped at.
std::size_t DecodeRun(const unsigned char* text, std::size_t n, DecodeState& st, unsigned char* out,
                      std::size_t capacity, std::size_t& written) {
    std::size_t i = 0;
    std::size_t w = 0;
    while (i < n) {
        if (st.inGroup == 0 && st.pads == 0) {
            // Sixteen characters make twelve bytes, stored as two overlapping eight-byte words
            // while there is room for the second word's two spare bytes.
            const std::size_t start = i;
#ifdef VEXO_BASE64_DECODE_AVX2
            if (CpuHasAvx2() && i + 32 <= n && w + 32 <= capacity) {
                const std::size_t room = (capacity - w - 8) / 24;
                const std::size_t blocks = DecodeBlocksAvx2(text + i, std::min((n - i) / 32, room), out + w);
                i += blocks * 32;
                w += blocks * 24;
            }
#endif
            while (i + 16 <= n && w + 14 <= capacity) {
                const std::uint32_t a = DecodeGroup(text + i);
                const std::uint32_t b = DecodeGroup(text + i + 4);
                const std::uint32_t c = DecodeGroup(text + i + 8);
                const std::uint32_t d = DecodeGroup(text + i + 12);
                if ((a | b | c | d) & kNotAlphabet) break;
                StoreLowestFirst(out + w, a | (static_cast<std::uint64_t>(b) << 24));
                StoreLowestFirst(out + w + 6, c | (static_cast<std::uint64_t>(d) << 24));
                i += 16;
                w += 12;
            }
            st.count += i - start;
            while (i + 4 <= n) {
                const std::uint32_t a = DecodeGroup(text + i);
                if (a & kNotAlphabet) break;
                out[w] = static_cast<unsigned char>(a);
                out[w + 1] = static_cast<unsigned char>(a >> 8);
                out[w + 2] = static_cast<unsigned char>(a >> 16);
                i += 4;
                w += 3;
                st.count += 4;
            }
            if (i >= n) break;
        }
        if (!StepCharacter(text, n, i, st, out, w)) break;
    }
    written = w;
    return i;
}

// Decodes the whole text in one pass.
bool DecodeText(const unsigned char* text, std::size_t n, unsigned char* out, std::size_t capacity,
                std::size_t& written, std::size_t& count) {
    DecodeState st;
    const bool whole = DecodeRun(text, n, st, out, capacity, written) == n;
    count = st.count;
    return whole;
}

}  // namespace

void EncodeBase64Into(char* out, const unsigned char* in, std::size_t n) {
    const std::size_t groups = n / 3;
    const std::size_t written = EncodeBase64Groups(in, groups, out);
    EncodeBase64Tail(in + groups * 3, n - groups * 3, out + written);
}

bool DecodeBase64Into(unsigned char* out, std::size_t* written, const char* in, std::size_t n) {
    std::size_t count = 0;
    return DecodeText(reinterpret_cast<const unsigned char*>(in), n, out, Base64DecodedBound(n), *written, count);
}

int Base64Encode(char* out, std::int32_t* length, const unsigned char* in, std::int32_t inLength) {
    if (inLength <= 0) return 0;
    // 64-bit arithmetic: 8 * n overflows 32 bits from 2^28 input bytes on.
    const std::int64_t textLength = 4 * ((static_cast<std::int64_t>(inLength) + 2) / 3);
    if (textLength + 1 > std::numeric_limits<std::int32_t>::max()) return -1;
    if (*length < textLength + 1) {
        *length = static_cast<std::int32_t>(textLength + 1);
        return -1;
    }
    EncodeBase64Into(out, in, static_cast<std::size_t>(inLength));
    out[textLength] = '\0';
    *length = static_cast<std::int32_t>(textLength);
    return 0;
}

int Base64Decode(unsigned char* out, std::int32_t* length, const char* in, std::int32_t inLength) {
    if (inLength <= 0) return 0;
    const auto* text = reinterpret_cast<const unsigned char*>(in);
    const auto n = static_cast<std::size_t>(inLength);

    // Nothing may be written for an invalid text, so the text is checked before it is decoded.
    std::size_t count = 0;
    if (!ScanText(text, n, count)) return -1;
    if (count == 0) return 0;

    const std::int64_t needed = (6 * static_cast<std::int64_t>(count) + 7) >> 3;
    if (*length < needed) {
        *length = static_cast<std::int32_t>(needed);
        return -1;
    }
    std::size_t written = 0;
    DecodeText(text, n, out, static_cast<std::size_t>(needed), written, count);
    *length = static_cast<std::int32_t>(written);
    return 0;
}

bool EncodeBase64Text(const unsigned char* in, std::size_t inLength, std::string& text) {
    text.clear();
    if (inLength == 0) return true;
    // The text and its terminator must keep a 32-bit length, as for Base64Encode.
    if (inLength > kLargestEncodable) return false;
    text.resize(Base64TextLength(inLength));
    EncodeBase64Into(text.data(), in, inLength);
    return true;
}

struct Base64PieceDecoder::State : DecodeState {};

Base64PieceDecoder::Base64PieceDecoder() : state_(new State) {}
Base64PieceDecoder::~Base64PieceDecoder() = default;

Base64PieceDecoder::Result Base64PieceDecoder::Decode(const char* in, std::size_t n, unsigned char* out,
                                                      std::size_t* written) {
    *written = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(in);
    std::size_t i = 0;
    if (carriageReturn_ && n > 0) {
        // The CR that ended the last piece counts only with its LF.
        if (text[0] != '\n') return Result::invalid;
        carriageReturn_ = false;
        i = 1;
    }
    const std::size_t stop = i + DecodeRun(text + i, n - i, *state_, out, DecodedBound(n), *written);
    if (stop == n) return Result::goesOn;
    if (text[stop] == 0) return carriageReturn_ ? Result::invalid : Result::ended;
    if (text[stop] == '\r' && stop + 1 == n) {
        carriageReturn_ = true;
        return Result::goesOn;
    }
    return Result::invalid;
}

bool Base64PieceDecoder::Finish() const {
    return !carriageReturn_;
}

bool DecodeBase64Text(const char* in, std::size_t inLength, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (inLength > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    bytes.resize(Base64DecodedBound(inLength));
    std::size_t written = 0;
    if (!DecodeBase64Into(bytes.data(), &written, in, inLength)) {
        bytes.clear();
        return false;
    }
    bytes.resize(written);
    return true;
}

}  // namespace vexo
