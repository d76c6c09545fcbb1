// The small text helpers behind addresses, session codes and typed e-mails.
#include <gtest/gtest.h>

#include "core/util/text.h"

using namespace virla;

TEST(TextHelpers, TrimLowerAndEncode) {
    EXPECT_EQ(text::trimmed("  \tana@virla.test \r\n"), "ana@virla.test");
    EXPECT_EQ(text::trimmed(" \n "), "");
    EXPECT_EQ(text::lowered("Ana@VIRLA.test ÑU"), "ana@virla.test Ñu");
    EXPECT_EQ(text::percent_encoded("a b&c=d/é~._-"), "a%20b%26c%3Dd%2F%C3%A9~._-");
}
