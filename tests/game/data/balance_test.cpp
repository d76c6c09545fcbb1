// Plays the shipped numbers with the rules: how many blows a kill takes, how many hits
// a character survives, how many kills a level takes and whether the gold of those
// kills pays for the next tier of gear. Prints the table it computes; the bounds are
// the design targets the data must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/defs/item_def.h"
#include "core/defs/loot_table_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "core/rules/loot.h"
#include "core/util/log.h"
#include "game/services/data_registry.h"

using namespace virla;

namespace {

// Design targets.
constexpr int64_t FIRST_BLOWS_MAX = 5;        // a fresh kitten kills a first mob in a few blows
constexpr int64_t FIRST_HITS_MIN = 6;         // ... and survives a few more of its hits
constexpr int64_t BLOWS_MIN = 2;              // no mob of the level dies to a single blow
constexpr int64_t BLOWS_MAX = 8;              // nor takes forever
constexpr int64_t HITS_MIN = 5;               // a character survives a handful of even-level hits
constexpr int64_t HITS_MAX = 40;              // ... but is never out of danger
constexpr int64_t KILLS_MIN = 6;              // a level is never a couple of kills
constexpr int64_t KILLS_MAX = 60;             // nor an endless grind
constexpr int64_t TIER_LATE_LEVELS = 2;       // the next kit is affordable at most 2 levels after its level

const DataRegistry& shipped() {
    static DataRegistry* reg = [] {
        log::set_sink([](log::Level, const std::string&) {});
        auto* r = new DataRegistry();
        r->set_asset_query([](const std::string&) { return true; });
        r->set_pack_query([] { return true; });
        r->load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
        log::set_sink(nullptr);
        return r;
    }();
    return *reg;
}

const ProgressionConfig& cfg() { return *shipped().progression; }

std::shared_ptr<const ItemDef> item(const std::string& id) { return shipped().items.get(id); }

bool scales_with_player(const MobDef& m) {
    // Event and lagoon creatures spawn at the player's level everywhere.
    return m.level_range.first == 1 && m.level_range.second >= cfg().max_level;
}

// The species whose home range suits a level best: the range holds the level and its
// middle is nearest to it.
std::shared_ptr<const MobDef> area_mob(int64_t level) {
    std::shared_ptr<const MobDef> best;
    double best_gap = 1e9;
    for (const auto& [id, m] : shipped().mobs) {
        if (scales_with_player(*m)) continue;
        if (level < m->level_range.first || level > m->level_range.second) continue;
        const double gap = std::abs(level - 0.5 * (m->level_range.first + m->level_range.second));
        if (gap < best_gap) {
            best_gap = gap;
            best = m;
        }
    }
    return best;
}

// Expected gold of one kill, averaged over an even grid of the loot rolls.
double gold_per_kill(const MobDef& m, int64_t level) {
    auto table = shipped().loot_tables.get(m.loot_table);
    if (!table) return 0.0;
    const double factor = Formulas::night_mult(cfg().night_gold, m.night_only);
    constexpr int N = 40;
    double sum = 0.0;
    for (int a = 0; a < N; ++a)
        for (int b = 0; b < N; ++b)
            sum += Loot::resolve(*table, level, (a + 0.5) / N, (b + 0.5) / N, 1.0, 0.0, 0.0, factor).gold;
    return sum / (N * N);
}

// Puts on, for every slot, the best piece of the tree (or for every virla) that the
// character may wear now, as a player buying its level's kit would.
void dress(CharacterState& c, const std::string& tree, bool shield) {
    const std::vector<std::string> slots = {"weapon", "head", "chest", "legs", "hands", "feet", "back", "offhand"};
    for (const auto& slot : slots) {
        if (slot == "offhand" && !shield) continue;
        std::shared_ptr<const ItemDef> best;
        double best_value = -1.0;
        for (const auto& [id, def] : shipped().items) {
            if (def->slot != slot) continue;
            if (!def->tree.empty() && def->tree != tree) continue;
            if (slot == "weapon" && def->tree != tree) continue;
            if (!c.can_equip(cfg(), *def)) continue;
            const double value = slot == "weapon" ? def->value("dmg_min") + def->value("dmg_max")
                                                  : def->value("armor");
            if (value > best_value) {
                best_value = value;
                best = def;
            }
        }
        if (!best) continue;
        c.inventory.add(ItemInstance::make(best));
        const int64_t index = c.inventory.find(best->id);
        c.equip(cfg(), index);
    }
}

struct Fight {
    int64_t blows_to_kill = 0;
    int64_t blows_to_die = 0;
};

// Average basic hits (no critical) against a mob, and the mob's hits the character takes.
Fight fight(const CharacterState& c, const MobDef& m, int64_t level) {
    const bool night = m.night_only;
    const auto hit = c.roll_damage(cfg(), 1.0, 0.5, 1.0);
    const int64_t dealt = Formulas::damage_taken(cfg(), hit.dmg, static_cast<double>(m.armor_at(cfg(), level)), false);
    const int64_t hp = m.hp_at(cfg(), level, night);
    const int64_t taken = c.damage_taken(cfg(), m.dmg_at(cfg(), level, night), false);
    Fight f;
    f.blows_to_kill = (hp + dealt - 1) / dealt;
    f.blows_to_die = (c.hp_max(cfg()) + taken - 1) / taken;
    return f;
}

CharacterPtr build(int64_t level, const std::string& path_id) {
    auto c = CharacterState::create(cfg(), "Prueba");
    c->set_level(cfg(), level);
    c->apply_build(cfg(), path_id);
    const std::string tree = path_id.substr(0, path_id.find('_'));
    dress(*c, tree, path_id == "blade_guard");
    return c;
}

std::vector<std::string> all_paths() {
    std::vector<std::string> out;
    for (const auto& [id, p] : shipped().talents->paths) out.push_back(id);
    return out;
}

// The price of a tier's kit for a tree: its best weapon and the five armour pieces for
// every virla of that tier.
int64_t kit_price(int64_t tier, const std::string& tree) {
    int64_t weapon = 0, armour = 0;
    for (const auto& [id, def] : shipped().items) {
        if (def->tier != tier) continue;
        if (def->is_weapon() && def->tree == tree) weapon = std::max(weapon, def->price);
        if (def->is_armor() && def->tree.empty()) armour += def->price;
    }
    return weapon + armour;
}

// The lowest required level of the weapons of a tier.
int64_t tier_level(int64_t tier) {
    int64_t lvl = 1000;
    for (const auto& [id, def] : shipped().items)
        if (def->is_weapon() && def->tier == tier) lvl = std::min(lvl, def->req_level);
    return lvl;
}

struct Row {
    int64_t level = 0;
    std::string mob;
    int64_t kills = 0;
    int64_t blows_min = 0, blows_max = 0;
    std::string fastest, slowest;  // the builds that kill in the fewest and most blows
    int64_t hits_min = 0, hits_max = 0;
    double gold = 0.0;  // gold earned over the level
};

const std::vector<Row>& table() {
    static std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (int64_t level = 1; level < cfg().max_level; ++level) {
            auto m = area_mob(level);
            Row r;
            r.level = level;
            if (!m) {
                out.push_back(r);
                continue;
            }
            r.mob = m->id;
            const int64_t xp = m->xp_for(cfg(), level, level, m->night_only);
            r.kills = (Formulas::xp_next(cfg(), level) + xp - 1) / xp;
            r.blows_min = r.hits_min = 1 << 30;
            for (const auto& path : all_paths()) {
                const Fight f = fight(*build(level, path), *m, level);
                if (f.blows_to_kill < r.blows_min) r.fastest = path;
                if (f.blows_to_kill > r.blows_max) r.slowest = path;
                r.blows_min = std::min(r.blows_min, f.blows_to_kill);
                r.blows_max = std::max(r.blows_max, f.blows_to_kill);
                r.hits_min = std::min(r.hits_min, f.blows_to_die);
                r.hits_max = std::max(r.hits_max, f.blows_to_die);
            }
            r.gold = r.kills * gold_per_kill(*m, level);
            out.push_back(r);
        }
        std::printf("\n level | area mob        | kills | blows to kill | blows to die | gold/level | fastest / slowest build\n");
        for (const auto& r : out)
            std::printf(" %5lld | %-15s | %5lld | %6lld-%-6lld | %5lld-%-6lld | %10.0f | %s / %s\n",
                        static_cast<long long>(r.level), r.mob.c_str(), static_cast<long long>(r.kills),
                        static_cast<long long>(r.blows_min), static_cast<long long>(r.blows_max),
                        static_cast<long long>(r.hits_min), static_cast<long long>(r.hits_max), r.gold,
                        r.fastest.c_str(), r.slowest.c_str());
        return out;
    }();
    return rows;
}

}  // namespace

