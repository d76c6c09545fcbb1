#pragma once
// One thing lying on the ground: gold or one item. Gold is taken by walking onto
// it (or a click); an item through `interact`. Every drop is in the group "loot";
// item drops also in "interactables"; shared drops (with a net id) in "net_drops".
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "core/rules/item_instance.h"
#include "engine/physics/collision_object.h"
#include "engine/render/types.h"
#include "game/player/interactable.h"
#include "game/style/loot_colors.h"

namespace virla {

class Label3D;
class SceneTree;
class MeshInstance3D;
class Material;

// In its own namespace: the rules' loot-table entry already holds the name
// `virla::LootDrop`.
namespace world {

class LootDrop : public Area3D, public Interactable {
public:
    static constexpr unsigned LAYER = Interactable::LAYER;  // 8
    // Bodies a gold drop watches: the ground layer and the player's body layer.
    static constexpr unsigned WATCHED_LAYERS = 1 | 2;
    static constexpr float GOLD_PICKUP_RADIUS = 1.6f;
    static constexpr float ITEM_RADIUS = 0.6f;
    static constexpr float NAME_DISTANCE = 9.0f;
    static constexpr float LEGENDARY_BEAM_RADIUS = 0.55f;
    static constexpr float LEGENDARY_SEAL_SIZE = 2.6f;
    static constexpr int LEGENDARY_SPARKS = 16;
    static constexpr float TECHNIQUE_BEAM = 4.0f;
    static constexpr float JEWEL_BEAM = 5.5f;
    static constexpr int64_t HIGH_UPGRADE = 7;
    // Rarity colours in the order the warm-up shows them (the loot colours of the style kit).
    static constexpr const auto& RARITY_COLORS = LootColors::RARITY;
    static const std::map<std::string, float, std::less<>> BEAM_HEIGHT;
    static constexpr const auto& TREE_COLORS = LootColors::TREE;
    static const std::map<std::string, std::string, std::less<>> TECHNIQUE_OBJECTS;
    static constexpr const auto& JEWEL_COLORS = LootColors::JEWEL;

    static constexpr const char* NET_GROUP = "net_drops";
    // Received drops farther than this from the world's centre on any axis are refused.
    static constexpr double FAR = 5000.0;

    // Sends realtime events of shared drops ("pick", "picked"); none outside a session.
    static std::function<void(const std::string& event, const Json& payload)> send_event;
    // The local user id for shared drops: the account's, or the online service's offline id
    // (never empty, so a drop of nobody is never taken for one's own).
    static std::string local_user_id;

    explicit LootDrop(std::string name = "LootDrop");

    int64_t gold = 0;
    ItemPtr item;
    float reach_m = 1.3f;
    std::string net_id;
    std::string net_owner;

    static std::unique_ptr<LootDrop> create_gold(int64_t amount);
    static std::unique_ptr<LootDrop> create_item(ItemPtr instance);
    static LootDrop* spawn_dropped(Node* parent, ItemPtr instance, const glm::vec3& point,
                                   const std::string& id = "", const std::string& owner = "");
    // ---- shared drops of a session. Received drops are known by owner and id.
    // The live shared drop of that owner with that id, or null (an empty id finds nothing).
    static LootDrop* net_drop(SceneTree* tree, const std::string& id, const std::string& owner);
    // "drop" {"d", "i", "p"} from `sender`: lays the item at "p" as the sender's shared drop,
    // beside the local player. Ignored without a local player, for an id without the
    // sender's prefix or one already there, an item that does not read or a bad point.
    static LootDrop* on_drop(SceneTree* tree, const Json& data, const std::string& sender);
    // "pick" {"d"} from `sender`: the owner grants its drop once ("picked" to the asker) and
    // removes its copy.
    static void on_pick(SceneTree* tree, const Json& data, const std::string& sender);
    // "picked" {"d", "to"}, only from the drop's owner: the named player takes it as its own
    // local drop, everyone else removes the copy.
    static void on_picked(SceneTree* tree, const Json& data, const std::string& sender);
    // A player left the session: its shared drops vanish.
    static void forget_owner(SceneTree* tree, const std::string& owner);
    // One's own session ended: one's own shared drops stay as local ones, the others' go.
    static void end_sharing(SceneTree* tree);
    // The drop stops being shared (its id cleared, out of "net_drops").
    void make_local();

    static Color jewel_color(std::string_view item_id) { return LootColors::jewel(item_id); }
    static Color rarity_color(std::string_view rarity) { return LootColors::rarity(rarity); }
    static Color tree_color(std::string_view tree) { return LootColors::tree(tree); }
    // The glow materials made so far, by glow kind.
    static const std::map<std::string, std::vector<std::shared_ptr<Material>>>& glow_materials();

    bool is_gold() const { return gold > 0; }
    // True when the drop went into the character and is gone.
    bool pick_up();
    float reach() const override { return reach_m; }
    void interact() override { pick_up(); }

    // Looks, for tests: the glow kind ("" for none) and whether the label is big.
    const std::string& glow_kind() const { return glow_kind_; }
    bool big_label() const { return big_label_; }
    Label3D* label() const { return label_; }
    MeshInstance3D* body() const { return body_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void build_();
    void add_glow_(const std::string& kind, Color color, float height, int sparks);
    void on_body_entered_(PhysicsBody3D* body);

    bool built_ = false;
    std::string glow_kind_;
    bool big_label_ = false;
    Label3D* label_ = nullptr;
    MeshInstance3D* body_ = nullptr;
    float spin_ = 0.0f;
};

}  // namespace world
}  // namespace virla
