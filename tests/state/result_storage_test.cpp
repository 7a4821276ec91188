#include "state/result_storage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexo {
namespace {

constexpr std::size_t kLarge = 1 << 20;

TEST(ResultStorage, TheLargestHandedTextServesTheNextResult) {
    ResultStorage storage;
    std::string large(kLarge, 'a');
    const char* const largeBytes = large.data();
    storage.KeepAsSpare(large);
    EXPECT_TRUE(large.empty());

    // A smaller text handed over later does not displace it.
    std::string small(100, 'b');
    storage.KeepAsSpare(small);
    EXPECT_TRUE(small.empty());

    std::string next = storage.TakeSpare();
    EXPECT_TRUE(next.empty());
    EXPECT_GE(next.capacity(), kLarge);
    EXPECT_EQ(largeBytes, next.data());

    // Taken once: the spare is gone until a text is kept again.
    EXPECT_LT(storage.TakeSpare().capacity(), kLarge);
}

TEST(ResultStorage, ReplaceKeepsTheOldTextsStorage) {
    ResultStorage storage;
    HandedText field(std::string(kLarge, 'a'));
    const char* const oldBytes = field.text.data();
    storage.Replace(field, HandedText(std::string("new result")));
    EXPECT_EQ("new result", field.text);
    const std::string spare = storage.TakeSpare();
    EXPECT_TRUE(spare.empty());
    EXPECT_EQ(oldBytes, spare.data());
}

// One large call leaves nothing large resident: beyond the cap, the spare and the working buffer
// are let go of once the call is done; within it they stay for the next call.
TEST(ResultStorage, NothingBeyondTheCapStaysAfterACall) {
    for (const std::size_t size : {kLarge, ResultStorage::kRetainedCap, ResultStorage::kRetainedCap + 1}) {
        ResultStorage storage;
        storage.workBuffer().Reserve(size);
        std::string spare(size, 'a');
        storage.KeepAsSpare(spare);
        storage.LetGoBeyondCap();
        const bool kept = size <= ResultStorage::kRetainedCap;
        EXPECT_EQ(kept ? size : 0, storage.workBuffer().capacity()) << size;
        EXPECT_EQ(kept, storage.TakeSpare().capacity() >= size) << size;
    }
}

TEST(ResultStorage, APlaintextIsWipedBeforeItsStorageServesAgain) {
    // Handed over, or replaced by a new result: the bytes the next result finds in the spare are
    // no longer the text, since any native text may be a plaintext.
    const auto handedOver = [](ResultStorage& storage, HandedText& field) { storage.KeepAsSpare(field.text); };
    const auto replaced = [](ResultStorage& storage, HandedText& field) {
        storage.Replace(field, HandedText(std::string("new result")));
        EXPECT_EQ("new result", field.text);
    };
    for (const auto& release : {std::function<void(ResultStorage&, HandedText&)>(handedOver),
                                std::function<void(ResultStorage&, HandedText&)>(replaced)}) {
        ResultStorage storage;
        HandedText field(std::string(kLarge, 'p'));
        const char* const bytes = field.text.data();
        release(storage, field);
        const std::string next = storage.TakeSpare();
        ASSERT_EQ(bytes, next.data());
        const std::string left(bytes, kLarge);
        EXPECT_EQ(std::string::npos, left.find('p'));
    }
}

}  // namespace
}  // namespace vexo
