#pragma once
// The world's "Loot" object: turns every mob death it sees into drops on the
// ground (gold, an item with rolled rarity, upgrade and qualities, technique
// books, jewels, companions) and announces the rare ones. All chance is in the
// rules; this object draws the rolls, applies the night, gold-find and boss
// multipliers and places the drops on the floor below where the mob died.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <glm/vec3.hpp>

#include "core/rules/item_instance.h"
#include "engine/render/types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"

namespace virla {

class Mob;
struct ItemDef;
namespace world {
class LootDrop;
}

class LootSystem : public Node3D {
public:
    static constexpr float SCATTER = 0.8f;
    static constexpr double ANNOUNCE_DELAY = 0.6;

    explicit LootSystem(std::string name = "Loot");

    // Rolls in [0, 1); a seeded generator unless a source is given (tests).
    std::function<double()> roll_source;
    void set_seed(std::uint64_t seed) { rng_.seed(seed); }

    // A floating gain text over the mob (text, colour, delay); the HUD shows it.
    Signal<Node3D*, const std::string&, Color, double> announced;

    // Handles one death as `mob_killed` does.
    void on_mob_killed(Node* mob);
    void drop_technique(const std::shared_ptr<const ItemDef>& def, Node3D* mob);
    void drop_jewel(const std::shared_ptr<const ItemDef>& def, Node3D* mob);
    void drop_companion(const std::string& item_id, Node3D* mob);

    // The floor height below a point (a downward ray against the ground layer),
    // or `fallback` when nothing is there.
    float floor_below(const glm::vec3& point, float fallback) const;

protected:
    void ready() override;

private:
    double roll_();
    void boss_loot_(Mob* mob);
    // Places a drop around the mob within `scatter` on each side, on the floor.
    world::LootDrop* place_(std::unique_ptr<world::LootDrop> drop, Node3D* mob, float scatter);
    ItemPtr make_item_(const std::shared_ptr<const ItemDef>& def, const std::string& rarity, int64_t upgrade);
    void companion_roll_(Mob* mob, const std::string& table_id, double item_mult);
    void play_(const std::string& cue);

    std::mt19937_64 rng_{0x5eedULL};
};

}  // namespace virla
