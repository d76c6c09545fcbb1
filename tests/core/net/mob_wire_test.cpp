// The readers of what other players report about the host's world: what they keep, what they
// leave out and what they clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/net/mob_wire.h"
#include "core/util/json.h"

namespace virla {
namespace {

// Small limits keep the expected numbers easy to follow. "zorro" is the one known species, with
// levels 2 to 5; the bonus of 3 lifts its ordinary top level to 8.
MobWire::Rules rules() {
    MobWire::Rules r;
    // Returning nullopt is how the callback says that a species is unknown, which makes the reader
    // refuse the entry.
    r.levels = [](const std::string& species) -> std::optional<std::pair<int64_t, int64_t>> {
        if (species == "zorro") return std::pair<int64_t, int64_t>{2, 5};
        return std::nullopt;
    };
    r.rank_bonus = 3;
    r.boss_level_cap = 20;
    // Low enough for the list test to run past it with a handful of entries.
    r.max_entries = 4;
    return r;
}

// A complete, valid entry that the other helpers vary. Its 30 hit points lie below the maximum of
// 40 and its level 3 lies inside the species' range, so after one change the refusal can be put
// down to that change alone.
Json entry() {
    return Json::parse(R"({"n":7,"m":"zorro","l":3,"k":"","p":[1.25,0.0,-4.5],"r":1.57,"h":30,"H":40,"s":1,"by":""})");
}

// Replaces the key if the entry has it and adds it otherwise; the base entry is built anew on each
// call, so cases can't affect each other.
Json with(const char* key, const Json& value) {
    Json e = entry();
    e[key] = value;
    return e;
}

Json without(const char* key) {
    Json e = entry();
    e.erase(key);
    return e;
}

TEST(MobWireEntry, KeepsAGoodEntryWhole) {
    auto e = MobWire::read_entry(entry(), rules());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->n, 7);
    EXPECT_EQ(e->m, "zorro");
    EXPECT_EQ(e->l, 3);
    EXPECT_EQ(e->k, "");
    // The optional fields are dereferenced below, and this assertion stops the test before an
    // absent position is read.
    ASSERT_TRUE(e->p);
    EXPECT_DOUBLE_EQ((*e->p)[0], 1.25);
    EXPECT_DOUBLE_EQ((*e->p)[2], -4.5);
    EXPECT_DOUBLE_EQ(*e->r, 1.57);
    EXPECT_EQ(*e->h, 30);
    EXPECT_EQ(*e->H, 40);
    EXPECT_EQ(*e->s, 1);
    // Writing the entry that was read gives the same record back, so nothing is lost or changed on
    // the way through.
    EXPECT_EQ(MobWire::write_entry(*e), entry());
}

// A value that is present but wrong costs the whole entry, even for a field that may be left out.
// Nothing is repaired here, unlike in the clock reader, which clamps.
TEST(MobWireEntry, RefusesWhatIsOutOfType) {
    // JSON text has no way to write infinity, so this value is put into the Json object directly.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Json entry;
    };
    // Some cases sit right beside a limit: level 9 is one past 5 + 3, and 41 hit points are one
    // more than the entry's own maximum of 40. The net id 18446744073709551615 is the largest
    // unsigned 64-bit number; cast to int64_t it would become -1, so the reader must look at it
    // before narrowing.
    const Case cases[] = {
        {"not an object", Json::array({1, 2})},
        {"no net id", without("n")},
        {"net id 0", with("n", 0)},
        {"negative net id", with("n", -3)},
        {"text net id", with("n", "7")},
        {"fractional net id", with("n", 7.5)},
        {"net id past 64 bits", with("n", Json::parse("18446744073709551615"))},
        {"no species", without("m")},
        {"unknown species", with("m", "dragon")},
        {"species not text", with("m", 4)},
        {"level below the range", with("l", 1)},
        {"level past range and bonus", with("l", 9)},
        {"level as text", with("l", "3")},
        {"rank not text", with("k", true)},
        {"very long rank", with("k", std::string(200, 'x'))},
        {"position of two numbers", with("p", Json::array({1, 2}))},
        {"position with text", with("p", Json::array({1, "a", 2}))},
        {"position infinite", with("p", Json::array({inf, 0, 0}))},
        {"position far outside", with("p", Json::array({1e7, 0, 0}))},
        {"position deep below", with("p", Json::array({0, -1e4, 0}))},
        {"yaw as text", with("r", "1")},
        {"negative hit points", with("h", -1)},
        {"hit points above the maximum", with("h", 41)},
        {"maximum as float", with("H", 40.5)},
        {"state 10", with("s", 10)},
        {"state negative", with("s", -1)},
        {"killer not text", with("by", 12)},
    };
    for (const Case& c : cases) EXPECT_FALSE(MobWire::read_entry(c.entry, rules())) << c.what;
}

