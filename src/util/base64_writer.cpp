#include "util/base64_writer.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace vexo {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: a group of three bytes takes two look-ups.
struct PairTable {
    std::array<char, 2 * 4096> chars{};
    constexpr PairTable() {
        for (std::size_t v = 0; v < 4096; ++v) {
            chars[2 * v] = kAlphabet[v >> 6];
            chars[2 * v + 1] = kAlphabet[v & 63];
        }
    }
};
constexpr PairTable kPairs;

inline void EncodeGroup(const unsigned char* in, char* out) {
    const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, &kPairs.chars[2 * (group >> 12)], 2);
    std::memcpy(out + 2, &kPairs.chars[2 * (group & 0xFFF)], 2);
}

// Four groups a round keep the loop overhead small.
std::size_t EncodeGroups(const unsigned char* in, std::size_t groups, char* out) {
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

}  // namespace

void Base64Writer::write(const unsigned char* bytes, std::size_t count) {
    // Complete a group left open by the previous piece.
    while (heldCount_ > 0 && heldCount_ < 3 && count > 0) {
        if (heldCount_ == 2) {
            const unsigned char group[3] = {held_[0], held_[1], *bytes};
            EncodeGroup(group, out_);
            out_ += 4;
            heldCount_ = 0;
        } else {
            held_[heldCount_++] = *bytes;
        }
        ++bytes;
        --count;
    }
    if (count == 0) return;
    const std::size_t groups = count / 3;
    out_ += EncodeGroups(bytes, groups, out_);
    bytes += groups * 3;
    count -= groups * 3;
    for (std::size_t i = 0; i < count; ++i) held_[heldCount_++] = bytes[i];
}

char* Base64Writer::finish() {
    if (heldCount_ == 1) {
        out_[0] = kAlphabet[held_[0] >> 2];
        out_[1] = kAlphabet[(held_[0] & 3) << 4];
        out_[2] = '=';
        out_[3] = '=';
        out_ += 4;
    } else if (heldCount_ == 2) {
        out_[0] = kAlphabet[held_[0] >> 2];
        out_[1] = kAlphabet[((held_[0] & 3) << 4) | (held_[1] >> 4)];
        out_[2] = kAlphabet[(held_[1] & 15) << 2];
        out_[3] = '=';
        out_ += 4;
    }
    heldCount_ = 0;
    return out_;
}

}  // namespace vexo
