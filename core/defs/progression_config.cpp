/*
 * Turns the progression JSON into a ProgressionConfig, or into messages on the shared ErrorList.
 * ProgressionConfig::from_dict wraps the root object in a DictReader and hands it to one read_
 * function per section, which opens its own sub-reader, names the keys it accepts and copies
 * bounded values into the config. Problems are added to the list and reading goes on, so one pass
 * can gather messages from several sections. Half-valid values may therefore sit in the config
 * while it is being built, but from_dict drops the whole object if the list grew. Rules that join
 * two fields are checked after both have been read.
 */
#include "core/defs/progression_config.h"

#include <cmath>
#include <limits>

#include "core/util/format.h"

namespace virla {

namespace {

using Config = ProgressionConfig;

// The whole part of a float, held within the 64-bit range.
int64_t whole_part(double v) {
    // NaN has to go first: it compares false with both limits below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    // The literal rounds to 2^63 as a double, one more than int64_t can hold, so >= is needed:
    // with > the value 2^63 itself would reach the cast. The lower limit is exactly -2^63 and maps
    // to itself.
    if (t >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (t <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(t);
}

// Infinities and NaN count as having a fraction, so callers can refuse them with the same test
// that refuses 1.5. Negative whole numbers such as -2.0 pass.
bool has_fraction(double v) { return !std::isfinite(v) || v != std::floor(v); }

// rarity -> number >= 0, key by key in rarity order.
void read_rarity_map(const DictReader& r, std::map<std::string, double>& out) {
    r.only_keys(RARITIES);
    for (std::string_view rarity : RARITIES) {
        std::string key(rarity);
        // Writes an entry for every rarity, whatever number() had to report, so a config that
        // loads has the full set of keys and lookups by a known rarity find one.
        out[key] = r.number(key, 0.0);
    }
}

// Shows the pattern the other sections follow: open the section, declare its keys, then read each
// field with its lowest and, where given, highest accepted value. A new field needs both its name
// in only_keys and its own read line. The two mob factors may be equal, which makes the range a
// single value; only min above max is an error.
void read_xp(const DictReader& root, Config& c) {
    DictReader r = root.reader("xp");
    r.only_keys({"next_base", "next_exponent", "mob_diff_step", "mob_factor_min", "mob_factor_max",
                 "death_penalty"});
    c.xp_next_base = r.number("next_base", 1.0);
    c.xp_next_exponent = r.number("next_exponent", 0.0);
    c.xp_mob_diff_step = r.number("mob_diff_step", 0.0);
    c.xp_mob_factor_min = r.number("mob_factor_min", 0.0);
    c.xp_mob_factor_max = r.number("mob_factor_max", 0.0);
    c.death_penalty = r.number("death_penalty", 0.0, 1.0);
    if (c.xp_mob_factor_min > c.xp_mob_factor_max)
        r.error("mob_factor_min no puede ser mayor que mob_factor_max");
}

// These three are read with integer() rather than number(), so they stay whole 64-bit values and
// no rounding enters through the config.
void read_attributes(const DictReader& root, Config& c) {
    DictReader r = root.reader("attributes");
    r.only_keys({"base", "per_level", "points_per_level"});
    c.attr_base = r.integer("base", 0);
    c.attr_per_level = r.integer("per_level", 0);
    c.stat_points_per_level = r.integer("points_per_level", 0);
}

void read_hp(const DictReader& root, Config& c) {
    DictReader r = root.reader("hp");
    r.only_keys({"base", "per_vit", "per_level"});
    c.hp_base = r.number("base", 1.0);
    c.hp_per_vit = r.number("per_vit", 0.0);
    c.hp_per_level = r.number("per_level", 0.0);
}

void read_mp(const DictReader& root, Config& c) {
    DictReader r = root.reader("mp");
    r.only_keys({"base", "per_ene", "per_level"});
    c.mp_base = r.number("base", 0.0);
    c.mp_per_ene = r.number("per_ene", 0.0);
    c.mp_per_level = r.number("per_level", 0.0);
}

void read_armor(const DictReader& root, Config& c) {
    DictReader r = root.reader("armor");
    r.only_keys({"per_str", "per_def"});
    c.armor_per_str = r.number("per_str", 0.0);
    // An optional key: when it is absent the field is not touched and keeps the default set in
    // ProgressionConfig. Reading it without the has() test would treat it like the required keys
    // around it.
    if (r.has("per_def")) c.armor_per_def = r.number("per_def", 0.0);
}

void read_damage(const DictReader& root, Config& c) {
    DictReader r = root.reader("damage");
    r.only_keys({"stat_divisor", "tree_bonus_per_point", "crit_mult", "crit_base", "crit_per_agi",
                 "crit_max", "unarmed_min", "unarmed_max", "dual_mult"});
    // The minimum of 1 keeps zero and negative values out of a config that loads.
    c.stat_divisor = r.number("stat_divisor", 1.0);
    c.tree_bonus_per_point = r.number("tree_bonus_per_point", 0.0);
    c.crit_mult = r.number("crit_mult", 1.0);
    c.crit_base = r.number("crit_base", 0.0, 1.0);
    c.crit_per_agi = r.number("crit_per_agi", 0.0);
    c.crit_max = r.number("crit_max", 0.0, 1.0);
    c.unarmed_min = r.number("unarmed_min", 0.0);
    c.unarmed_max = r.number("unarmed_max", 0.0);
    // Optional, and limited to 0 to 2; without the key the struct's default stays in force.
    if (r.has("dual_mult")) c.dual_mult = r.number("dual_mult", 0.0, 2.0);
    if (c.unarmed_min > c.unarmed_max) r.error("unarmed_min no puede ser mayor que unarmed_max");
}

void read_mitigation(const DictReader& root, Config& c) {
    DictReader r = root.reader("mitigation");
    r.only_keys({"armor_constant"});
    c.armor_constant = r.number("armor_constant", 1.0);
}

void read_mob_growth(const DictReader& root, Config& c) {
    DictReader r = root.reader("mob_growth");
    r.only_keys({"hp", "dmg", "armor"});
    c.mob_hp_growth = r.number("hp", 0.0);
    c.mob_dmg_growth = r.number("dmg", 0.0);
    c.mob_armor_growth = r.number("armor", 0.0);
}

void read_talents(const DictReader& root, Config& c) {
    DictReader r = root.reader("talents");
    r.only_keys({"points_per_level", "tree_requirements_enabled", "burn_seconds"});
    c.talent_points_per_level = r.integer("points_per_level", 0);
    c.tree_requirements_enabled = r.boolean("tree_requirements_enabled");
    c.talent_burn_seconds = r.number("burn_seconds", 1.0, 30.0);
}

// The three speeds and dodge_time have minimums above zero, while cooldowns, regeneration and
// respawn_delay may be 0.
void read_player(const DictReader& root, Config& c) {
    DictReader r = root.reader("player");
    r.only_keys({"walk_speed", "run_speed", "dodge_speed", "dodge_time", "dodge_cooldown",
                 "potion_cooldown", "hp_regen_per_sec", "mp_regen_per_sec", "respawn_delay",
                 "target_leash"});
    c.walk_speed = r.number("walk_speed", 0.1);
    c.run_speed = r.number("run_speed", 0.1);
    c.dodge_speed = r.number("dodge_speed", 0.1);
    c.dodge_time = r.number("dodge_time", 0.05);
    c.dodge_cooldown = r.number("dodge_cooldown", 0.0);
    c.potion_cooldown = r.number("potion_cooldown", 0.0);
    c.hp_regen_per_sec = r.number("hp_regen_per_sec", 0.0);
    c.mp_regen_per_sec = r.number("mp_regen_per_sec", 0.0);
    c.respawn_delay = r.number("respawn_delay", 0.0);
    c.target_leash = r.number("target_leash", 1.0);
}

void read_difficulty(const DictReader& root, Config& c) {
    DictReader r = root.reader("difficulty");
    r.only_keys({"easy", "even", "hard", "deadly"});
    c.difficulty_easy = r.integer("easy", -1000);
    c.difficulty_even = r.integer("even", -1000);
    c.difficulty_hard = r.integer("hard", -1000);
    c.difficulty_deadly = r.integer("deadly", -1000);
    // The bands must grow strictly, so equal neighbours fail too: -5, 0, 3, 8 passes and -5, 0, 0,
    // 8 does not. Negative limits are allowed, down to -1000. One message covers the whole chain,
    // however many pairs are out of order.
    if (!(c.difficulty_easy < c.difficulty_even && c.difficulty_even < c.difficulty_hard &&
          c.difficulty_hard < c.difficulty_deadly))
        r.error("las bandas tienen que crecer: easy < even < hard < deadly");
}

void read_economy(const DictReader& root, Config& c) {
    DictReader r = root.reader("economy");
    r.only_keys({"sell_ratio", "rarity_value"});
    c.sell_ratio = r.number("sell_ratio", 0.0, 1.0);
    // The same helper fills rarity_mult from the root, so both tables share one key set and one
    // lower limit; changing read_rarity_map changes the two of them.
    read_rarity_map(r.reader("rarity_value"), c.rarity_value);
}

void read_world(const DictReader& root, Config& c) {
    DictReader r = root.reader("world");
    r.only_keys({"day_cycle_seconds", "start_time", "weather"});
    c.day_cycle_seconds = r.number("day_cycle_seconds", 10.0);
    c.start_time = r.number("start_time", 0.0, 1.0);
    // The weather object sits inside world and needs its own reader and its own only_keys, because
    // the list for world covers just the name "weather" and not what is in it.
    DictReader w = r.reader("weather");
    w.only_keys({"clear_seconds", "cloudy_seconds", "rain_seconds", "rain_chance",
                 "transition_seconds", "fog_chance", "fog_check_seconds", "fog_seconds",
                 "fog_transition_seconds"});
    // The durations read with range_pair are [min, max] pairs with a lower limit of 1, while the
    // chances are single numbers from 0 to 1.
    c.weather_clear_seconds = w.range_pair("clear_seconds", 1.0);
    c.weather_cloudy_seconds = w.range_pair("cloudy_seconds", 1.0);
    c.weather_rain_seconds = w.range_pair("rain_seconds", 1.0);
    c.weather_rain_chance = w.number("rain_chance", 0.0, 1.0);
    c.weather_transition_seconds = w.number("transition_seconds", 0.1);
    c.weather_fog_chance = w.number("fog_chance", 0.0, 1.0);
    c.weather_fog_check_seconds = w.number("fog_check_seconds", 1.0);
    c.weather_fog_seconds = w.range_pair("fog_seconds", 1.0);
    c.weather_fog_transition_seconds = w.number("fog_transition_seconds", 0.1);
}

// All six values have a minimum of 0.1, so zero cannot be used to switch one of them off.
void read_night(const DictReader& root, Config& c) {
    DictReader r = root.reader("night");
    r.only_keys(Config::NIGHT_KEYS);
    c.night_hp = r.number("hp", 0.1);
    c.night_dmg = r.number("dmg", 0.1);
    c.night_speed = r.number("speed", 0.1);
    c.night_xp = r.number("xp", 0.1);
    c.night_gold = r.number("gold", 0.1);
    c.night_item_chance = r.number("item_chance", 0.1);
}

void read_mobs(const DictReader& root, Config& c) {
    DictReader r = root.reader("mobs");
    r.only_keys({"max_alive", "strong_hit", "max_awake"});
    c.mobs_max_alive = r.integer("max_alive", 1);
    c.mobs_strong_hit = r.number("strong_hit", 0.0, 1.0);
    c.mobs_max_awake = r.integer("max_awake", 1);
    // Compares the two limits only when max_alive is itself in range; a max_alive of 0 has already
    // missed its own minimum and would otherwise give a second message for the same mistake. Equal
    // limits are accepted.
    if (c.mobs_max_alive >= 1 && c.mobs_max_awake > c.mobs_max_alive)
        r.error("max_awake no puede ser mayor que max_alive");
}

// Builds one rank in a fresh object and returns it even when a field was reported, so the result
// is never null. The keys read after a has() test are optional and leave the BossRank defaults
// alone when missing.
std::shared_ptr<Config::BossRank> read_boss_rank(const DictReader& r) {
    auto rank = std::make_shared<Config::BossRank>();
    r.only_keys(Config::BOSS_RANK_KEYS);
    rank->level_bonus = r.integer("level_bonus", 0);
    rank->hp = r.number("hp", 0.1);
    rank->dmg = r.number("dmg", 0.1);
    rank->armor = r.number("armor", 0.1);
    rank->xp = r.number("xp", 0.1);
    rank->gold = r.number("gold", 0.1);
    rank->scale = r.number("scale", 0.1);
    rank->speed = r.number("speed", 0.1);
    rank->sight = r.number("sight", 0.1);
    if (r.has("spell_radius")) rank->spell_radius = r.number("spell_radius", 0.1);
    if (r.has("aura_color")) {
        const Json& list = r.array("aura_color");
        bool ok = list.size() == 4;
        // The && chain stops at the first bad element, so get<double>() is reached only for a
        // value already known to be a number. Both ends count: [0, 1, 0.5, 1] passes, [0, 1.2,
        // 0.5, 1] does not.
        for (const Json& v : list) ok = ok && v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0;
        if (!ok) {
            r.error("'aura_color' tiene que ser [r, g, b, a] entre 0 y 1");
        } else {
            // Indexing is done only in this branch, where the size is known to be 4. The flag is
            // set along with the colour, so a rank that gives a colour can be told from one that
            // keeps the default.
            rank->aura_color = DataColor{list[0].get<float>(), list[1].get<float>(), list[2].get<float>(),
                                         list[3].get<float>()};
            rank->has_aura_color = true;
        }
    }
    if (r.has("glow")) rank->glow = r.number("glow", 0.0, 4.0);
    if (r.has("sheen")) rank->sheen = r.number("sheen", 0.0, 1.0);
    if (r.has("beam")) rank->beam = r.number("beam", 0.0, 200.0);
    return rank;
}

void read_bosses(const DictReader& root, Config& c) {
    DictReader r = root.reader("bosses");
    r.only_keys({"every", "super_every", "boss", "super"});
    c.bosses_every = r.integer("every", 1);
    c.bosses_super_every = r.integer("super_every", 1);
    // Reads one sub-object per name in BOSS_RANKS. A new rank has to be added there and also to
    // the only_keys list above, or its section would be reported as unknown.
    for (const std::string& name : Config::BOSS_RANKS) c.boss_ranks[name] = read_boss_rank(r.reader(name));
}

void read_mood(const DictReader& root, Config& c) {
    DictReader r = root.reader("mood");
    r.only_keys({"afraid_diff", "per_courage", "pack_bonus", "pack_max", "pack_radius", "night_bonus",
                 "wary_band"});
    // The one value of this section that may be negative, down to -1000; the others start at 0.
    c.mood_afraid_diff = r.integer("afraid_diff", -1000);
    c.mood_per_courage = r.number("per_courage", 0.0);
    c.mood_pack_bonus = r.number("pack_bonus", 0.0);
    c.mood_pack_max = r.integer("pack_max", 0);
    c.mood_pack_radius = r.number("pack_radius", 0.0);
    c.mood_night_bonus = r.number("night_bonus", 0.0);
    c.mood_wary_band = r.number("wary_band", 0.0);
}

// One list of the upgrade section, of max + extra numbers (extra is 0 or 1): nullptr when its
// shape is wrong (already reported). The length is counted without overflow for any max.
const Json* upgrade_list(const DictReader& r, const std::string& key, int64_t max, int extra) {
    const Json& list = r.array(key);
    // The sum is worked out only for a negative max, where adding 0 or 1 cannot overflow. A max of
    // -1 with extra 1 gives 0 and is not negative, while -1 with extra 0 is.
    const bool negative = max < 0 && max + extra < 0;
    // Added as unsigned because the largest int64_t plus 1 does not fit a signed value but does
    // fit here. For max -1 and extra 1 the unsigned sum wraps round to 0, which is the length
    // wanted.
    const uint64_t expected = negative ? 0 : static_cast<uint64_t>(max) + static_cast<uint64_t>(extra);
    bool ok = !negative && list.size() == expected;
    // Checking the type here is what lets read_upgrade call get<double>() on the elements without
    // testing them again.
    for (const Json& v : list) ok = ok && v.is_number();
    if (!ok) {
        // Two calls because the number has a different type in each: a negative count needs the
        // signed sum, and a very large one needs the unsigned value.
        if (negative)
            r.error(strf("'%s' tiene que ser una lista de %d números", {key, max + extra}));
        else
            r.error(strf("'%s' tiene que ser una lista de %d números", {key, expected}));
        return nullptr;
    }
    // Points at the array obtained through the reader and does not copy it, so the caller must use
    // it while the JSON document is alive. An expected length of 0 gives a valid pointer to an
    // empty list, not nullptr.
    return &list;
}

// The list lengths follow from max. With max 3, mult and req_level_add need 4 numbers, one for
// each level from 0 to 3, while success and drop_weights need 3. So max must be read first, and
// changing it in the data means resizing all four lists.
void read_upgrade(const DictReader& root, Config& c) {
    DictReader r = root.reader("upgrade");
    r.only_keys({"max", "mult", "success", "req_level_add", "drop_weights"});
    int64_t m = r.integer("max", 0);
    c.upgrade_max = m;
    if (const Json* list = upgrade_list(r, "mult", m, 1)) {
        for (const Json& e : *list) {
            double v = e.get<double>();
            // A bad value is reported but still pushed, which keeps positions in the vector equal
            // to those in the JSON; from_dict then discards the config.
            if (!(v > 0.0)) r.error("'mult' tiene que ser positivo");
            c.upgrade_mult.push_back(v);
        }
    }
    if (const Json* list = upgrade_list(r, "success", m, 0)) {
        for (const Json& e : *list) {
            double v = e.get<double>();
            // 0 is refused and 1 is accepted. The condition is written as a negated range so that
            // NaN would fail it as well.
            if (!(v > 0.0 && v <= 1.0)) r.error("'success' va de 0 (sin incluir) a 1");
            c.upgrade_success.push_back(v);
        }
    }
    if (const Json* list = upgrade_list(r, "req_level_add", m, 1)) {
        for (const Json& e : *list) {
            int64_t n = 0;
            bool whole = DictReader::to_int64(e, &n);
            // Gives n a defined value when to_int64 refuses the number. That value never reaches a
            // loaded config, since the next test reports the entry because whole is false.
            if (!whole) n = whole_part(e.get<double>());
            if (!whole || n < 0) r.error("'req_level_add' tiene que ser un entero >= 0");
            c.upgrade_req_level_add.push_back(n);
        }
    }
    if (const Json* list = upgrade_list(r, "drop_weights", m, 0)) {
        for (const Json& e : *list) {
            double v = e.get<double>();
            if (!(v > 0.0)) r.error("'drop_weights' tiene que ser positivo");
            c.upgrade_drop_weights.push_back(v);
        }
    }
}

// Appends the entries of one list to pool, which the duplicate check relies on being empty at the
// start. Order is kept as in the JSON.
void read_quality_pool(const DictReader& r, const std::string& name,
                       std::vector<std::shared_ptr<Config::Quality>>& pool) {
    const Json& list = r.array(name);
    for (size_t i = 0; i < list.size(); ++i) {
        DictReader e = r.entry(name, i, list[i]);
        e.only_keys({"key", "min", "max", "step", "slots"});
        auto q = std::make_shared<Config::Quality>();
        q->key = e.string("key");
        q->min = e.number("min", 0.0);
        q->max = e.number("max", 0.0);
        q->step = e.number("step", 0.001);
        // Without the key, slots keeps its default and the slot check below runs on that.
        if (e.has("slots")) q->slots = e.string_array("slots");
        if (!in_vocab(QUALITY_KEYS, q->key))
            e.error(strf("cualidad '%s' desconocida (Qualities.EFFECTS)", {q->key}));
        if (q->min > q->max) e.error("'min' no puede ser mayor que 'max'");
        for (const std::string& slot : q->slots) {
            if (!in_vocab(EQUIP_SLOTS, slot)) e.error(strf("ranura '%s' desconocida", {slot}));
        }
        // Looks only at entries already in the pool, so it must run before the push_back below or
        // each entry would match itself. With keys a, b, a the third entry is reported. The break
        // limits it to one message per entry, and since the search stays in this pool, the same
        // key may appear under both weapon and armor.
        for (const auto& earlier : pool) {
            if (earlier->key == q->key) {
                e.error(strf("'%s' ya está en la lista", {q->key}));
                break;
            }
        }
        // Pushed even when faulty, so that a later entry with the same key is still noticed in the
        // same pass.
        pool.push_back(q);
    }
}

void read_qualities(const DictReader& root, Config& c) {
    DictReader r = root.reader("qualities");
    r.only_keys({"count", "weapon", "armor"});
    DictReader count = r.reader("count");
    count.only_keys(RARITIES);
    for (std::string_view rarity : RARITIES) {
        std::string key(rarity);
        std::pair<float, float> pair = count.range_pair(key, 0.0);
        double lo = pair.first, hi = pair.second;
        // Goes back to the raw numbers because range_pair returns floats, which can hide a
        // fraction: 2.00000001 becomes exactly 2 as a float but is still not whole as a double.
        // When the raw value is not a pair of numbers, the floats from range_pair are used
        // instead.
        const Json& raw = count.get(key);
        if (raw.is_array() && raw.size() == 2 && raw[0].is_number() && raw[1].is_number()) {
            lo = raw[0].get<double>();
            hi = raw[1].get<double>();
        }
        if (hi > static_cast<double>(Config::MAX_QUALITIES) || has_fraction(lo) || has_fraction(hi))
            count.error(strf("'%s' tiene que ser [min, max] enteros de 0 a %d", {key, Config::MAX_QUALITIES}));
        // Stored after any error too; whole_part keeps the conversion defined for values that were
        // just refused, such as one beyond the 64-bit range.
        c.quality_counts[key] = {whole_part(lo), whole_part(hi)};
    }
    read_quality_pool(r, "weapon", c.quality_weapon);
    read_quality_pool(r, "armor", c.quality_armor);
}

void read_block(const DictReader& root, Config& c) {
    DictReader r = root.reader("block");
    r.only_keys({"per_str", "per_def", "max", "pass", "pass_min", "arc_deg", "guard_pass"});
    c.block_per_str = r.number("per_str", 0.0, 1.0);
    if (r.has("per_def")) c.block_per_def = r.number("per_def", 0.0, 1.0);
    c.block_max = r.number("max", 0.0, 1.0);
    c.block_pass = r.number("pass", 0.0, 1.0);
    c.block_pass_min = r.number("pass_min", 0.0, 1.0);
    c.block_arc_deg = r.number("arc_deg", 0.0, 360.0);
    if (r.has("guard_pass")) c.block_guard_pass = r.number("guard_pass", 0.0, 1.0);
    if (c.block_pass_min > c.block_pass) r.error("pass_min no puede ser mayor que pass");
}

void read_path_attributes(const DictReader& root, Config& c) {
    DictReader r = root.reader("path_attributes");
    std::vector<std::string> allowed = {"speed_max"};
    // The accepted keys are speed_max plus every name in PATH_ROWS, so a row added there is
    // accepted and read without further edits here.
    allowed.insert(allowed.end(), Config::PATH_ROWS.begin(), Config::PATH_ROWS.end());
    r.only_keys(allowed);
    c.attack_speed_max = r.number("speed_max", 1.0, 5.0);
    for (const std::string& name : Config::PATH_ROWS) {
        // axe is the one row that may be missing. It then gets no entry at all in path_attributes,
        // so code that looks it up must be ready not to find it. The test comes before the map
        // access below, which would create an empty entry.
        if (name == "axe" && !r.has("axe")) continue;
        DictReader row = r.reader(name);
        row.only_keys(Config::PATH_ROW_KEYS);
        std::map<std::string, double>& out = c.path_attributes[name];
        out["vit"] = row.number("vit", 0.0, 10.0);
        out["ene"] = row.number("ene", 0.0, 10.0);
        out["agi_armor"] = row.number("agi_armor", 0.0, 10.0);
        out["agi_speed"] = row.number("agi_speed", 0.0, 1.0);
    }
}

void read_hybrid(const DictReader& root, Config& c) {
    DictReader r = root.reader("hybrid");
    r.only_keys({"from", "hp_regen_per_ene", "paths"});
    c.hybrid_from = r.integer("from", 0);
    c.hybrid_hp_regen_per_ene = r.number("hp_regen_per_ene", 0.0, 10.0);
    c.hybrid_paths = r.string_array("paths");
}

void read_barrier(const DictReader& root, Config& c) {
    DictReader r = root.reader("barrier");
    r.only_keys({"delay", "regen"});
    c.barrier_delay = r.number("delay", 0.0, 120.0);
    c.barrier_regen = r.number("regen", 0.0, 10.0);
}

void read_party(const DictReader& root, Config& c) {
    DictReader r = root.reader("party");
    r.only_keys({"radius", "bonus"});
    c.party_radius = r.number("radius", 0.0);
    c.party_bonus = r.number("bonus", 0.0);
}

// Every key of this section is optional.
void read_traits(const DictReader& root, Config& c) {
    DictReader r = root.reader("traits");
    r.only_keys({"far_shot_max", "fury_stacks", "fury_speed", "fury_steal", "fury_decay", "fell_mult",
                 "fell_slow", "fell_stun"});
    // Each key has its own has() test, so a section with a single key changes that field and
    // leaves the other defaults as they were.
    if (r.has("far_shot_max")) c.trait_far_shot_max = r.number("far_shot_max", 0.0, 5.0);
    if (r.has("fury_stacks")) c.trait_fury_stacks = r.integer("fury_stacks", 1);
    if (r.has("fury_speed")) c.trait_fury_speed = r.number("fury_speed", 0.0, 1.0);
    if (r.has("fury_steal")) c.trait_fury_steal = r.number("fury_steal", 0.0, 1.0);
    if (r.has("fury_decay")) c.trait_fury_decay = r.number("fury_decay", 0.1, 60.0);
    if (r.has("fell_mult")) c.trait_fell_mult = r.number("fell_mult", 1.0, 10.0);
    if (r.has("fell_slow")) c.trait_fell_slow = r.number("fell_slow", 0.0, 1.0);
    if (r.has("fell_stun")) c.trait_fell_stun = r.number("fell_stun", 0.0, 10.0);
}

// Every key of this section is optional.
void read_duel(const DictReader& root, Config& c) {
    DictReader r = root.reader("duel");
    r.only_keys({"seconds", "countdown", "damage_mult"});
    if (r.has("seconds")) c.duel_seconds = r.number("seconds", 5.0, 600.0);
    if (r.has("countdown")) c.duel_countdown = r.number("countdown", 0.0, 10.0);
    if (r.has("damage_mult")) c.duel_damage_mult = r.number("damage_mult", 0.0, 5.0);
}

void read_goose(const DictReader& root, Config& c) {
    DictReader r = root.reader("goose");
    r.only_keys({"waves", "first", "grow", "forest_from", "forest_share", "pause", "time_limit",
                 "return_after", "assembly_every", "assembly_max", "ability_every", "warn_seconds",
                 "honk_radius", "honk_push", "honk_mult", "charge_length", "charge_seconds",
                 "charge_mult", "eggs_count", "egg_radius", "egg_mult", "feather_count",
                 "feather_mult", "feather_speed", "rage_hp", "rage_every", "tired_after",
                 "tired_seconds", "tired_damage"});
    c.goose_waves = r.integer("waves", 1);
    c.goose_first = r.integer("first", 1);
    c.goose_grow = r.integer("grow", 0);
    c.goose_forest_from = r.integer("forest_from", 0);
    c.goose_forest_share = r.number("forest_share", 0.0, 1.0);
    c.goose_pause = r.number("pause", 0.0, 60.0);
    c.goose_time_limit = r.number("time_limit", 10.0, 3600.0);
    c.goose_return_after = r.number("return_after", 0.0, 600.0);
    c.goose_assembly_every = r.number("assembly_every", 1.0, 600.0);
    c.goose_assembly_max = r.integer("assembly_max", 0);
    c.goose_ability_every = r.number("ability_every", 1.0, 600.0);
    c.goose_warn_seconds = r.number("warn_seconds", 0.1, 10.0);
    c.goose_honk_radius = r.number("honk_radius", 0.5, 30.0);
    c.goose_honk_push = r.number("honk_push", 0.0, 30.0);
    c.goose_honk_mult = r.number("honk_mult", 0.0, 10.0);
    c.goose_charge_length = r.number("charge_length", 1.0, 60.0);
    c.goose_charge_seconds = r.number("charge_seconds", 0.1, 10.0);
    c.goose_charge_mult = r.number("charge_mult", 0.0, 10.0);
    c.goose_eggs_count = r.integer("eggs_count", 1);
    c.goose_egg_radius = r.number("egg_radius", 0.3, 10.0);
    c.goose_egg_mult = r.number("egg_mult", 0.0, 10.0);
    c.goose_feather_count = r.integer("feather_count", 1);
    c.goose_feather_mult = r.number("feather_mult", 0.0, 10.0);
    c.goose_feather_speed = r.number("feather_speed", 1.0, 60.0);
    c.goose_rage_hp = r.number("rage_hp", 0.0, 1.0);
    c.goose_rage_every = r.number("rage_every", 0.1, 1.0);
    // Tiredness is one group: without tired_after the other two are not looked at.
    if (r.has("tired_after")) {
        // Once tired_after is present, the other two are read without a has() test, so they are
        // required along with it.
        c.goose_tired_after = r.integer("tired_after", 0);
        c.goose_tired_seconds = r.number("tired_seconds", 0.5, 60.0);
        c.goose_tired_damage = r.number("tired_damage", 1.0, 10.0);
    }
}

void read_companion(const DictReader& root, Config& c) {
    DictReader r = root.reader("companion");
    r.only_keys({"attack_every", "reach", "follow", "sight", "teleport"});
    c.companion_attack_every = r.number("attack_every", 0.1, 10.0);
    c.companion_reach = r.number("reach", 0.1, 10.0);
    c.companion_follow = r.number("follow", 0.1, 10.0);
    c.companion_sight = r.number("sight", 1.0, 100.0);
    c.companion_teleport = r.number("teleport", 1.0, 200.0);
}

// mob id -> whole number, any key allowed, in the object's own order.
void read_id_map(const DictReader& r, int64_t min_value, std::map<std::string, int64_t>& out) {
    // Iterating with key() only makes sense on an object, so anything else leaves out empty. The
    // caller's reader() call is the place where a wrong shape can be reported.
    if (!r.data->is_object()) return;
    // The loop supplies the names, and integer() then looks each one up again so that the value
    // gets the type and minimum checks. Whether an id belongs to a real mob is not checked here.
    for (auto it = r.data->begin(); it != r.data->end(); ++it) out[it.key()] = r.integer(it.key(), min_value);
}

void read_sea_hunt(const DictReader& root, Config& c) {
    DictReader r = root.reader("sea_hunt");
    r.only_keys({"round_seconds", "alive", "alive_per_player", "respawn_every", "boss_at",
                 "spawn_distance", "points", "weights", "boss", "pvp_steal", "prize_gold",
                 "gold_per_point", "prize_jewel", "harpoon"});
    c.sea_round_seconds = r.number("round_seconds", 30.0);
    c.sea_alive = r.integer("alive", 1);
    c.sea_alive_per_player = r.integer("alive_per_player", 0);
    c.sea_respawn_every = r.number("respawn_every", 0.5);
    c.sea_boss_at = r.number("boss_at", 0.0, 1.0);
    c.sea_spawn_distance = r.number("spawn_distance", 0.0);
    // Points may be 0, but a weight must be at least 1, so a mob is left out by omitting its id
    // and not by giving it weight 0.
    read_id_map(r.reader("points"), 0, c.sea_points);
    read_id_map(r.reader("weights"), 1, c.sea_weights);
    // An empty object passes read_id_map without a message because its loop never runs, so it
    // needs this test. A value that is not an object is passed over here.
    const Json& weights = r.get("weights");
    if (weights.is_object() && weights.empty()) r.error("'weights' no puede estar vacío");
    c.sea_boss = r.string("boss");
    c.sea_pvp_steal = r.number("pvp_steal", 0.0, 1.0);
    c.sea_prize_gold = r.integer("prize_gold", 0);
    c.sea_gold_per_point = r.integer("gold_per_point", 0);
    c.sea_prize_jewel = r.string("prize_jewel");
    // The harpoon has a nested reader like weather, with its own key list; its fields are stored
    // flat in the config under sea_harpoon_ names.
    DictReader h = r.reader("harpoon");
    h.only_keys({"item", "mult", "range", "speed", "radius", "homing", "cooldown"});
    c.sea_harpoon_item = h.string("item");
    c.sea_harpoon_mult = h.number("mult", 0.0, 10.0);
    c.sea_harpoon_range = h.number("range", 1.0, 60.0);
    c.sea_harpoon_speed = h.number("speed", 1.0, 100.0);
    c.sea_harpoon_radius = h.number("radius", 0.05, 3.0);
    c.sea_harpoon_homing = h.number("homing", 0.0, 1.0);
    c.sea_harpoon_cooldown = h.number("cooldown", 0.1, 10.0);
}

}  // namespace

std::shared_ptr<ProgressionConfig> ProgressionConfig::from_dict(const Json& d, ErrorList& errors) {
    // The list may already hold messages from other data, so success is judged by whether it grew
    // during this call and not by whether it is empty.
    const size_t before = errors.size();
    auto c = std::make_shared<ProgressionConfig>();
    DictReader root(d, "progression", errors);
    root.only_keys(KEYS);

    c->max_level = root.integer("max_level", 1);
    read_xp(root, *c);
    read_attributes(root, *c);
    read_hp(root, *c);
    read_mp(root, *c);
    read_armor(root, *c);
    read_damage(root, *c);
    read_mitigation(root, *c);
    read_mob_growth(root, *c);
    read_rarity_map(root.reader("rarity_mult"), c->rarity_mult);
    read_talents(root, *c);
    read_player(root, *c);
    read_difficulty(root, *c);
    read_economy(root, *c);
    read_world(root, *c);
    read_night(root, *c);
    read_mobs(root, *c);
    read_bosses(root, *c);
    read_mood(root, *c);
    read_upgrade(root, *c);
    // This section, traits, duel and sea_hunt may be missing as a whole, in which case their
    // fields keep the struct defaults. The other sections are read without a test. Inside a
    // section that is present, its own required keys still apply.
    if (root.has("qualities")) read_qualities(root, *c);
    read_block(root, *c);
    read_path_attributes(root, *c);
    read_hybrid(root, *c);
    read_barrier(root, *c);
    read_party(root, *c);
    if (root.has("traits")) read_traits(root, *c);
    if (root.has("duel")) read_duel(root, *c);
    read_goose(root, *c);
    read_companion(root, *c);
    if (root.has("sea_hunt")) read_sea_hunt(root, *c);

    // One new message, from any section, discards the config, so callers must handle nullptr and
    // never receive a partly valid object. A check added to a read_ function takes effect only if
    // it reports through the ErrorList.
    if (errors.size() != before) return nullptr;
    return c;
}

}  // namespace virla
