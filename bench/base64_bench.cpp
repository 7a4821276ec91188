// Base64 encoding and decoding of the library's codec against OpenSSL's block functions, on the
// same random data, interleaved; prints one tab-separated line per size and direction:
//   codec <encode|decode> <MiB> <ours ms> <openssl ms>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "util/base64.hpp"

namespace {

double Millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <typename Run>
double Once(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return Millis(std::chrono::steady_clock::now() - start);
}

// Taking the vector by value lets the sort leave the caller's timings in order. Seven timings give
// v[3]; an even count gives the upper of the two middle ones.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    // The fixed seed gives the same bytes on every run, so runs can be compared.
    std::mt19937_64 rng(42);
    for (const std::size_t mib : {1, 16, 128}) {
        const std::size_t n = mib << 20;
        std::vector<unsigned char> data(n);
        for (auto& b : data) b = static_cast<unsigned char>(rng());
        std::string text(vexo::Base64TextLength(n) + 1, '\0');
        std::vector<unsigned char> back(vexo::Base64DecodedBound(text.size()) + 4);
        // The extra byte in the text size is needed here: EVP_EncodeBlock ends its output with a
        // zero byte.
        std::vector<unsigned char> peerText(text.size());
        std::vector<unsigned char> peerBack(back.size());

        const auto encodeOurs = [&] { vexo::EncodeBase64Into(text.data(), data.data(), n); };
        const auto encodePeer = [&] { EVP_EncodeBlock(peerText.data(), data.data(), static_cast<int>(n)); };
        // Leaves out that extra byte, so neither decoder is given the zero as text.
        const std::size_t textLength = vexo::Base64TextLength(n);
        std::size_t written = 0;
        const auto decodeOurs = [&] {
            if (!vexo::DecodeBase64Into(back.data(), &written, text.data(), textLength)) std::abort();
        };
        const auto decodePeer = [&] {
            // Only the sign is tested, because EVP_DecodeBlock counts padding as data: 1048576
            // bytes become 1398104 characters, for which it returns 1048578.
            if (EVP_DecodeBlock(peerBack.data(), peerText.data(), static_cast<int>(textLength)) < 0) std::abort();
        };
        // Warm-up, which also faults every buffer in.
        encodeOurs(), encodePeer(), decodeOurs(), decodePeer();
        // The range is that of data, since back is longer than the n decoded bytes.
        if (written != n || !std::equal(data.begin(), data.end(), back.begin())) std::abort();

        std::vector<double> eo, ep, dous, dp;
        // Alternating the codecs within a round spreads any drift in machine speed over both
        // sides.
        for (int r = 0; r < rounds; ++r) {
            eo.push_back(Once(encodeOurs));
            ep.push_back(Once(encodePeer));
            dous.push_back(Once(decodeOurs));
            dp.push_back(Once(decodePeer));
        }
        std::printf("codec\tencode\t%zu\t%.3f\t%.3f\n", mib, Median(eo), Median(ep));
        std::printf("codec\tdecode\t%zu\t%.3f\t%.3f\n", mib, Median(dous), Median(dp));
    }
    return 0;
}
