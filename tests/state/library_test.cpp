/*
 * Checks that a new Library starts with the hardware token type, no card, status 0, empty texts,
 * crypto not ready and null sdaFields.
 */
#include "state/library.hpp"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(Library, StartsEmpty) {
    const Library lib;
    EXPECT_EQ(TokenType::hardware, lib.token.settings.tokenType);
    EXPECT_EQ(CardType::none, lib.token.card.cardType);
    EXPECT_EQ(0, lib.report.status);
    EXPECT_TRUE(lib.report.message.empty());
    EXPECT_TRUE(lib.token.settings.driverList.empty());
    EXPECT_FALSE(lib.cryptoReady);
    EXPECT_EQ(nullptr, lib.results.sdaFields);
}

}  // namespace
}  // namespace vexo
