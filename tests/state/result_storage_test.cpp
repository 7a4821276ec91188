#include "state/result_storage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexo {
namespace {

constexpr std::size_t kLarge = 1 << 20;

TEST(ResultStorage, TheLargestHandedTextServesTheNextResult) {
    ResultStorage storage;
    HandedText large(kLarge, 'a');
    const char* const largeBytes = large.data();
    storage.KeepAsSpare(large, TextKind::ordinary);
    EXPECT_TRUE(large.empty());

    // A smaller text handed over later does not displace it.
    HandedText small(100, 'b');
    storage.KeepAsSpare(small, TextKind::ordinary);
    EXPECT_TRUE(small.empty());

    HandedText next = storage.TakeSpare();
    EXPECT_TRUE(next.empty());
    EXPECT_GE(next.capacity(), kLarge);
    EXPECT_EQ(largeBytes, next.data());

    // Taken once: the spare is gone until a text is kept again.
    EXPECT_LT(storage.TakeSpare().capacity(), kLarge);
}

TEST(ResultStorage, ReplaceKeepsTheOldTextsStorage) {
    ResultStorage storage;
    HandedText field(kLarge, 'a');
    const char* const oldBytes = field.data();
    storage.Replace(field, HandedText("new result"), TextKind::ordinary);
    EXPECT_EQ("new result", field);
    const HandedText spare = storage.TakeSpare();
    EXPECT_TRUE(spare.empty());
    EXPECT_EQ(oldBytes, spare.data());
}

TEST(ResultStorage, APlaintextIsWipedBeforeItsStorageServesAgain) {
    // Handed over, or replaced by a new result: the bytes the next result finds in the spare are
    // no longer the plaintext; an ordinary text is left as it is.
    const auto handedOver = [](ResultStorage& storage, HandedText& text, TextKind kind) {
        storage.KeepAsSpare(text, kind);
    };
    const auto replaced = [](ResultStorage& storage, HandedText& text, TextKind kind) {
        storage.Replace(text, HandedText("new result"), kind);
        EXPECT_EQ("new result", text);
    };
    for (const auto& release : {std::function<void(ResultStorage&, HandedText&, TextKind)>(handedOver),
                                std::function<void(ResultStorage&, HandedText&, TextKind)>(replaced)}) {
        for (const TextKind kind : {TextKind::plaintext, TextKind::ordinary}) {
            ResultStorage storage;
            HandedText text(kLarge, 'p');
            const char* const bytes = text.data();
            release(storage, text, kind);
            const HandedText next = storage.TakeSpare();
            ASSERT_EQ(bytes, next.data());
            const std::string left(bytes, kLarge);
            EXPECT_EQ(kind == TextKind::plaintext, left.find('p') == std::string::npos) << static_cast<int>(kind);
        }
    }
}

}  // namespace
}  // namespace vexo
