#pragma once
// The village's service points: places the player uses by walking up to them.
// Each is a trigger area in the group "interactables" on the usable-object layer
// (bit 8), watching nothing itself, with a pick shape that a click ray can hit,
// a `reach` and `interact`. Place one, set its fields before it enters the tree.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/rules/character_state.h"
#include "engine/physics/collision_object.h"
#include "engine/render/types.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"
#include "game/player/interactable.h"

namespace virla {

class Label3D;
class NpcCharacter;
struct ItemDef;

// The shared contract: group, layer, no mask, no monitoring, one pick shape child.
class InteractArea : public Area3D, public Interactable {
public:
    static constexpr unsigned LAYER = Interactable::LAYER;  // 8, as loot drops
    static constexpr const char* GROUP = "interactables";
    static inline const Color NAME_COLOR{1.0f, 0.88f, 0.6f, 1.0f};

    InteractArea(std::string name, float reach, Shape3D shape, float shape_height);

    float reach_m;
    float reach() const override { return reach_m; }

protected:
    void enter_tree() override;
    // The name label above the point, its last line at `height` (each line a label).
    Label3D* add_name_label(const std::string& text, Color color, float height);

private:
    bool built_ = false;
};

// Opens the quest dialog for its giver. The dialog listens to `dialog_requested`.
class QuestGiver : public InteractArea {
public:
    // Whoever shows the quest dialog connects here (the giver asking to open it).
    static Signal<QuestGiver*> dialog_requested;

    explicit QuestGiver(std::string name = "QuestGiver");

    std::string giver_id;
    float label_height = 2.25f;
    WeakRef<NpcCharacter> npc;

    void interact() override;
    // "?" with a quest ready to hand in, else "!" with one available at the
    // character's level, else "".
    std::string mark() const;
    void celebrate();
    // The giver's name from the quest data, or its id.
    std::string shown_name() const;
    Label3D* name_label() const { return name_label_; }
    Label3D* mark_label() const { return mark_label_; }
    void refresh_mark();

protected:
    void enter_tree() override;

private:
    Label3D* name_label_ = nullptr;
    Label3D* mark_label_ = nullptr;
};

// A shop: using it emits `shop_opened` of the event bus with itself.
class Vendor : public InteractArea {
public:
    static inline const Color LESSON_COLOR{1.0f, 0.82f, 0.25f, 1.0f};

    explicit Vendor(std::string name = "Vendor");

    std::string vendor_id;
    float label_height = 2.25f;
    WeakRef<NpcCharacter> npc;

    void interact() override;
    // Whether the stock holds any technique item.
    bool teaches_techniques() const;
    // The stock's technique definitions the character may learn now, in stock order.
    std::vector<std::shared_ptr<const ItemDef>> lessons_for(const CharacterState& character) const;
    void celebrate();
    Label3D* name_label() const { return name_label_; }
    Label3D* mark_label() const { return mark_label_; }
    void refresh_mark();

protected:
    void enter_tree() override;

private:
    Label3D* name_label_ = nullptr;
    Label3D* mark_label_ = nullptr;
};

// The stash: emits `stash_opened` with itself.
class StashChest : public InteractArea {
public:
    explicit StashChest(std::string name = "StashChest");
    void interact() override;
};

// The sample chest: emits `catalog_opened` with itself. Removes itself on entering
// while `ENABLED` is false.
class CatalogChest : public InteractArea {
public:
    static bool ENABLED;
    explicit CatalogChest(std::string name = "CatalogChest");
    void interact() override;

protected:
    void enter_tree() override;
};

// A guide spot: emits `guide_opened` with the empty topic.
class GuideSpot : public InteractArea {
public:
    explicit GuideSpot(std::string name = "GuideSpot");
    void interact() override;
    Label3D* mark_label() const { return mark_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    Label3D* mark_ = nullptr;
    double t_ = 0.0;
};

// The path altar: presses and releases the input action "talent_window".
// Four pedestals carry the weapons of the four trees, floating and turning.
class PathAltar : public InteractArea {
public:
    static constexpr std::array<std::string_view, 4> TREES = {"blade", "bow", "staff", "axe"};
    static constexpr float PEDESTAL_RADIUS = 0.95f;
    static constexpr float PEDESTAL_TOP = 1.22f;
    static constexpr float FLOAT_HEIGHT = 0.62f;
    static constexpr float BOB = 0.06f;
    struct Weapon {
        std::string_view model;
        float length;
    };
    static constexpr std::array<Weapon, 4> WEAPONS = {{
        {"assets/third_party/murvelotan_weapons/Sword.glb", 1.1f},
        {"assets/third_party/murvelotan_weapons/Bow_Wooden.glb", 1.05f},
        {"assets/game/weapons/wizard_staff", 1.2f},
        {"assets/third_party/murvelotan_weapons/Axe_Small.glb", 0.9f},
    }};

    explicit PathAltar(std::string name = "PathAltar");
    void interact() override;
    // Ground offset of pedestal `index` (0 to 3).
    static glm::vec3 pedestal_spot(int index);
    Node3D* holder(int index) const { return index >= 0 && index < 4 ? holders_[index] : nullptr; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void fit_weapon_(Node3D* holder, const std::string& path, float length);
    std::array<Node3D*, 4> holders_{};
    double t_ = 0.0;
};

}  // namespace virla