TEST(Balance, ShippedDataLoads) {
    ASSERT_TRUE(shipped().is_valid) << shipped().error_report();
    ASSERT_TRUE(shipped().progression);
    ASSERT_TRUE(shipped().talents);
}

// A new kitten with the starter kit on, before any oath, against the first mob of the
// forest at its own level.
TEST(Balance, FreshKittenBeatsItsFirstMob) {
    ASSERT_TRUE(shipped().is_valid);
    auto c = CharacterState::create(cfg(), "Nueva");
    c->inventory.add(ItemInstance::make(item("rapier_t0_musketeer")));
    for (const char* id : {"helm_t0_leather", "chest_t0_leather", "legs_t0_leather", "hands_t0_leather",
                           "feet_t0_leather"})
        c->inventory.add(ItemInstance::make(item(id)));
    for (const char* id : {"rapier_t0_musketeer", "helm_t0_leather", "chest_t0_leather", "legs_t0_leather",
                           "hands_t0_leather", "feet_t0_leather"})
        ASSERT_EQ(c->equip(cfg(), c->inventory.find(id)), "") << id;

    // The first area: the species with the lowest home range.
    std::shared_ptr<const MobDef> first;
    for (const auto& [id, m] : shipped().mobs)
        if (!scales_with_player(*m) && (!first || m->level_range.first < first->level_range.first)) first = m;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "rastrero");
    const Fight f = fight(*c, *first, 1);
    std::printf("\n fresh kitten vs %s Nv.1: %lld blows to kill, %lld hits to die\n", first->id.c_str(),
                static_cast<long long>(f.blows_to_kill), static_cast<long long>(f.blows_to_die));
    EXPECT_GE(f.blows_to_kill, 2);
    EXPECT_LE(f.blows_to_kill, FIRST_BLOWS_MAX);
    EXPECT_GE(f.blows_to_die, FIRST_HITS_MIN);
}

