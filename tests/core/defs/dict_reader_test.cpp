/*
 * Pins what a DictReader returns and which messages it records for good, wrong-typed,
 * out-of-range, null and missing values in a JSON object. The reader tests parse a small text,
 * read from it, and compare the returned value and the exact Spanish messages, in order. A bad
 * value does not stop the reading: the reader records a message, hands back a usable value, and
 * later reads go on adding to the same list, which child readers share. The last test runs the
 * from_dict readers of several record types on tiny objects and checks how their messages name the
 * entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/defs/item_def.h"
#include "core/defs/loot_table_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/quest_def.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/vendor_def.h"

using namespace virla;

namespace {

// Member order matters: members are initialised in declaration order, so data and errors exist
// before the reader is built on them. Tests look at errors after reading through r, which works
// because the reader writes into this very list.
struct Fixture {
    Json data;
    ErrorList errors;
    DictReader r;
    explicit Fixture(const char* json) : data(Json::parse(json)), r(data, "item 'x'", errors) {}
};

}  // namespace

// Two kinds of failure return different things. A value that is missing or not a 64-bit integer
// gives back the minimum: 40.5 with minimum 1 returns 1. An integer below the minimum is reported
// but returned as it stands: 0 with minimum 1 returns 0.
TEST(DictReader, IntegerReads) {
    struct Case { const char* json; int64_t min; int64_t want; const char* msg; };
    // A null msg means that the read must leave the error list empty.
    const Case cases[] = {
        {R"({"k": 40.0})", 1, 40, nullptr},
        {R"({"k": 40})", 1, 40, nullptr},
        {R"({"k": 40.5})", 1, 1, "item 'x': 'k' tiene que ser un número entero"},
        {R"({"k": 0})", 1, 0, "item 'x': 'k' tiene que ser >= 1 (vale 0)"},
        {R"({"k": true})", 0, 0, "item 'x': 'k' tiene que ser un número entero"},
        {R"({"k": "3"})", 0, 0, "item 'x': 'k' tiene que ser un número entero"},
        {R"({"k": null})", 2, 2, "item 'x': 'k' no puede ser null"},
        {R"({})", 2, 2, "item 'x': falta el campo 'k'"},
        // Whole numbers beyond 64 bits are wrong values, never converted.
        {R"({"k": 1e30})", 0, 0, "item 'x': 'k' tiene que ser un número entero"},
        {R"({"k": 18446744073709551615})", 0, 0, "item 'x': 'k' tiene que ser un número entero"},
        {R"({"k": 9223372036854775807})", 0, 9223372036854775807LL, nullptr},
    };
    for (const auto& c : cases) {
        Fixture f(c.json);
        EXPECT_EQ(f.r.integer("k", c.min), c.want) << c.json;
        // The size is asserted first because errors[0] on an empty list would be undefined
        // behaviour; it also proves that one bad value gives one message.
        if (c.msg) {
            ASSERT_EQ(f.errors.size(), 1u) << c.json;
            EXPECT_EQ(f.errors[0], c.msg);
        } else {
            EXPECT_TRUE(f.errors.empty()) << c.json;
        }
    }
}

// 2147483648 is one more than an int32_t can hold, so it counts as a non-integer and the minimum 1
// comes back. -3 fits the type, so it is reported as below 0 yet still returned.
TEST(DictReader, Int32RefusesValuesBeyondItsField) {
    Fixture f(R"({"a": 2147483647, "b": 2147483648, "c": -3})");
    EXPECT_EQ(f.r.int32("a"), 2147483647);
    EXPECT_EQ(f.r.int32("b", 1), 1);
    EXPECT_EQ(f.r.int32("c", 0), -3);
    ASSERT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.errors[0], "item 'x': 'b' tiene que ser un número entero");
    EXPECT_EQ(f.errors[1], "item 'x': 'c' tiene que ser >= 0 (vale -3)");
}

// Out-of-range numbers are reported but not clamped: 1.5 in the range 0 to 1 comes back as 1.5. A
// boolean is not taken as a number and gives 0.0.
TEST(DictReader, NumberReads) {
    struct Case { const char* json; double want; const char* msg; };
    const Case cases[] = {
        {R"({"k": 0.0})", 0.0, nullptr},
        {R"({"k": 1})", 1.0, nullptr},
        {R"({"k": 1.5})", 1.5, "item 'x': 'k' tiene que estar entre 0.0 y 1.0 (vale 1.5)"},
        {R"({"k": -0.25})", -0.25, "item 'x': 'k' tiene que estar entre 0.0 y 1.0 (vale -0.25)"},
        {R"({"k": false})", 0.0, "item 'x': 'k' tiene que ser un número"},
    };
    for (const auto& c : cases) {
        Fixture f(c.json);
        EXPECT_DOUBLE_EQ(f.r.number("k", 0.0, 1.0), c.want) << c.json;
        if (c.msg) {
            ASSERT_EQ(f.errors.size(), 1u) << c.json;
            EXPECT_EQ(f.errors[0], c.msg);
        } else {
            EXPECT_TRUE(f.errors.empty()) << c.json;
        }
    }
    // Without bounds the range runs from 0 to infinity, so a negative number is still an error.
    // The message prints the integer -1 as -1.0.
    Fixture open(R"({"k": -1})");
    open.r.number("k");
    ASSERT_EQ(open.errors.size(), 1u);
    EXPECT_EQ(open.errors[0], "item 'x': 'k' tiene que estar entre 0.0 y inf (vale -1.0)");
}

// The key "e" is read twice: with true as second argument an empty text is allowed, without it the
// same text is reported. Wrong types give "" or false, so 1 does not pass for true.
TEST(DictReader, StringAndBooleanReads) {
    Fixture f(R"({"s": "hola", "e": "", "n": 3, "b": true, "nb": 1})");
    EXPECT_EQ(f.r.string("s"), "hola");
    EXPECT_EQ(f.r.string("e", true), "");
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.r.string("e"), "");
    EXPECT_EQ(f.r.string("n"), "");
    EXPECT_TRUE(f.r.boolean("b"));
    EXPECT_FALSE(f.r.boolean("nb"));
    ASSERT_EQ(f.errors.size(), 3u);
    EXPECT_EQ(f.errors[0], "item 'x': 'e' no puede estar vacío");
    EXPECT_EQ(f.errors[1], "item 'x': 'n' tiene que ser texto");
    EXPECT_EQ(f.errors[2], "item 'x': 'nb' tiene que ser true o false");
}

// One bad element discards the whole list: ["a", "", "b"] gives size 0, not 2. A null or a
// non-list is reported twice, once for its type and once as an empty list, while a missing key
// gives a single message.
TEST(DictReader, StringArrayReads) {
    struct Case { const char* json; size_t want_size; std::vector<std::string> msgs; };
    const Case cases[] = {
        {R"({"k": ["a", "b"]})", 2, {}},
        {R"({"k": ["a", "", "b"]})", 0, {"item 'x': 'k' tiene que ser una lista de textos no vacíos"}},
        {R"({"k": ["a", 3]})", 0, {"item 'x': 'k' tiene que ser una lista de textos no vacíos"}},
        {R"({"k": []})", 0, {"item 'x': 'k' no puede estar vacía"}},
        {R"({"k": null})", 0, {"item 'x': 'k' no puede ser null", "item 'x': 'k' no puede estar vacía"}},
        {R"({"k": "a"})", 0, {"item 'x': 'k' tiene que ser una lista", "item 'x': 'k' no puede estar vacía"}},
        {R"({})", 0, {"item 'x': falta el campo 'k'"}},
    };
    for (const auto& c : cases) {
        Fixture f(c.json);
        EXPECT_EQ(f.r.string_array("k").size(), c.want_size) << c.json;
        EXPECT_EQ(f.errors, c.msgs) << c.json;
    }
    Fixture allowed(R"({"k": []})");
    allowed.r.string_array("k", true);
    EXPECT_TRUE(allowed.errors.empty());
}

// A readable pair that breaks the order or the lower bound is reported but kept, so [30, 10] comes
// back as (30, 10). A value with the wrong shape gives the lower bound twice, here (1, 1).
TEST(DictReader, RangePairReads) {
    struct Case { const char* json; std::pair<float, float> want; std::vector<std::string> msgs; };
    const Case cases[] = {
        {R"({"k": [5, 20]})", {5.f, 20.f}, {}},
        {R"({"k": [30, 10]})", {30.f, 10.f}, {"item 'x': 'k' tiene que cumplir 1.0 <= min <= max (vale [30.0, 10.0])"}},
        {R"({"k": [0.5, 10]})", {0.5f, 10.f}, {"item 'x': 'k' tiene que cumplir 1.0 <= min <= max (vale [0.5, 10.0])"}},
        {R"({"k": [3]})", {1.f, 1.f}, {"item 'x': 'k' tiene que ser una lista [min, max]"}},
        {R"({"k": [3, "a"]})", {1.f, 1.f}, {"item 'x': 'k' tiene que ser una lista [min, max]"}},
        {R"({"k": null})", {1.f, 1.f}, {"item 'x': 'k' no puede ser null", "item 'x': 'k' tiene que ser una lista [min, max]"}},
        {R"({})", {1.f, 1.f}, {"item 'x': falta el campo 'k'"}},
    };
    for (const auto& c : cases) {
        Fixture f(c.json);
        EXPECT_EQ(f.r.range_pair("k", 1.0), c.want) << c.json;
        EXPECT_EQ(f.errors, c.msgs) << c.json;
    }
}

// The parent reports the absent section once; the child then answers with fallbacks, such as the
// minimum 7, and adds nothing. Otherwise one missing section would flood the list with a message
// per field.
TEST(DictReader, ChildReaderOfMissingSectionIsSilent) {
    Fixture f(R"({"other": 1})");
    DictReader child = f.r.reader("model");
    EXPECT_EQ(child.context, "item 'x'.model");
    EXPECT_EQ(child.integer("a", 7), 7);
    EXPECT_EQ(child.string("b"), "");
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], "item 'x': falta el campo 'model'");

    // A section of the wrong type behaves the same way: one message from the parent, silence from
    // the child.
    Fixture g(R"({"model": [1]})");
    g.r.reader("model").string("scene");
    ASSERT_EQ(g.errors.size(), 1u);
    EXPECT_EQ(g.errors[0], "item 'x': 'model' tiene que ser un objeto");
}

// Children extend the context, with ".model" for a section and ".list[1]" for an element, and
// write to the parent's list. Element 0 is valid, so the index in the message shows that the
// position is the real one.
TEST(DictReader, ChildReaderSharesTheList) {
    Fixture f(R"({"model": {"scale": -1}, "list": [{"a": 1}, {"a": "b"}]})");
    f.r.reader("model").number("scale");
    const Json& list = f.r.array("list");
    for (size_t i = 0; i < list.size(); ++i) f.r.entry("list", i, list[i]).integer("a");
    ASSERT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.errors[0], "item 'x'.model: 'scale' tiene que estar entre 0.0 y inf (vale -1.0)");
    EXPECT_EQ(f.errors[1], "item 'x'.list[1]: 'a' tiene que ser un número entero");
}

// The order is that of the text, "b" before "c", so the Json type has to keep insertion order. A
// key holding null still counts as present, both for has and as an unknown key.
TEST(DictReader, OnlyKeysReportsInObjectOrder) {
    Fixture f(R"({"b": 1, "a": 2, "c": null})");
    f.r.only_keys({"a"});
    EXPECT_EQ(f.errors, (ErrorList{"item 'x': campo desconocido 'b'", "item 'x': campo desconocido 'c'"}));
    EXPECT_TRUE(f.r.has("c"));
    EXPECT_FALSE(f.r.has("d"));
}

// The question is about the value and not how it is written: 3.0 is an integer, while booleans are
// neither integers nor numbers.
TEST(DictReader, ValueKindQuestions) {
    EXPECT_TRUE(DictReader::is_integer_value(Json(3)));
    EXPECT_TRUE(DictReader::is_integer_value(Json(3.0)));
    EXPECT_FALSE(DictReader::is_integer_value(Json(3.5)));
    EXPECT_FALSE(DictReader::is_integer_value(Json(true)));
    EXPECT_FALSE(DictReader::is_number_value(Json(false)));
    EXPECT_TRUE(DictReader::is_number_value(Json(0.5)));
}

// Every record reader names an entry by the id the file gives it: an empty id is named empty
// (and reported as such), only an entry without a text id is named "?".
TEST(DictReader, RecordContextNamesTheEntryAsTheFileDoes) {
    using Reader = std::function<bool(const Json&, ErrorList&)>;
    // Wraps a from_dict function so that its result becomes a plain bool, which lets readers of
    // different record types sit in one table.
    auto of = [](auto read) -> Reader { return [read](const Json& d, ErrorList& e) { return bool(read(d, e)); }; };
    const std::vector<std::pair<std::string, Reader>> kinds = {
        {"item", of(ItemDef::from_dict)},          {"skill", of(SkillDef::from_dict)},
        {"mob", of(MobDef::from_dict)},            {"loot_table", of(LootTableDef::from_dict)},
        {"set", of(SetDef::from_dict)},            {"vendor", of(VendorDef::from_dict)},
        {"quest", of(QuestDef::from_dict)},        {"giver", of(QuestGiverDef::from_dict)},
    };
    struct Case {
        const char* json;
        const char* name;  // between the quotes of the context
        const char* id_message;
    };
    const Case cases[] = {
        {R"({"id": ""})", "", "'id' no puede estar vacío"},
        {R"({"id": "zorro"})", "zorro", nullptr},
        {R"({})", "?", "falta el campo 'id'"},
        {R"({"id": null})", "?", "'id' no puede ser null"},
        {R"({"id": 7})", "?", "'id' tiene que ser texto"},
    };
    for (const auto& [kind, read] : kinds) {
        for (const auto& c : cases) {
            ErrorList errors;
            // Even the entry with a good id must fail, as the object has no other field; this
            // guarantees messages whose prefix can be checked.
            EXPECT_FALSE(read(Json::parse(c.json), errors)) << kind << " " << c.json;
            ASSERT_FALSE(errors.empty()) << kind << " " << c.json;
            const std::string prefix = kind + " '" + c.name + "': ";
            // rfind with position 0 can match nowhere but at the start, so this is a starts-with
            // test, for example for "mob '?': ".
            for (const auto& e : errors) EXPECT_EQ(e.rfind(prefix, 0), 0u) << e;
            if (c.id_message)
                EXPECT_NE(std::find(errors.begin(), errors.end(), prefix + c.id_message), errors.end())
                    << kind << " " << c.json;
        }
    }
}
