/*
 * Reads one mob object into a MobDef and answers what that mob's numbers are at a given level.
 * from_dict reads the required fields, then the blocks that depend on behaviour or are optional,
 * and leaves the look and animations to read_model. Checks between fields run after the fields
 * they compare, and the def is returned only if the caller's error list did not grow. The *_at
 * methods and xp_for hold no arithmetic: they pass the stored base values to Formulas with the
 * progression config, so scaling is changed there and not here.
 */
#include "core/defs/mob_def.h"

#include <limits>
#include <vector>

#include "core/defs/progression_config.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"

namespace virla {

namespace {

// A colour written [r, g, b, a], each 0 to 1; anything else leaves `out` as it was.
bool parse_color(const Json& v, DataColor* out) {
    if (!v.is_array() || v.size() != 4) return false;
    // Channels are collected in a local array first, so a bad fourth number cannot leave `out`
    // half changed.
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!v[i].is_number()) return false;
        const double x = v[i].get<double>();
        // Written as a negated range so that a NaN, which fails both comparisons, is refused as
        // well.
        if (!(x >= 0.0 && x <= 1.0)) return false;
        c[i] = static_cast<float>(x);
    }
    *out = DataColor{c[0], c[1], c[2], c[3]};
    return true;
}

// Whether a list entry is a whole number that fits a level.
bool whole_level(const Json& v) {
    int64_t n;
    // `n` is looked at only after to_int64 succeeds. The int limits matter because level_range
    // holds ints, and from_dict narrows the values once this check has passed.
    return DictReader::to_int64(v, &n) && n >= std::numeric_limits<int>::min() &&
           n <= std::numeric_limits<int>::max();
}

void read_asset_path(const DictReader& m, const std::string& key, std::string* out) {
    *out = m.string(key);
    if (!out->starts_with(ASSET_PREFIX))
        m.error(strf("'%s' tiene que ser una ruta %s", {key, ASSET_PREFIX}));
}

void read_model(MobDef& mob, const DictReader& r) {
    DictReader m = r.reader("model");
    m.only_keys(MobDef::MODEL_KEYS);
    if (m.has("lift")) mob.model_lift = m.number("lift", -5.0, 5.0);
    read_asset_path(m, "scene", &mob.model_scene);
    // Only the scene is required among the asset paths; mesh, material and library are read when
    // present and otherwise keep the defaults of MobDef.
    if (m.has("mesh")) read_asset_path(m, "mesh", &mob.model_mesh);
    if (m.has("material")) read_asset_path(m, "material", &mob.model_material);
    if (m.has("library")) read_asset_path(m, "library", &mob.model_library);
    if (m.has("mist")) mob.model_mist = m.boolean("mist");
    const std::pair<const char*, DataColor*> colors[] = {
        {"mist_color", &mob.model_mist_color}, {"fx_color", &mob.model_fx_color}};
    for (const auto& [key, color] : colors) {
        if (m.has(key) && !parse_color(m.get(key), color))
            m.error(strf("'%s' tiene que ser [r, g, b, a] entre 0 y 1", {key}));
    }
    if (m.has("cast_bone")) mob.model_cast_bone = m.string("cast_bone");
    mob.model_scale = m.number("scale", 0.0);
    if (mob.model_scale <= 0.0) m.error("'scale' tiene que ser mayor que 0");

    DictReader a = m.reader("anims");
    // The allowed keys are the required roles plus the optional ones, so an unknown role name is
    // caught by only_keys.
    std::vector<std::string> roles = DictReader::key_list(MobDef::ANIMS);
    roles.insert(roles.end(), MobDef::OPTIONAL_ANIMS.begin(), MobDef::OPTIONAL_ANIMS.end());
    a.only_keys(roles);
    for (std::string_view role : MobDef::ANIMS) mob.anims[std::string(role)] = a.string(std::string(role));
    for (std::string_view role : MobDef::OPTIONAL_ANIMS) {
        // An absent optional role gets no entry in `anims`, so a lookup can tell it from a role
        // that was given.
        if (a.has(std::string(role))) mob.anims[std::string(role)] = a.string(std::string(role));
    }
}

}  // namespace

