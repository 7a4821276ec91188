#include "util/base64_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/base64.hpp"

namespace vexo {
namespace {

// Text written in pieces equals the text of the whole, wherever the pieces split the groups.
TEST(Base64Writer, PiecesGiveTheTextOfTheWhole) {
    std::vector<unsigned char> bytes(200);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 97 + 13);
    for (std::size_t total : {0, 1, 2, 3, 4, 5, 47, 48, 49, 200}) {
        std::string whole;
        EncodeBase64Text(bytes.data(), total, whole);
        for (std::size_t first = 0; first <= total && first < 8; ++first) {
            for (std::size_t second = 0; first + second <= total && second < 5; ++second) {
                std::string text(Base64Writer::TextLength(total), '?');
                Base64Writer writer(text.data());
                writer.write(bytes.data(), first);
                writer.write(bytes.data() + first, second);
                writer.write(bytes.data() + first + second, total - first - second);
                EXPECT_EQ(text.data() + text.size(), writer.finish());
                EXPECT_EQ(whole, text) << total << " split at " << first << "+" << second;
            }
        }
    }
}

}  // namespace
}  // namespace vexo