// Every level below the cap has a home species, whose even-level fights stay within the
// targets for every build of every path.
TEST(Balance, EveryLevelHasFairFights) {
    ASSERT_TRUE(shipped().is_valid);
    for (const auto& r : table()) {
        SCOPED_TRACE("level " + std::to_string(r.level) + " (" + r.mob + ")");
        ASSERT_FALSE(r.mob.empty()) << "no species lives at this level";
        EXPECT_GE(r.blows_min, BLOWS_MIN);
        EXPECT_LE(r.blows_max, BLOWS_MAX);
        EXPECT_GE(r.hits_min, HITS_MIN);
        EXPECT_LE(r.hits_max, HITS_MAX);
    }
}

// A level takes a bounded number of even-level kills.
TEST(Balance, LevelsTakeBoundedKills) {
    ASSERT_TRUE(shipped().is_valid);
    for (const auto& r : table()) {
        SCOPED_TRACE("level " + std::to_string(r.level) + " (" + r.mob + ")");
        EXPECT_GE(r.kills, KILLS_MIN);
        EXPECT_LE(r.kills, KILLS_MAX);
    }
}

// The gold gathered while levelling through a tier buys the next tier's kit (its best
// weapon of each tree and the five pieces for every virla) around the level that asks
// for it: not long after, and not long before.
TEST(Balance, GoldBuysTheNextTier) {
    ASSERT_TRUE(shipped().is_valid);
    const auto& rows = table();
    for (int64_t tier = 1; tier <= 3; ++tier) {
        const int64_t from = tier_level(tier - 1), to = tier_level(tier);
        ASSERT_LT(from, to);
        for (const char* tree : {"blade", "bow", "staff", "axe"}) {
            SCOPED_TRACE("tier " + std::to_string(tier) + " " + tree);
            const int64_t price = kit_price(tier, tree);
            double gold = 0.0;
            int64_t reached = -1;
            for (const auto& r : rows) {
                if (r.level < from) continue;
                gold += r.gold;
                if (gold >= price) {
                    reached = r.level + 1;  // bought on reaching the next level
                    break;
                }
            }
            std::printf(" tier %lld %-5s kit %6lld gold: affordable at level %lld (asks %lld)\n",
                        static_cast<long long>(tier), tree, static_cast<long long>(price),
                        static_cast<long long>(reached), static_cast<long long>(to));
            ASSERT_GT(reached, 0) << "never affordable";
            EXPECT_LE(reached, to + TIER_LATE_LEVELS);
            EXPECT_GE(reached, from + (to - from) / 2) << "too cheap for its tier";
        }
    }
}
