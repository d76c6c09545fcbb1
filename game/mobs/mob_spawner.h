#pragma once
// Keeps a small group of one species alive around a point: fills it on entering,
// replaces the dead after the species' respawn time, respects the region's caps on
// live and awake mobs, puts its mobs to sleep while nobody is near and follows day
// and night for seasonal species. Also the one way to build a mob of a species.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Mob;
struct MobDef;

class MobSpawner : public Node3D {
public:
    static constexpr const char* GROUP = "mob_spawners";
    static constexpr double CHECK_EVERY = 0.5;
    static constexpr double RETRY = 5.0;

    explicit MobSpawner(std::string name = "MobSpawner");

    // --- Settings ---
    std::string mob_id = "rastrero";
    int count = 3;
    float radius = 5.0f;
    int level_min = 1;
    int level_max = 4;
    float sleep_distance = 35.0f;

    // A mob of a species at a level, not yet in the scene.
    static std::unique_ptr<Mob> create_mob(const MobDef& def, int64_t level);

    // Mobs of the group "mobs" that are not dead, and of those the ones awake.
    static int alive_in_region(const Node* anywhere);
    static int awake_in_region(const Node* anywhere);

    // --- Reading ---
    bool awake() const { return awake_; }
    std::vector<Mob*> members() const;
    // The level bounds used, after narrowing by the species' range.
    std::pair<int, int> level_bounds() const;
    int pending_attempts() const { return pending_; }
    std::mt19937& rng() { return rng_; }

    // One spawn attempt now.
    void spawn_attempt(bool mist = true);

protected:
    void enter_tree() override;
    void ready() override;
    void process(double delta) override;

private:
    const MobDef* def_() const;
    bool in_season_() const;
    void schedule_(double seconds);
    void on_died_(Mob* mob);
    void sleep_check_();
    void set_awake_(bool on);
    void on_season_();

    std::vector<WeakRef<Mob>> members_;
    double check_in_ = 0.0;
    bool awake_ = true;
    bool broken_ = false;
    bool range_warned_ = false;
    int pending_ = 0;
    std::mt19937 rng_;
};

}  // namespace virla
