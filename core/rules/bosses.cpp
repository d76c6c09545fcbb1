/*
 * Decides when a boss is due and works out its numbers from the rank entries in ProgressionConfig.
 * The methods keep no state: the caller brings the counts, and the string that rank returns is the
 * key that stats, xp and aura_color look up. An unknown rank leaves stats without a result, while
 * xp falls back to a factor of 1 and aura_color to the species colour.
 */
#include "core/rules/bosses.h"

#include "core/defs/progression_config.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"

namespace virla {

namespace {

const ProgressionConfig::BossRank* find_rank(const ProgressionConfig& cfg, const std::string& rank) {
    auto it = cfg.boss_ranks.find(rank);
    return it == cfg.boss_ranks.end() ? nullptr : it->second.get();
}

int64_t scaled(int64_t v, double factor) { return round_to_int(static_cast<double>(v) * factor); }

}  // namespace

bool Bosses::due(int64_t kills, int64_t summoned, int64_t every) {
    if (every <= 0) return false;
    // Floor division, also for a negative count.
    int64_t q = kills / every;
    // Integer division truncates toward zero: kills -5 with every 10 gives 0 and remainder -5, so
    // q is lowered to -1.
    if (kills % every != 0 && kills < 0) --q;
    return q > summoned;
}

std::string Bosses::rank(int64_t n, int64_t super_every) {
    // Zero is a multiple of any number, so without n > 0 a count of 0 would give "super".
    if (super_every > 0 && n > 0 && n % super_every == 0) return "super";
    return "boss";
}

std::optional<Bosses::Stats> Bosses::stats(const ProgressionConfig& cfg, const std::string& rank, int64_t base_hp,
                                           int64_t base_dmg, int64_t base_armor, int64_t level_max, bool night,
                                           double spell_factor) {
    const ProgressionConfig::BossRank* r = find_rank(cfg, rank);
    if (!r) return std::nullopt;
    Stats s;
    s.rank = rank;
    // Set before the pools, because the formulas below take s.level, not level_max.
    s.level = level_max + r->level_bonus;
    s.hp = scaled(Formulas::mob_hp(cfg, base_hp, s.level, night), r->hp);
    s.dmg = scaled(Formulas::mob_dmg(cfg, base_dmg, s.level, night), r->dmg);
    s.armor = scaled(Formulas::mob_armor(cfg, base_armor, s.level), r->armor);
    s.xp_mult = r->xp;
    s.gold_mult = r->gold;
    s.scale = r->scale;
    s.speed = r->speed;
    s.sight = r->sight;
    s.spell_radius = r->spell_radius;
    s.glow = r->glow;
    s.sheen = r->sheen;
    s.beam = r->beam;
    // Spell damage takes the rank's dmg factor too; there is no separate one.
    s.spell_dmg =
        spell_factor > 0.0 ? scaled(Formulas::mob_spell_dmg(cfg, base_dmg, s.level, spell_factor, night), r->dmg) : 0;
    return s;
}

int64_t Bosses::xp(const ProgressionConfig& cfg, const std::string& rank, int64_t base_xp, int64_t mob_level,
                   int64_t player_level, bool night) {
    const ProgressionConfig::BossRank* r = find_rank(cfg, rank);
    return scaled(Formulas::xp_mob(cfg, base_xp, mob_level, player_level, night), r ? r->xp : 1.0);
}

DataColor Bosses::aura_color(const ProgressionConfig& cfg, const std::string& rank, const DataColor& species) {
    const ProgressionConfig::BossRank* r = find_rank(cfg, rank);
    return r && r->has_aura_color ? r->aura_color : species;
}

}  // namespace virla
