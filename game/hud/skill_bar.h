#pragma once
// The action bar at the bottom of the screen: five skill slots and two potion slots on
// a wooden plaque, the health and mana orbs, the experience bar, the barrier number and
// the toast line of short messages. Its tables describe techniques for other windows.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/defs/skill_def.h"
#include "engine/render/texture.h"
#include "engine/render/types.h"
#include "engine/scene/tween.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"
#include "engine/ui/canvas.h"
#include "game/style/skill_text.h"

namespace virla {

class Label;
class Player;
class ShaderRect;

class SkillBar : public CanvasLayer {
public:
    static constexpr float SLOT = 56.0f;
    static constexpr float ORB = 118.0f;
    static constexpr float XP_HEIGHT = 16.0f;
    static constexpr float ORB_OVERLAP = 26.0f;
    static constexpr int SKILL_KEYS = 5;
    static constexpr double FLASH_TIME = 0.4;
    static constexpr int EMPTY = SkillText::EMPTY;
    static constexpr double TOAST_STAY = 1.3;
    static constexpr double TOAST_FADE = 0.45;
    static constexpr double POTION_EVERY = 0.25;
    // Our UI shaders (the talent window shares the slot shader and its atlas).
    static constexpr const char* SLOT_SHADER = "ui/action_slot";
    static constexpr const char* ORB_SHADER = "ui/orb";
    static constexpr const char* BAR_SHADER = "ui/hud_bar";

    struct Potion {
        std::string effect;
        std::string key;     // the default key text
        std::string action;  // the input action that drinks it
        int icon;
        std::string name;  // translated when shown
    };
    static const std::vector<Potion> POTIONS;
    static constexpr const auto& ICONS = SkillText::ICONS;
    static constexpr const auto& BUFF_TEXT = SkillText::BUFF_TEXT;
    static constexpr const auto& BUFF_PERCENT = SkillText::BUFF_PERCENT;

    static Color slot_color(double remaining, int icon, bool unusable, double flash);
    static int icon_of(const std::string& skill_id) { return SkillText::icon_of(skill_id); }
    static TexturePtr icon_texture(const SkillDef* skill) { return SkillText::icon_texture(skill); }
    static std::vector<std::string> skill_lines(const SkillDef& skill) { return SkillText::lines(skill); }
    // The shared material of every action slot (atlas set).
    static CanvasMaterialPtr slot_material();

    struct Slot {
        std::string kind;  // "skill" or "potion"
        int key = 0;
        std::string id;
        const SkillDef* skill = nullptr;
        int icon = EMPTY;
        ShaderRect* control = nullptr;
        Label* key_label = nullptr;
        Label* corner = nullptr;
        Label* seconds = nullptr;
        double flash = 0.0;
        bool cooling = false;
        int shown_seconds = -1;
        int64_t potions = -1;
    };

    explicit SkillBar(std::string name = "SkillBar");
    ~SkillBar() override;

    WeakRef<Player> player;

    const std::vector<Slot>& slots() const { return slots_; }
    float health_fill() const { return hp_fill_; }
    float mana_fill() const { return mp_fill_; }
    ShaderRect* health_orb() const { return hp_orb_; }
    ShaderRect* mana_orb() const { return mp_orb_; }
    ShaderRect* xp_bar() const { return xp_; }
    Label* xp_label() const { return xp_label_; }
    Label* toast_label() const { return toast_label_; }
    Control* toast() const { return toast_; }
    Label* barrier_label() const { return barrier_; }
    Control* plaque() const { return plaque_; }
    const std::string& shown_tree() const { return tree_; }

    // Reassigns the skill slots from the player's keys.
    void assign_slots();
    void show_toast(const std::string& text);

protected:
    void ready() override;
    void process(double delta) override;

private:
    Control* root_() const { return root_ctl_; }
    void build_();
    void layout_();
    void count_potions_();
    // The orbs' tooltips, with the potion keys bound now.
    void orb_tips_();
    void update_slots_(double delta);
    void update_orbs_(double delta);
    void update_xp_();
    void update_keys_();
    void click_(Slot& slot);
    bool can_take_(const DragData& data) const;
    void take_(int key, const DragData& data);

    Control* root_ctl_ = nullptr;
    Control* plaque_ = nullptr;
    std::vector<Slot> slots_;
    ShaderRect* hp_orb_ = nullptr;
    ShaderRect* mp_orb_ = nullptr;
    std::pair<int64_t, int64_t> hp_shown_{0, 0};
    std::pair<int64_t, int64_t> mp_shown_{0, 0};
    Label* hp_text_ = nullptr;
    Label* mp_text_ = nullptr;
    ShaderRect* xp_ = nullptr;
    Label* xp_label_ = nullptr;
    Label* barrier_ = nullptr;
    Control* toast_ = nullptr;
    Label* toast_label_ = nullptr;
    std::shared_ptr<Tween> toast_tween_;
    CanvasMaterialPtr slot_mat_, orb_mat_, bar_mat_;
    std::string tree_;
    bool tree_known_ = false;
    float hp_fill_ = 1.0f, mp_fill_ = 1.0f, hit_flash_ = 0.0f;
    std::pair<int64_t, int64_t> xp_shown_{-1, -1};
    double potion_wait_ = 0.0;
    glm::vec2 laid_for_{-1.0f};
};

}  // namespace virla
