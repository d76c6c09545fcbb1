/*
 * Checks how values become text and how text becomes JSON. Numbers are written in plain decimals
 * for people to read, message templates are filled from a list of values, and reals are rounded to
 * 64-bit integers without leaving their range. The JSON cases cover the line given for an error,
 * the key order kept on reading and the sorted layout used on writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/util/format.h"
#include "core/util/json.h"

using namespace virla;

TEST(FloatText, WritesAtLeastOneDecimal) {
    struct Case { double v; const char* want; };
    // The text is the shortest that reads back as the same double, hence the 17 digits of 0.1 +
    // 0.2. Very small and very large values are spelled out without an exponent, and 1e300 * 1e10
    // overflows to infinity.
    for (auto c : {Case{1.0, "1.0"}, Case{0.05, "0.05"}, Case{40.0, "40.0"}, Case{-2.5, "-2.5"},
                   Case{1e300 * 1e10, "inf"}, Case{0.1 + 0.2, "0.30000000000000004"},
                   Case{0.0001, "0.0001"}, Case{5e-05, "0.00005"}, Case{1e20, "100000000000000000000.0"}}) {
        EXPECT_EQ(float_text(c.v), c.want) << c.v;
    }
}

// A negative count of decimals is treated as none, so 3.0 with -1 gives "3".
TEST(FixedText, RoundsToTheDecimalsAsked) {
    struct Case { double v; int decimals; const char* want; };
    for (auto c : {Case{1.0, 2, "1.00"}, Case{1.236, 2, "1.24"}, Case{-1.5, 1, "-1.5"}, Case{2.76, 1, "2.8"},
                   Case{1e300 * 1e10, 2, "inf"}, Case{3.0, -1, "3"}}) {
        EXPECT_EQ(fixed_text(c.v, c.decimals), c.want) << c.v << " " << c.decimals;
    }
}

TEST(ValueText, ListsOfNumbersReadAsFloats) {
    EXPECT_EQ(value_text(Json::parse("[5, 2]")), "[5.0, 2.0]");
    EXPECT_EQ(value_text(Json::parse("[30, 10.5]")), "[30.0, 10.5]");
}

TEST(ValueText, BadUtf8InsideAValueIsReplacedNotThrown) {
    Json v = Json::object();
    v["n"] = std::string("a\xff");
    std::string out;
    EXPECT_NO_THROW(out = value_text(v));
    EXPECT_EQ(out, "{\"n\":\"a\xEF\xBF\xBD\"}");
}

TEST(Strf, FillsPlacesInOrder) {
    EXPECT_EQ(strf("'%s' tiene que ser >= %d (vale %d)", {"level", 1, 0}), "'level' tiene que ser >= 1 (vale 0)");
    EXPECT_EQ(strf("100%% de %s", {2.0}), "100% de 2.0");
}

TEST(Rounding, HalvesAwayFromZero) {
    EXPECT_EQ(round_to_int(2.5), 3);
    EXPECT_EQ(round_to_int(-2.5), -3);
    EXPECT_EQ(round_to_int(2.49), 2);
    EXPECT_DOUBLE_EQ(round_half_away(0.5), 1.0);
}

TEST(Rounding, ValuesBeyondTheRangeAreHeldAtItsEnds) {
    EXPECT_EQ(round_to_int(1e300), INT64_MAX);
    EXPECT_EQ(round_to_int(-1e300), INT64_MIN);
    // This is 2^63, the first double above INT64_MAX. Casting it straight to int64_t would be
    // undefined, so the limit has to be tested before the cast.
    EXPECT_EQ(round_to_int(9223372036854775808.0), INT64_MAX);
    EXPECT_EQ(round_to_int(std::nan("")), 0);
}

TEST(ParseJson, ReportsOneBasedLineOfSyntaxError) {
    auto ok = parse_json("{\"a\": 1}");
    ASSERT_TRUE(ok.ok);
    auto bad = parse_json("[\n{\"a\": 1},\n{\"b\": 2},\n{\"c\": 3},\n{\"d\" 4}\n]");
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.line, 5);
    EXPECT_FALSE(bad.message.empty());
}

TEST(ParseJson, KeepsKeyOrder) {
    auto r = parse_json("{\"b\": 1, \"a\": 2, \"c\": 3}");
    ASSERT_TRUE(r.ok);
    std::string order;
    for (auto it = r.value.begin(); it != r.value.end(); ++it) order += it.key();
    EXPECT_EQ(order, "bac");
}

// Sorting applies at every level, so "y" comes before "z" inside "a" as well. There is no newline
// at the end.
TEST(DumpJsonSorted, SortsKeysAndIndentsWithTabs) {
    auto r = parse_json("{\"b\": 1, \"a\": {\"z\": true, \"y\": [1]}}");
    EXPECT_EQ(dump_json_sorted(r.value), "{\n\t\"a\": {\n\t\t\"y\": [\n\t\t\t1\n\t\t],\n\t\t\"z\": true\n\t},\n\t\"b\": 1\n}");
}
