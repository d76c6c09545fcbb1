#pragma once
// The in-game HUD layer: it builds the world-text canvas, the frames, the minimap and
// the quest tracker, shows the banners of level-ups, quests and techniques, turns
// picked-up loot into rising texts and covers the screen while the player is dead.
#include <functional>
#include <memory>
#include <string>

#include "core/rules/item_instance.h"
#include "engine/render/types.h"
#include "engine/scene/tween.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"
#include "game/style/hud_kit.h"

namespace virla {

class Label;
class Minimap;
class Player;
class PlayerFrame;
class QuestTracker;
class SkillBar;
class TargetFrame;
class WorldText;

class HUD : public CanvasLayer {
public:
    static inline const glm::vec2 BANNER_SIZE{560.0f, 104.0f};
    static inline const glm::vec2 FALLEN_SIZE{600.0f, 104.0f};

    explicit HUD(std::string name = "HUD");
    ~HUD() override;

    WeakRef<Player> player;
    // Makes the party frames, placed under the player frame (set by online play; none when unset).
    static inline std::function<std::unique_ptr<Control>()> make_party_frames;

    // A control that fills its parent with a horizontal ribbon fading out at both ends.
    static std::unique_ptr<Control> _ribbon(Color color, Color edge) { return hud::ribbon(color, edge); }
    // Turns the label into a centred title that fills its parent.
    static void _title(Label& label, int size, Color color, Color edge) { hud::title(label, size, color, edge); }

    WorldText* world_text() const { return world_text_; }
    PlayerFrame* player_frame() const { return player_frame_; }
    TargetFrame* target_frame() const { return target_frame_; }
    Minimap* minimap() const { return minimap_; }
    QuestTracker* quest_tracker() const { return tracker_; }
    Control* party_frames() const { return party_frames_; }
    Control* banner() const { return banner_; }
    Label* banner_title() const { return banner_title_; }
    Label* banner_subtitle() const { return banner_sub_; }
    Control* fallen() const { return fallen_; }
    Label* fallen_detail() const { return fallen_detail_; }
    double respawn_left() const { return respawn_left_; }

    void show_banner(const std::string& title, const std::string& subtitle);

protected:
    void ready() override;
    void process(double delta) override;

private:
    void build_banner_();
    void build_fallen_();
    void on_level_up_(int64_t level);
    void on_quest_completed_(const std::string& quest_id);
    void on_skill_learned_(const std::string& skill_id);
    void on_loot_(int64_t gold, const ItemPtr& item);
    void on_died_();
    void on_respawned_();
    void fill_detail_();

    Control* root_ = nullptr;
    WorldText* world_text_ = nullptr;
    PlayerFrame* player_frame_ = nullptr;
    Control* party_frames_ = nullptr;
    TargetFrame* target_frame_ = nullptr;
    Minimap* minimap_ = nullptr;
    QuestTracker* tracker_ = nullptr;
    Control* banner_ = nullptr;
    Label* banner_title_ = nullptr;
    Label* banner_sub_ = nullptr;
    std::shared_ptr<Tween> banner_tween_;
    Control* fallen_ = nullptr;
    Label* fallen_detail_ = nullptr;
    std::shared_ptr<Tween> fallen_tween_;
    std::shared_ptr<Tween> text_tween_;
    double respawn_left_ = 0.0;
    int shown_second_ = -1;
};

// Places the skill bar ("SkillBar") and the HUD ("HUD") under the world scene for the
// local player; the HUD adds the rest. Returns the HUD.
HUD* add_hud(Node* world, Player* player);

}  // namespace virla