TEST(MobWireEntry, AbsentValuesStayAbsentAndLevelDefaultsToOne) {
    // The level is given as 2, the lowest of the species' range, because a missing level is read
    // as 1 and would get this entry refused.
    Json e = Json::object({{"n", 3}, {"m", "zorro"}, {"l", 2}});
    auto r = MobWire::read_entry(e, rules());
    ASSERT_TRUE(r);
    // An absent value must stay distinguishable from zero: no hit points reported is not the same
    // as 0 hit points.
    EXPECT_FALSE(r->p);
    EXPECT_FALSE(r->r);
    EXPECT_FALSE(r->h);
    EXPECT_FALSE(r->s);
    // Level 1 is below this species' range.
    EXPECT_FALSE(MobWire::read_entry(Json::object({{"n", 3}, {"m", "zorro"}}), rules()));
}

TEST(MobWireEntry, BossLevelsReachTheCapPlusTheBonus) {
    struct Case {
        const char* rank;
        int64_t level;
        bool ok;
    };
    // Ordinary: 2..5+3; a boss: up to max(5, 20)+3.
    const Case cases[] = {{"", 8, true}, {"", 9, false}, {"boss", 23, true}, {"boss", 24, false}, {"super", 12, true}};
    // The rank decides the upper limit: level 12 would be refused for an ordinary mob, whose limit
    // is 8, but passes with the rank "super".
    for (const Case& c : cases) {
        Json e = with("l", c.level);
        e["k"] = c.rank;
        EXPECT_EQ(MobWire::read_entry(e, rules()).has_value(), c.ok) << c.rank << " " << c.level;
    }
}

TEST(MobWireEntry, YawIsTakenWithinOneTurn) {
    // 4π is two full turns, so the yaw comes back as 1.0; the tolerance allows for the rounding in
    // the reduction.
    auto e = MobWire::read_entry(with("r", 1.0 + 4.0 * M_PI), rules());
    ASSERT_TRUE(e);
    EXPECT_NEAR(*e->r, 1.0, 1e-9);
}

// Of the ten entries pushed, 7, 10, 11 and 12 are kept, which fills the cap of 4. The six skipped
// are the junk text, the repeated 7, the dragon, and 13, 14 and 15 past the cap. Refused entries
// don't use up places under the cap.
TEST(MobWireList, SkipsBadEntriesDuplicatesAndWhatIsPastTheCap) {
    Json list = Json::array();
    list.push_back(entry());
    list.push_back("junk");
    list.push_back(with("n", 7));  // the same net id again
    list.push_back(with("m", "dragon"));
    for (int n = 10; n < 16; ++n) list.push_back(with("n", n));
    // Starts at -1, a number no count can have, so the check below also proves that the reader
    // wrote to it.
    int skipped = -1;
    auto out = MobWire::read_mobs(Json{{"list", list}}, rules(), &skipped);
    ASSERT_EQ(out.size(), 4u);
    // The entries keep the order of the list, and of two with the same net id the first one stays.
    EXPECT_EQ(out[0].n, 7);
    EXPECT_EQ(out[1].n, 10);
    EXPECT_EQ(out[3].n, 12);
    EXPECT_EQ(skipped, 6);
    // Without a usable list there is nothing to count, so the result is empty and the counter is
    // set back to 0 instead of keeping the 6 from the call before.
    for (const Json& bad : {Json(), Json::array(), Json{{"list", 5}}, Json{{"list", "x"}}}) {
        EXPECT_TRUE(MobWire::read_mobs(bad, rules(), &skipped).empty());
        EXPECT_EQ(skipped, 0);
    }
}

