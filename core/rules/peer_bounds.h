#pragma once
// How much another player's reports may claim: the hardest single blow its character can
// land, the hottest burn tick and the longest slows and burns the data allows, and the
// hardest blow any mob can deal. What a peer sends beyond these is cut down to them.
#include <cstdint>

#include "core/rules/game_data.h"

namespace virla {

class CharacterState;
struct ProgressionConfig;

struct PeerBounds {
    // The largest damage one hit of this character can deal before the target's armour and
    // its damage-taken factor: every skill of the data at the top of the weapon's roll as a
    // critical hit, with every damage buff a skill can give and the largest trait factors,
    // the companion's best bite and the sea-hunt harpoon.
    static int64_t best_blow(const ProgressionConfig& cfg, const CharacterState& c, const SkillMap& skills);
    // The blow above on a target that takes `taken_mult` of the player's damage.
    static int64_t blow_on(int64_t best, double taken_mult);
    // The largest burn multiplier of the skills and this character's talents.
    static double burn_mult(const ProgressionConfig& cfg, const CharacterState& c, const SkillMap& skills);
    // The hottest burn tick a blow of `best` can light.
    static int64_t burn_tick(int64_t best, double burn_mult);
    // The longest slow and the longest burn the data gives (seconds).
    static double longest_slow(const ProgressionConfig& cfg, const SkillMap& skills);
    static double longest_burn(const ProgressionConfig& cfg, const SkillMap& skills);
    // The hardest blow or spell any species can deal, as the strongest boss rank at its top
    // level at night (`level_cap` raises the top, as quest bosses do).
    static int64_t hardest_mob_blow(const ProgressionConfig& cfg, const MobMap& mobs, int64_t level_cap = 0);
    // The largest level bonus of the boss ranks.
    static int64_t largest_rank_bonus(const ProgressionConfig& cfg);
};

}  // namespace virla