std::shared_ptr<MobDef> MobDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    auto mob = std::make_shared<MobDef>();
    DictReader r(d, DictReader::record_context("mob", d), errors);

    r.only_keys(KEYS);
    mob->id = r.string("id");
    mob->name = r.string("name");
    mob->hp_base = r.integer("hp_base", 1);
    mob->dmg_base = r.integer("dmg_base", 0);
    mob->armor_base = r.integer("armor_base", 0);
    mob->base_xp = r.integer("base_xp", 0);
    mob->detection_radius = r.number("detection_radius", 0.0);
    mob->leash_distance = r.number("leash_distance", 0.0);
    mob->move_speed = r.number("move_speed", 0.0);
    mob->attack_range = r.number("attack_range", 0.0);
    mob->attack_cooldown = r.number("attack_cooldown", 0.0);

    // range_pair applies the minimum of 1 but returns floats, which cannot hold every int:
    // 16777217 would become 16777216. Whole levels are therefore taken again from the raw JSON.
    const std::pair<float, float> levels = r.range_pair("level_range", 1.0);
    const Json& raw_levels = r.get("level_range");
    if (raw_levels.is_array() && raw_levels.size() == 2 && raw_levels[0].is_number() &&
        raw_levels[1].is_number()) {
        // A pair such as [1.5, 4] is refused here; a plain cast to int would quietly turn it into
        // 1 to 4.
        if (!whole_level(raw_levels[0]) || !whole_level(raw_levels[1])) {
            r.error("level_range tiene que tener enteros");
        } else {
            int64_t lo = 0, hi = 0;
            DictReader::to_int64(raw_levels[0], &lo);
            DictReader::to_int64(raw_levels[1], &hi);
            mob->level_range = {static_cast<int>(lo), static_cast<int>(hi)};
        }
    } else {
        // Reached when the raw value is not a list of two numbers; the pair that range_pair
        // returned is used so that reading can go on.
        mob->level_range = {static_cast<int>(levels.first), static_cast<int>(levels.second)};
    }

    mob->behavior = r.string("behavior");
    if (!in_vocab(BEHAVIORS, mob->behavior))
        r.error(strf("behavior '%s' inválido (válidos: %s)", {mob->behavior, vocab_text(BEHAVIORS)}));
    mob->staggerable = r.boolean("staggerable");
    mob->respawn_seconds = r.range_pair("respawn_seconds", 0.0);

    if (mob->behavior == "ranged") {
        mob->projectile_speed = r.number("projectile_speed", 0.0);
        mob->preferred_distance = r.number("preferred_distance", 0.0);
        // Both fields accept 0 in their own range check, so this is where a ranged mob without a
        // moving projectile or a distance to keep is refused.
        if (mob->projectile_speed <= 0.0 || mob->preferred_distance <= 0.0)
            r.error("un enemigo a distancia necesita projectile_speed y preferred_distance > 0");
        if (r.has("cast_time")) mob->cast_time = r.number("cast_time", 0.0, 3.0);
        if (r.has("spell")) {
            DictReader s = r.reader("spell");
            s.only_keys(SPELL_KEYS);
            mob->spell_name = s.string("name");
            mob->spell_dmg_mult = s.number("dmg_mult", 0.0, 10.0);
            mob->spell_radius = s.number("radius", 0.0, 10.0);
            mob->spell_delay = s.number("delay", 0.0, 5.0);
            mob->spell_cooldown = s.number("cooldown", 0.0, 120.0);
            mob->spell_range = s.number("range", 0.0, 40.0);
            // The delay is left out of this check on purpose of its range: 0 is a valid delay,
            // while the other four must be above 0.
            if (mob->spell_dmg_mult <= 0.0 || mob->spell_radius <= 0.0 || mob->spell_cooldown <= 0.0 ||
                mob->spell_range <= 0.0)
                s.error("dmg_mult, radius, cooldown y range del hechizo tienen que ser mayores que 0");
        }
    } else if (r.has("projectile_speed") || r.has("preferred_distance") || r.has("cast_time") ||
               r.has("spell")) {
        // Ranged fields on another behaviour are refused rather than ignored, so data that would
        // have no effect does not go unnoticed.
        r.error("projectile_speed, preferred_distance, cast_time y spell son solo para behavior 'ranged'");
    }

    mob->loot_table = r.string("loot_table");
    if (r.has("knockback")) mob->knockback = r.number("knockback", 0.0, 3.0);
    if (r.has("telegraph")) mob->telegraph = r.boolean("telegraph");
    if (r.has("night_only")) mob->night_only = r.boolean("night_only");
    if (r.has("day_only")) mob->day_only = r.boolean("day_only");
    if (mob->day_only && mob->night_only) r.error("day_only y night_only no pueden ir juntos");

    // Equal values pass: detection 12 with leash 12 is fine, detection 15 with leash 12 is
    // refused.
    if (mob->detection_radius > mob->leash_distance)
        r.error("detection_radius no puede ser mayor que leash_distance");
    if (mob->attack_cooldown <= 0.0 || mob->move_speed <= 0.0 || mob->attack_range <= 0.0)
        r.error("move_speed, attack_range y attack_cooldown tienen que ser mayores que 0");

    // The block is optional as a whole, but once present its three fields are all read without a
    // presence check.
    if (r.has("temperament")) {
        DictReader t = r.reader("temperament");
        t.only_keys(TEMPERAMENT_KEYS);
        mob->courage = t.number("courage", 0.0, 1.0);
        mob->pack = t.boolean("pack");
        mob->flee_hp = t.number("flee_hp", 0.0, 0.9);
    }

    if (r.has("boss")) {
        DictReader b = r.reader("boss");
        b.only_keys(BOSS_KEYS);
        mob->boss_name = b.string("name");
        mob->super_name = b.string("super_name");
        mob->boss_loot_table = b.string("loot_table");
        mob->super_loot_table = b.string("super_loot_table");
        // Presence is tested first so that a missing colour and a malformed one give different
        // messages; parse_color alone returns false for both.
        if (!b.has("aura_color"))
            b.error("falta el campo 'aura_color'");
        else if (!parse_color(b.get("aura_color"), &mob->aura_color))
            b.error("'aura_color' tiene que ser [r, g, b, a] entre 0 y 1");
    }

    read_model(*mob, r);

    // The list may already hold messages from other records, so the size is compared with the
    // count taken at the start and not with zero.
    if (errors.size() != before) return nullptr;
    return mob;
}

