/*
 * Deciphers a triple-DES CBC buffer, split over threads when more than one is asked for.
 * DecipherCbcBlocks cuts it into adjoining ranges and runs DecipherRange on each with a cipher
 * context of its own; the ranges write separate parts of the output and share only a failure flag.
 */
#include "main/crypto/cbc_blocks.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "main/crypto/fetched_algorithms.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

constexpr std::size_t kPart = 64 * 1024;  // the least a thread is given: a multiple of the block

bool DecipherRange(const unsigned char* key, const unsigned char* iv, const unsigned char* in, std::size_t length,
                   unsigned char* out) {
    const Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    // Padding is off because a range may end mid-message; with it on, the cipher would hold back
    // the last block and written would fall short of n.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), DesEde3Cbc(), nullptr, key, iv, 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return false;
    // One call per range, in whole blocks; each call takes at most INT_MAX bytes.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    for (std::size_t at = 0; at < length; at += kMostAtOnce) {
        const int n = static_cast<int>(std::min(kMostAtOnce, length - at));
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), out + at, &written, in + at, n) != 1 || written != n) return false;
    }
    return true;
}

}  // namespace

unsigned CipherThreadsFor(std::size_t length) {
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = length / kPart;
    if (parts < 2) return 1;
    return static_cast<unsigned>(std::min<std::size_t>({cores, kMaxCipherThreads, parts}));
}

bool DecipherCbcBlocks(const unsigned char* key, const unsigned char* iv, const unsigned char* cipherText,
                       std::size_t length, unsigned char* out, unsigned threads) {
    const std::size_t blocks = length / 8;
    // No more threads than blocks, so no range is empty; zero of either still gives one.
    threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, blocks)));
    if (threads <= 1) return DecipherRange(key, iv, cipherText, length, out);

    std::atomic<bool> failed{false};
    const auto range = [&](unsigned i) {
        // Neighbours share a bound, so no block is lost: 10 blocks on 3 threads start at blocks 0,
        // 3 and 6.
        const std::size_t first = blocks * i / threads * 8, end = blocks * (i + 1) / threads * 8;
        const unsigned char* rangeIv = first == 0 ? iv : cipherText + first - 8;
        if (!DecipherRange(key, rangeIv, cipherText + first, end - first, out + first)) failed = true;
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(range, i);
    // The calling thread takes the first range itself; the joins must come before failed is read.
    range(0);
    for (std::thread& helper : helpers) helper.join();
    return !failed;
}

}  // namespace vexo
