#include "util/base64_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/base64.hpp"

namespace vexo {
namespace {

// Text written in pieces equals the text of the whole, wherever the pieces split the groups.
TEST(Base64Writer, PiecesGiveTheTextOfTheWhole) {
    std::vector<unsigned char> bytes(40000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 97 + 13);
    // 12288 bytes fill the writer's buffer exactly; 40000 need several.
    for (std::size_t total : {0, 1, 2, 3, 4, 5, 47, 48, 49, 200, 12287, 12288, 12289, 40000}) {
        std::string whole;
        EncodeBase64Text(bytes.data(), total, whole);
        for (std::size_t first = 0; first <= total && first < 8; ++first) {
            for (std::size_t second = 0; first + second <= total && second < 5; ++second) {
                std::string text;
                StringSink sink(text);
                sink.Open(Base64Writer::TextLength(total));
                Base64Writer writer(sink);
                writer.write(bytes.data(), first);
                writer.write(bytes.data() + first, second);
                writer.write(bytes.data() + first + second, total - first - second);
                writer.finish();
                EXPECT_EQ(Base64Writer::TextLength(total), text.size());
                EXPECT_EQ(whole, text) << total << " split at " << first << "+" << second;
            }
        }
    }
}

}  // namespace
}  // namespace vexo