int64_t MobDef::hp_at(const ProgressionConfig& cfg, int64_t level, bool night) const {
    return Formulas::mob_hp(cfg, hp_base, level, night);
}

int64_t MobDef::dmg_at(const ProgressionConfig& cfg, int64_t level, bool night) const {
    return Formulas::mob_dmg(cfg, dmg_base, level, night);
}

int64_t MobDef::spell_dmg_at(const ProgressionConfig& cfg, int64_t level, bool night) const {
    // A mob without a spell answers 0 before any formula runs, so callers need not ask has_spell()
    // first.
    if (!has_spell()) return 0;
    return Formulas::mob_spell_dmg(cfg, dmg_base, level, spell_dmg_mult, night);
}

double MobDef::speed_at(const ProgressionConfig& cfg, bool night) const {
    return Formulas::mob_speed(cfg, move_speed, night);
}

// Unlike health, damage and speed, armour takes no night flag and depends only on the base value
// and the level.
int64_t MobDef::armor_at(const ProgressionConfig& cfg, int64_t level) const {
    return Formulas::mob_armor(cfg, armor_base, level);
}

// Both levels are int64_t, so swapping them would still compile; the mob's level comes first.
int64_t MobDef::xp_for(const ProgressionConfig& cfg, int64_t mob_level, int64_t player_level, bool night) const {
    return Formulas::xp_mob(cfg, base_xp, mob_level, player_level, night);
}

// The pointer leads into this object, so writing through it changes the def, and it must not
// outlive the def. Names are those of the members, not the JSON keys: the boss block's "name" is
// reached as "boss_name". Unknown names give nullptr, which callers must check.
std::string* MobDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    if (field == "spell_name") return &spell_name;
    if (field == "boss_name") return &boss_name;
    if (field == "super_name") return &super_name;
    return nullptr;
}

}  // namespace virla
