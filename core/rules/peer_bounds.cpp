/*
 * Derives upper limits from the game data and one character: the damage of a blow, the strength
 * and length of burns, the length of slows, mob damage and the rank level bonus. Most limits are a
 * running maximum over a table. The result of best_blow is the base figure that blow_on adapts to
 * a target and that burn_tick combines with a multiplier such as the one from burn_mult. Nothing
 * is kept between calls, and the character is only read or copied.
 */
#include "core/rules/peer_bounds.h"

#include <algorithm>
#include <cmath>

#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/rules/bosses.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"

namespace virla {

namespace {

constexpr const char* PROBE_BUFF = "peer_bound";
// A roll below every critical chance: the blow is always a critical one.
constexpr double ALWAYS_CRIT = -1.0;

}  // namespace

int64_t PeerBounds::best_blow(const ProgressionConfig& cfg, const CharacterState& c, const SkillMap& skills) {
    // Every damage buff a skill can give, all at once, on a copy of the character.
    double buff_dmg = 0.0;
    for (const auto& [id, s] : skills)
        if (s)
            for (const auto& [key, value] : s->buff_stats)
                if (key == "dmg" && value > 0.0) buff_dmg += value;
    // Running buffs are cleared from the copy so that a skill buff already active is not counted
    // twice, once there and once in buff_dmg.
    CharacterState probe = c;
    probe.buffs.clear();
    if (buff_dmg > 0.0) probe.add_buff(PROBE_BUFF, {{"dmg", buff_dmg}}, 1.0);

    // Neutral floors let a trait only raise the bound: a fell factor of 1.5 and a far-shot bonus
    // of 0.2 give 1.5 x 1.2 = 1.8.
    const double traits = std::max(1.0, cfg.trait_fell_mult) * (1.0 + std::max(0.0, cfg.trait_far_shot_max));
    auto blow = [&](double skill_mult, std::string_view attr) {
        return probe.roll_damage(cfg, skill_mult * traits, 1.0, ALWAYS_CRIT, attr).dmg;
    };
    // The plain blow comes first, so an empty skill table still gives a bound.
    int64_t best = blow(1.0, "");
    for (const auto& [id, s] : skills) {
        if (!s || s->skill_mult <= 0.0) continue;
        // Piercing shots that grow along their line.
        const double pierce = s->falloff > 1.0 ? std::pow(s->falloff, static_cast<double>(std::max<int64_t>(0, s->pierce))) : 1.0;
        // A falloff of 1.1 with a pierce of 3 multiplies the skill by 1.331; a falloff of 1 or
        // less counts as 1, because the first hit is then the strongest.
        best = std::max(best, blow(s->skill_mult * pierce, s->scales));
    }
    if (cfg.sea_harpoon_mult > 0.0) best = std::max(best, blow(cfg.sea_harpoon_mult, ""));
    best = std::max(best, probe.companion_hit(cfg, 1.0));
    return std::max<int64_t>(1, best);
}

int64_t PeerBounds::blow_on(int64_t best, double taken_mult) {
    // A factor that is not finite or not positive counts as neutral, which keeps NaN and infinity
    // away from llround.
    if (!std::isfinite(taken_mult) || taken_mult <= 0.0) taken_mult = 1.0;
    if (taken_mult == 1.0) return best;
    return std::max<int64_t>(1, std::llround(static_cast<double>(best) * taken_mult));
}

double PeerBounds::burn_mult(const ProgressionConfig& cfg, const CharacterState& c, const SkillMap& skills) {
    double most = std::max(0.0, c.talent_bonus(cfg, "burn", "staff"));
    for (const auto& [id, s] : skills)
        if (s && s->burns()) most = std::max(most, s->burn_mult);
    return most;
}

int64_t PeerBounds::burn_tick(int64_t best, double mult) {
    if (mult <= 0.0) return 0;
    return Formulas::burn_tick(best, mult);
}

double PeerBounds::longest_slow(const ProgressionConfig& cfg, const SkillMap& skills) {
    double most = std::max(0.0, cfg.trait_fell_stun);
    for (const auto& [id, s] : skills)
        if (s && s->slows()) most = std::max(most, s->slow_seconds);
    return most;
}

double PeerBounds::longest_burn(const ProgressionConfig& cfg, const SkillMap& skills) {
    double most = std::max(0.0, cfg.talent_burn_seconds);
    for (const auto& [id, s] : skills)
        if (s && s->burns()) most = std::max(most, static_cast<double>(s->burn_seconds));
    return most;
}

int64_t PeerBounds::hardest_mob_blow(const ProgressionConfig& cfg, const MobMap& mobs, int64_t level_cap) {
    int64_t most = 0;
    for (const auto& [id, d] : mobs) {
        if (!d) continue;
        // The cap can only raise the species' own top level, so the default of 0 changes nothing.
        const int64_t top = std::max<int64_t>(d->level_range.second, level_cap);
        // The ordinary mob is measured besides the ranks, so an empty rank table still gives a
        // figure.
        most = std::max({most, d->dmg_at(cfg, top, true), d->spell_dmg_at(cfg, top, true)});
        for (const auto& [rank, r] : cfg.boss_ranks) {
            auto st = Bosses::stats(cfg, rank, d->hp_base, d->dmg_base, d->armor_base, top, true, d->spell_dmg_mult);
            if (st) most = std::max({most, st->dmg, st->spell_dmg});
        }
    }
    return most;
}

int64_t PeerBounds::largest_rank_bonus(const ProgressionConfig& cfg) {
    int64_t most = 0;
    for (const auto& [rank, r] : cfg.boss_ranks)
        if (r) most = std::max(most, r->level_bonus);
    return most;
}

}  // namespace virla
