#pragma once
// Dressed kitten bodies for the dressing tests: the shipped data, the art set, and
// bodies assembled the way the game assembles them (model with its rig, view,
// controller and looks under one root).
#include <memory>
#include <string>
#include <vector>

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "engine/anim/skin.h"
#include "engine/io/files.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/character/kitten_look.h"
#include "game/services/data_registry.h"

namespace virla::test {

inline DataRegistry& shipped_data() {
    static DataRegistry* reg = [] {
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::install();
        auto* r = new DataRegistry();
        log::set_sink([](log::Level, const std::string&) {});
        r->load_all();
        log::set_sink(nullptr);
        DataRegistry::instance = r;
        return r;
    }();
    DataRegistry::instance = reg;
    return *reg;
}

struct Body {
    Node3D* root = nullptr;
    CharacterModel* model = nullptr;
    EquipmentView* view = nullptr;
    EquipmentController* equipment = nullptr;
    KittenAppearance* look = nullptr;
    Skeleton3D* skeleton() const { return model->skeleton(); }
};

// A kitten body as the game builds it, added under `parent`.
inline Body make_body(Node* parent, const glm::vec3& at = glm::vec3(0.0f), const std::string& name = "Kitten") {
    Body b;
    auto root = std::make_unique<Node3D>(name);
    root->set_position(at);
    auto model = std::make_unique<CharacterModel>("Model");
    model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
    b.model = root->add_child(std::move(model));
    b.view = root->make_child<EquipmentView>("EquipmentView");
    b.equipment = root->make_child<EquipmentController>("EquipmentController");
    b.look = root->make_child<KittenAppearance>("KittenAppearance");
    b.root = parent->add_child(std::move(root));
    b.view->model = b.model;
    b.view->equipment = b.equipment;
    b.view->kitten = b.look;
    b.look->model = b.model;
    b.equipment->skeleton = b.model->skeleton();
    return b;
}

inline ItemPtr item(const std::string& id, const std::string& rarity = "common", int64_t upgrade = 0) {
    auto def = shipped_data().items.get(id);
    return def ? ItemInstance::make(def, rarity, 1, upgrade) : nullptr;
}

inline void wear(CharacterState& c, const std::string& slot, const std::string& id, const std::string& rarity = "common",
                 int64_t upgrade = 0) {
    c.inventory.equipped[slot] = item(id, rarity, upgrade);
}

// A character in full gear: the five pieces of a set, a cape, a weapon and, for blades, a shield.
inline CharacterPtr geared(const std::string& set, const std::string& cape, const std::string& weapon,
                           const std::string& offhand = "", int64_t upgrade = 0, const std::string& rarity = "rare") {
    auto c = CharacterState::create(*shipped_data().progression, "Mishi");
    const std::vector<std::pair<std::string, std::string>> slots = {
        {"head", "helm_" + set}, {"chest", "chest_" + set}, {"legs", "legs_" + set}, {"hands", "hands_" + set}, {"feet", "feet_" + set}};
    for (const auto& [slot, id] : slots) wear(*c, slot, id, rarity, upgrade);
    if (!cape.empty()) wear(*c, "back", cape, rarity, upgrade);
    if (!weapon.empty()) wear(*c, "weapon", weapon, rarity, upgrade);
    if (!offhand.empty()) wear(*c, "offhand", offhand, rarity, upgrade);
    return c;
}

// Live (not retired) children of a node with a name.
inline int live_children(const Node* n, const std::string& name) {
    int k = 0;
    for (const auto& c : n->children())
        if (c->name().rfind(name, 0) == 0 && !c->is_queued_for_deletion()) ++k;
    return k;
}

}  // namespace virla::test
