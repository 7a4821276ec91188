/*
 * Turns bytes into base64 characters in buffers the caller provides. EncodeBase64Groups takes
 * whole groups of three bytes: given enough of them and a processor with AVX2, EncodeBlocksAvx2
 * does the bulk, and EncodeGroupsPlain finishes the rest through a table of character pairs.
 * EncodeBase64Tail pads the one or two bytes that fill no group, so it belongs after the last
 * groups of a text. Nothing is kept between calls but the constant table and the result of the
 * processor check.
 */
#include "util/base64_encode_kernel.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace vexo {
namespace {

// The two characters of every 12-bit value: a group of three bytes takes two look-ups.
struct PairTable {
    std::array<char, 2 * 4096> chars{};
    constexpr PairTable() {
        for (std::size_t v = 0; v < 4096; ++v) {
            chars[2 * v] = kBase64Alphabet[v >> 6];
            chars[2 * v + 1] = kBase64Alphabet[v & 63];
        }
    }
};
constexpr PairTable kPairs;

// Bytes 4D 61 6E make the group 0x4D616E: its upper half 0x4D6 looks up "TW", its lower half 0x16E
// "Fu".
inline void EncodeGroup(const unsigned char* in, char* out) {
    const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, &kPairs.chars[2 * (group >> 12)], 2);
    std::memcpy(out + 2, &kPairs.chars[2 * (group & 0xFFF)], 2);
}

std::size_t EncodeGroupsPlain(const unsigned char* in, std::size_t groups, char* out) {
    // Four groups a round keep the loop overhead small.
    std::size_t g = 0;
    for (; g + 4 <= groups; g += 4) {
        EncodeGroup(in, out);
        EncodeGroup(in + 3, out + 4);
        EncodeGroup(in + 6, out + 8);
        EncodeGroup(in + 9, out + 12);
        in += 12;
        out += 16;
    }
    for (; g < groups; ++g) {
        EncodeGroup(in, out);
        in += 3;
        out += 4;
    }
    return groups * 4;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VEXO_BASE64_AVX2 1

// Eight groups (24 bytes into 32 characters) per step with AVX2, where the processor has it: each
// 128-bit lane takes 12 bytes, spreads every 3 bytes over four 6-bit values, and maps them to the
// alphabet by ranges. Needs 4 readable bytes beyond the 24 it encodes.
__attribute__((target("avx2"))) std::size_t EncodeBlocksAvx2(const unsigned char* in, std::size_t blocks, char* out) {
    // Each group becomes bytes 1, 0, 2, 1 of a 32-bit lane, so that either 16-bit half, read
    // little-endian, holds two whole 6-bit values.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i ranges = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                            65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
        __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        v = _mm256_shuffle_epi8(v, spread);
        // The multiplications act as a different shift for each 16-bit half: the high products
        // move the first and third values down by 10 and 6 bits, the low products move the second
        // and fourth up by 4 and 8, which leaves one value in each byte.
        const __m256i upper =
            _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
        const __m256i lower =
            _mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(upper, lower);
        // The index picks the offset to add: 0 for A-Z, 1 for a-z, 2 to 11 for the digits, 12 for
        // '+', 13 for '/'. Value 62 gives 11, plus 1 for being above 25, hence -19 and character
        // 43, '+'.
        __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
        const __m256i text = _mm256_add_epi8(values, _mm256_shuffle_epi8(ranges, index));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), text);
        in += 24;
        out += 32;
    }
    return blocks * 32;
}

#endif

}  // namespace

bool CpuHasAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

std::size_t EncodeBase64Groups(const unsigned char* in, std::size_t groups, char* out) {
    std::size_t written = 0;
#ifdef VEXO_BASE64_AVX2
    // Blocks only while 28 bytes or more are left to read.
    if (groups >= 10 && CpuHasAvx2()) {
        // Holding back two groups keeps the 4 extra bytes of the last block inside the input: 10
        // groups give one block, which reads 28 of the 30 bytes.
        const std::size_t blocks = (groups - 2) / 8;
        written = EncodeBlocksAvx2(in, blocks, out);
        in += blocks * 24;
        groups -= blocks * 8;
    }
#endif
    return written + EncodeGroupsPlain(in, groups, out + written);
}

void EncodeBase64Tail(const unsigned char* in, std::size_t left, char* out) {
    // The unused low bits of the last character are zero: the single byte 4D gives "TQ==".
    if (left == 1) {
        out[0] = kBase64Alphabet[in[0] >> 2];
        out[1] = kBase64Alphabet[(in[0] & 3) << 4];
        out[2] = '=';
        out[3] = '=';
    } else if (left == 2) {
        out[0] = kBase64Alphabet[in[0] >> 2];
        out[1] = kBase64Alphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
        out[2] = kBase64Alphabet[(in[1] & 15) << 2];
        out[3] = '=';
    }
}

}  // namespace vexo
