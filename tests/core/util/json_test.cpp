/*
 * Checks the JSON reader and writer against damaged or hostile text. Every parse failure must come
 * back as a result with a line and a printable message, never as an exception. Nesting is measured
 * twice, on the raw text before parsing and on a finished value, and the two measures must agree.
 * The UTF-8 helpers at the end supply the validity test, the repair and the escaping that the
 * other cases look for in messages and output.
 */
#include <gtest/gtest.h>

#include "core/util/json.h"

using namespace virla;

// A number too large for a double is an error here and does not become infinity. Text that ends
// too early, even empty text, still reports a line.
TEST(ParseJson, EveryKindOfErrorIsAMessageWithItsLine) {
    struct Case { std::string text; int line; };
    for (const auto& c : {Case{"{\"a\": 1e400}", 1}, Case{"[\n1,\n-1e999]", 3}, Case{"{\"a\" 1}", 1},
                          Case{"[\n\"\xff\"]", 2}, Case{"", 1}, Case{"[1,", 1}}) {
        JsonParseResult r = parse_json(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_FALSE(r.message.empty()) << c.text;
        EXPECT_TRUE(utf8_valid(r.message)) << r.message;
    }
}

TEST(ParseJson, BadBytesAreNeverEchoedRaw) {
    // \xc3 opens a two-byte character but \x28 is a plain parenthesis, so the sequence is broken.
    // The message must show the byte as the four characters \xC3.
    JsonParseResult r = parse_json("[\"ab\xc3\x28\"]");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.message.find('\xc3'), std::string::npos);
    EXPECT_NE(r.message.find("\\xC3"), std::string::npos) << r.message;
}

TEST(ParseJson, NestingLimitRefusesDeepTextWithTheReadersMessage) {
    const std::string ok = "{\"a\": [[1]]}";  // depth 3
    // The limit is inclusive: depth 3 passes with 3 and fails with 2.
    EXPECT_TRUE(parse_json(ok, {3}).ok);
    JsonParseResult r = parse_json(ok, {2});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "anidamiento de más de 2 niveles");
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parse_json("[\"[[[[\\\"[[[\"]", {1}).ok);
    // A million levels from a peer: refused at once, no deep recursion.
    const std::string deep = "\n" + std::string(1000000, '[') + std::string(1000000, ']');
    r = parse_json(deep, {NETWORK_JSON_DEPTH});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.message, "anidamiento de más de 64 niveles");
}

// An escaped quote does not end a string, so brackets after it are still text. Closers without an
// opener do not take the depth below zero: "]]]][" counts 1.
TEST(JsonNestingDepth, CountsBracketsOutsideStringsAndStopsPastTheLimit) {
    struct Case { std::string text; int depth; };
    const std::string ten = std::string(10, '[') + std::string(10, ']');
    for (const auto& c : {Case{"1", 0}, Case{"{}", 1}, Case{R"({"a":[1,{"b":[]}]})", 4},
                          Case{R"({"a":"[[[[{{{{"})", 1}, Case{R"(["\"[[[", []])", 2}, Case{ten, 10},
                          Case{"]]]][", 1}})
        EXPECT_EQ(json_nesting_depth(c.text, 64), c.depth) << c.text;
    size_t at = 0;
    // The answer is one past the limit, 5 + 1 = 6, and the offset counts from zero, so 5 is the
    // sixth bracket.
    EXPECT_EQ(json_nesting_depth(std::string(100000, '['), 5, &at), 6);  // stops once past the limit
    EXPECT_EQ(at, 5u);
}

TEST(JsonValueDepth, MatchesTheTextsNestingAndStopsPastTheLimit) {
    const std::string ten = std::string(10, '[') + std::string(10, ']');
    for (const char* text : {"1", "{}", R"({"a":[1,{"b":[]}]})", R"({"a":"[[[[{{{{"})", R"([[1], [[2]], 3])"})
        EXPECT_EQ(json_value_depth(parse_json(text).value, 64), json_nesting_depth(text, 64)) << text;
    EXPECT_EQ(json_value_depth(parse_json(ten).value, 64), 10);
    // A value far deeper than the limit is measured only to one level past it.
    const JsonParseResult deep = parse_json(std::string(100000, '[') + std::string(100000, ']'));
    ASSERT_TRUE(deep.ok);
    EXPECT_EQ(json_value_depth(deep.value, 5), 6);
    // With a high enough limit all 100000 levels are walked, so a version that recursed per level
    // would need that many stack frames.
    EXPECT_EQ(json_value_depth(deep.value, 100000), 100000);
}

TEST(ParseJson, GoodDocumentsKeepTheirValues) {
    JsonParseResult r = parse_json("{\"b\": 1.5, \"a\": [\"ñ\", true, null, 18446744073709551615]}");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.value.begin().key(), "b");
    EXPECT_EQ(r.value["a"][0], "ñ");
    // The largest 64-bit unsigned value has to stay an integer, because a double would round it up
    // to 2^64.
    EXPECT_EQ(r.value["a"][3].get<uint64_t>(), 18446744073709551615ull);
}

// Each bad byte gets its own replacement character, so \xff\xfe becomes two of them.
TEST(DumpJson, BadUtf8IsReplacedNotThrown) {
    Json v = Json::object();
    v["name"] = std::string("Mi\xff\xfe");
    v["a"] = 1;
    std::string out;
    EXPECT_NO_THROW(out = dump_json_sorted(v));
    EXPECT_EQ(out, "{\n\t\"a\": 1,\n\t\"name\": \"Mi\xEF\xBF\xBD\xEF\xBF\xBD\"\n}");
    EXPECT_NO_THROW(out = dump_json(v));
    EXPECT_TRUE(utf8_valid(out));
}

TEST(Utf8, ValidityRepairAndEscape) {
    EXPECT_TRUE(utf8_valid("Português ñ €"));
    // In order: a byte that is never valid, a lone lead byte, an overlong form, a surrogate, a
    // value above U+10FFFF and a sequence cut short.
    for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf5\x80\x80\x80", "a\xe2\x82"})
        EXPECT_FALSE(utf8_valid(bad)) << bad;
    EXPECT_EQ(utf8_repaired("a\xffñ"), "a\xEF\xBF\xBDñ");
    EXPECT_EQ(utf8_escaped("a\xffñ"), "a\\xFFñ");
}

// Lengths count code points and not bytes: "ñandú€" is 10 bytes but 6 points, and keeping 5 cuts
// before the euro sign without splitting a character. Asking for more than there is returns the
// whole text.
TEST(Utf8, CodePointsAndPrefixes) {
    struct Case {
        std::string text;
        size_t points;
        size_t keep;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {"", 0, 3, ""},
        {"abc", 3, 2, "ab"},
        {"ñandú€", 6, 5, "ñandú"},
        {"a\xffñ", 3, 2, "a\xff"},          // a bad byte counts as one
        {"\xe2\x82ñ", 3, 2, "\xe2\x82"},     // so does each byte of a cut-off sequence
        {"😀x", 2, 1, "😀"},
        {"abc", 3, 10, "abc"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(utf8_code_points(k.text), k.points) << k.text;
        EXPECT_EQ(utf8_prefix(k.text, k.keep), k.prefix) << k.text;
    }
}
