#pragma once
// Summons a species' boss when the player has killed enough of it, and for quests
// that ask for one; at most one boss of a species lives at a time; bosses of
// seasonal species leave when their time ends and stay due.
#include <map>
#include <optional>
#include <random>
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene/node.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Mob;
struct MobDef;

class BossDirector : public Node {
public:
    static BossDirector* instance;
    static constexpr const char* NAME = "BossDirector";
    static constexpr const char* COUNTED = "boss_counted";
    static constexpr float SAFE_GAP = 4.0f;

    explicit BossDirector(std::string name = NAME);
    ~BossDirector() override;

    static BossDirector* ensure(Node* parent);
    // Whether a species is in season under the night flag now.
    static bool _active_now(const MobDef& def);

    Mob* summon(const std::string& mob_id, const std::string& rank, std::optional<glm::vec3> at = std::nullopt,
                int64_t level_max = -1);
    Mob* alive_boss(const std::string& mob_id) const;
    // Tries every species (not from a kill).
    void check_all();
    std::optional<glm::vec3> spawn_point(const std::string& mob_id);
    std::mt19937& rng() { return rng_; }

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void on_killed_(Node* node);
    void try_summon_(const std::string& mob_id, bool from_kill);
    void on_season_();

    std::map<std::string, WeakRef<Mob>> live_;
    std::map<std::string, glm::vec3> last_death_;
    std::mt19937 rng_{0x626f7373u};
};

}  // namespace virla
