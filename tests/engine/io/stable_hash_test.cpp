/*
 * Pins the hash to fixed outputs, then checks that its overloads, its chaining and the 32-bit seed
 * agree with one another.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/io/stable_hash.h"

namespace virla {
namespace {

// Published FNV-1a 64 and splitmix64 values: any change breaks every seeded layout.
TEST(StableHash, KnownValues) {
    struct Case {
        const char* text;
        std::uint64_t hash;
    };
    for (const Case& c : {Case{"", 0xcbf29ce484222325ULL}, Case{"a", 0xaf63dc4c8601ec8cULL},
                          Case{"foobar", 0x85944171f73967e8ULL}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stable_hash(std::string_view(c.text)), c.hash);
    }
    EXPECT_EQ(stable_hash(std::uint64_t{0}), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(stable_hash(0), stable_hash(std::uint64_t{0}));
    // The int overload must sign-extend: -1 hashes as 64 set bits, not as 0x00000000ffffffff.
    EXPECT_EQ(stable_hash(-1), stable_hash(~std::uint64_t{0}));
}

TEST(StableHash, ChainsAndFoldsConsistently) {
    // The second argument is the state to go on from, so "foo" followed by "bar" equals one pass
    // over "foobar".
    EXPECT_EQ(stable_hash("bar", stable_hash("foo")), stable_hash("foobar"));
    const std::string s = "ShoreMaples";
    EXPECT_EQ(stable_hash_bytes(s.data(), s.size()), stable_hash(s));
    const std::uint64_t h = stable_hash(s);
    // The xor brings the high half into the low 32 bits before the cast drops it.
    EXPECT_EQ(stable_seed(s), static_cast<std::uint32_t>(h ^ (h >> 32)));
    EXPECT_NE(stable_seed("ShoreMaples"), stable_seed("ShoreBirches"));
    static_assert(stable_hash(std::string_view("a")) == 0xaf63dc4c8601ec8cULL);  // usable at compile time
}

}  // namespace
}  // namespace virla