TEST(MobWireClock, WrapsTheTimeAndClampsSpeedWeatherAndLevels) {
    struct Case {
        Json data;
        double t;
        double v;
        int64_t w;
        double o, r, m;
    };
    // The time keeps its fractional part, counted upwards for negatives too: 1.75 and -0.25 both
    // give 0.75, and 3 gives 0. Speed is held within 0 to 300, weather within 0 to 3 and the three
    // levels within 0 to 1. A level that is missing, null or text becomes 0 and doesn't refuse the
    // clock.
    const Case cases[] = {
        {Json::parse(R"({"t":0.25,"v":1,"w":2,"o":0.5,"r":0.7,"m":0.1})"), 0.25, 1, 2, 0.5, 0.7, 0.1},
        {Json::parse(R"({"t":1.75,"v":900,"w":9,"o":2,"r":-1,"m":5})"), 0.75, 300, 3, 1, 0, 1},
        {Json::parse(R"({"t":-0.25,"v":-4,"w":-2,"o":0.2})"), 0.75, 0, 0, 0.2, 0, 0},
        {Json::parse(R"({"t":3,"v":20,"w":1,"o":"x","r":null})"), 0.0, 20, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto k = MobWire::read_clock(c.data);
        ASSERT_TRUE(k) << c.data;
        EXPECT_NEAR(*k->t, c.t, 1e-9) << c.data;
        // The range is half open: a whole number of days has to come out as 0 and not as 1.
        EXPECT_GE(*k->t, 0.0);
        EXPECT_LT(*k->t, 1.0);
        EXPECT_DOUBLE_EQ(*k->v, c.v) << c.data;
        EXPECT_EQ(*k->w, c.w) << c.data;
        EXPECT_DOUBLE_EQ(k->o, c.o) << c.data;
        EXPECT_DOUBLE_EQ(k->r, c.r) << c.data;
        EXPECT_DOUBLE_EQ(k->m, c.m) << c.data;
    }
}

TEST(MobWireClock, LeavesOutWhatIsMissingOrUnusable) {
    // Unusable time and speed are left empty and not set to 0, so the receiver can tell them from
    // a real 0. The value true does not pass for a number.
    auto k = MobWire::read_clock(Json::parse(R"({"t":"noon","v":true,"in":"cumple","f":true})"));
    ASSERT_TRUE(k);
    EXPECT_FALSE(k->t);
    EXPECT_FALSE(k->v);
    EXPECT_FALSE(k->w);  // no weather: the guest's is left alone
    EXPECT_EQ(k->in, "cumple");
    EXPECT_TRUE(k->f);
    // A place other than the known one reads as empty text, the number 1 does not count as true,
    // and the weather 2.5 is dropped, not rounded. None of these refuse the record; the array
    // below does.
    auto other = MobWire::read_clock(Json::parse(R"({"in":"somewhere","f":1,"w":2.5})"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->in, "");
    EXPECT_FALSE(other->f);
    EXPECT_FALSE(other->w);
    EXPECT_FALSE(MobWire::read_clock(Json::array()));
}

TEST(MobWireCombat, HitsEffectsShotsAndHurts) {
    auto hit = MobWire::read_hit(Json::parse(R"({"n":4,"d":12})"));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->d, 12);
    // Negative and missing damage both become 0 and keep the hit, while damage of the wrong type
    // refuses it. The net id has no such fallback.
    EXPECT_EQ(MobWire::read_hit(Json::parse(R"({"n":4,"d":-5})"))->d, 0);
    EXPECT_EQ(MobWire::read_hit(Json::parse(R"({"n":4})"))->d, 0);
    for (const char* bad : {R"({"d":1})", R"({"n":0,"d":1})", R"({"n":4,"d":1.5})", R"({"n":"4","d":1})", R"([1])"})
        EXPECT_FALSE(MobWire::read_hit(Json::parse(bad))) << bad;

    auto slow = MobWire::read_effect(Json::parse(R"({"n":4,"k":"slow","a":0.5,"s":2,"c":"FF8000"})"));
    ASSERT_TRUE(slow);
    EXPECT_DOUBLE_EQ(slow->a, 0.5);
    // Each pair of hex digits is divided by 255: FF gives 1, 80 is 128 and gives about 0.502, and
    // 00 gives 0.
    EXPECT_FLOAT_EQ(slow->c[0], 1.0f);
    EXPECT_NEAR(slow->c[1], 128.0 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(slow->c[2], 0.0f);
    // The default of "a" depends on the kind: 1.0 for "slow" but 0.0 for "burn". The default of
    // "s" is 0.
    auto plain = MobWire::read_effect(Json::parse(R"({"n":4,"k":"slow"})"));
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->a, 1.0);
    EXPECT_DOUBLE_EQ(plain->s, 0.0);
    EXPECT_DOUBLE_EQ(MobWire::read_effect(Json::parse(R"({"n":4,"k":"burn"})"))->a, 0.0);
    // The colour needs exactly six hex digits: "ff80" is too short and "gg0000" has letters
    // outside the range. An unknown kind such as "stun" is refused as well.
    for (const char* bad : {R"({"n":4,"k":"stun","a":1})", R"({"n":4,"k":"slow","c":"ff80"})",
                            R"({"n":4,"k":"slow","c":"gg0000"})", R"({"n":4,"k":"burn","a":"9"})",
                            R"({"n":4,"k":"burn","s":[1]})", R"({"n":0,"k":"burn"})"})
        EXPECT_FALSE(MobWire::read_effect(Json::parse(bad))) << bad;

    auto shot = MobWire::read_shot(Json::parse(R"({"n":4,"k":"spell","p":[1,2,3]})"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->k, "spell");
    // The position is required here, unlike in a mob entry, and has to be three numbers inside the
    // world.
    for (const char* bad : {R"({"n":4,"k":"spell","p":[1,2]})", R"({"n":4,"k":"spell","p":[1e9,2,3]})",
                            R"({"n":4,"p":[1,2,3],"k":3})", R"({"k":"shot","p":[1,2,3]})"})
        EXPECT_FALSE(MobWire::read_shot(Json::parse(bad))) << bad;

    auto hurt = MobWire::read_hurt(Json::parse(R"({"to":"ana","d":7,"n":3})"));
    ASSERT_TRUE(hurt);
    EXPECT_EQ(hurt->to, "ana");
    EXPECT_EQ(hurt->d, 7);
    EXPECT_EQ(hurt->n, 3);
    // With only a receiver the record is still accepted, and "n" reads as 0, which can't be
    // mistaken for a mob because 0 is refused as a net id elsewhere.
    EXPECT_EQ(MobWire::read_hurt(Json::parse(R"({"to":"ana"})"))->n, 0);
    for (const char* bad : {R"({"d":7})", R"({"to":"","d":7})", R"({"to":"ana","d":"7"})", R"({"to":"ana","n":1.5})"})
        EXPECT_FALSE(MobWire::read_hurt(Json::parse(bad))) << bad;
}

TEST(MobWireTint, HexRoundTrip) {
    // Channels are scaled to 255 and rounded: 0.5 gives 127.5, which goes up to 128, or 80 in hex.
    // Values outside 0 to 1 are clamped first, as 2.0 and -1.0 show in the next line.
    EXPECT_EQ(MobWire::hex_of({1.0f, 0.5f, 0.0f}), "ff8000");
    EXPECT_EQ(MobWire::hex_of({2.0f, -1.0f, 1.0f}), "ff00ff");
    // Letters in either case.
    for (const char* hex : {"a0cbef", "A0CBEF"}) {
        auto c = MobWire::rgb_of(hex);
        ASSERT_TRUE(c) << hex;
        EXPECT_FLOAT_EQ((*c)[0], 160.0f / 255.0f) << hex;
        EXPECT_FLOAT_EQ((*c)[1], 203.0f / 255.0f) << hex;
        EXPECT_FLOAT_EQ((*c)[2], 239.0f / 255.0f) << hex;
    }
    // Eight bits per channel make steps of 1/255, so rounding can shift a value by at most about
    // 0.002; the tolerance of 0.003 lies just above that.
    auto rgb = MobWire::rgb_of(MobWire::hex_of({0.2f, 0.4f, 0.6f}));
    ASSERT_TRUE(rgb);
    EXPECT_NEAR((*rgb)[0], 0.2f, 0.003f);
    EXPECT_NEAR((*rgb)[1], 0.4f, 0.003f);
    EXPECT_NEAR((*rgb)[2], 0.6f, 0.003f);
}

TEST(MobWireRound, HundredthsAndTheWorldBox) {
    EXPECT_DOUBLE_EQ(MobWire::round2(1.23456), 1.23);
    // The input lies a little past the half, so the expected -0.01 doesn't depend on which way
    // exact halves go.
    EXPECT_DOUBLE_EQ(MobWire::round2(-0.005001), -0.01);
    // The border itself belongs to the world, at both ends; one unit beyond it doesn't.
    EXPECT_TRUE(MobWire::in_world({MobWire::WORLD_HALF, 0.0, -MobWire::WORLD_HALF}));
    EXPECT_FALSE(MobWire::in_world({MobWire::WORLD_HALF + 1.0, 0.0, 0.0}));
    EXPECT_FALSE(MobWire::in_world({0.0, MobWire::WORLD_HIGH + 1.0, 0.0}));
}

}  // namespace
}  // namespace virla
