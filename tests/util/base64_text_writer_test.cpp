/*
 * Feeds the same random bytes to Base64TextWriter in pieces of varying length and expects the
 * exact text that EncodeBase64Text makes of them in one call.
 */
#include "util/base64_text_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/base64.hpp"

namespace vexo {
namespace {

TEST(Base64TextWriter, PiecesOfAnyLengthMakeTheTextOfTheWhole) {
    std::mt19937 rng(5);
    for (std::size_t total : {0, 1, 2, 3, 4, 5, 100, 4097, 65536 + 1}) {
        std::vector<unsigned char> bytes(total);
        for (auto& b : bytes) b = static_cast<unsigned char>(rng());
        std::string whole;
        ASSERT_TRUE(EncodeBase64Text(bytes.data(), bytes.size(), whole));
        for (const std::size_t largestPiece : {1, 2, 3, 7, 4096}) {
            std::string text = "left over";
            // The old content of text must be gone by the end, and the second argument, the true
            // total only when largestPiece is 7, must not change the result.
            Base64TextWriter writer(text, largestPiece == 7 ? total : 0);
            for (std::size_t at = 0; at < total;) {
                const std::size_t piece = std::min(total - at, std::size_t{1} + rng() % largestPiece);
                writer.Write(bytes.data() + at, piece);
                at += piece;
            }
            writer.Write(bytes.data(), 0);
            writer.Finish();
            EXPECT_EQ(whole, text) << total << " in pieces of up to " << largestPiece;
        }
    }
}

}  // namespace
}  // namespace vexo
