#pragma once
// The in-game test panel: a small window in the bottom-right corner, opened by its gear
// button or F9, that changes the world's hour and clock speed, the character's level,
// gold, points, techniques, builds and forge levels, summons bosses and the world events,
// travels, and keeps the online allow-list. Its class-wide operations serve other windows.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/types.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"
#include "game/services/online.h"

namespace virla {

class BaseButton;
class Button;
class CharacterState;
class HSlider;
class Label;
class LineEdit;
class Mob;
class Node3D;
class NumberField;
class OptionButton;
class PanelContainer;
class Player;
class ScrollContainer;
struct SkillDef;
class TabContainer;
class VBoxContainer;
struct ProgressionConfig;

class AdminPanel : public CanvasLayer {
public:
    // The gear button: a GEAR-sized square whose right edge lies EDGE from the
    // screen's right edge and whose bottom lies ABOVE_XP above the screen's bottom.
    static constexpr int EDGE = 12;
    static constexpr int GEAR = 42;
    static constexpr int ABOVE_XP = 24;
    static constexpr int LAYER = 4;
    static constexpr int WIDTH = 440;
    static constexpr int PAGE_CHROME = 96;
    static constexpr int PLAYERS_PER_PAGE = 6;
    static constexpr const char* ACTION = "toggle_admin";
    static constexpr const char* GEAR_SHADER = "game/ui/admin_gear";
    static inline const std::vector<double> SPEEDS = {0.0, 1.0, 10.0, 60.0, 300.0};
    static inline const std::vector<int64_t> GOLD_STEPS = {1000, 10000};
    static inline const Color CAPTION_COLOR{0.93f, 0.87f, 0.74f, 1.0f};
    struct Place {
        const char* name;  // marked for translation
        glm::vec3 point;
    };
    static const std::vector<Place> PLACES;
    // Where "A la entrada" goes when the party names no entrance of its own.
    static inline const glm::vec3 PARTY_ENTRANCE{0.0f, 0.0f, -116.0f};
    // Whether the world creates the panel (the guide tells of it only then).
    static inline bool ENABLED = true;
    // Shows a floating gain text over an object (set by the HUD's side of the world).
    static inline std::function<void(Node3D*, const std::string&, Color)> gain_text;

    // ---- class-wide operations
    // "en pausa" (translated) for 0 or less, else "×" and the speed with at most one decimal.
    static std::string speed_text(double speed);
    // Every technique skill of the data, in data order.
    static std::vector<const SkillDef*> all_techniques();
    static bool techniques_known(const CharacterState& character);
    // Learns every technique of the data not yet learned, each on a free technique key
    // of its tree, with no requirement tested; the number of techniques in the data.
    static int64_t learn_all_techniques(CharacterState& character, int64_t* newly_learned = nullptr);
    // Rank 1 of every oath still at rank 0 (trees in order), without spending points; the
    // first such tree becomes the virla when there is none. The number of oaths given.
    static int64_t swear_all_paths(CharacterState& character);
    // Adds the step to every equipped item's upgrade level (kept within 0 and the tuning's
    // upgrade_max); how many items changed.
    static int64_t upgrade_equipped(CharacterState& character, const ProgressionConfig& tuning, int64_t step);
    // "Un día dura %s" text of a speed: minutes from 120 s up, else seconds.
    static std::string day_length_text(double speed);
    // The amount with thousands separators ("," in English, "." otherwise).
    static std::string thousands(int64_t amount, const std::string& language);

    AdminPanel();
    ~AdminPanel() override;

    WeakRef<Player> player;

    bool is_open() const { return open_; }
    // Shows the panel when hidden (gear pressed, values refreshed at once), plays
    // "click" and logs; nothing when already shown.
    void open();
    void close();
    void toggle();

    // ---- controls, for the world and its tests
    BaseButton* gear() const { return gear_; }
    PanelContainer* window() const { return window_; }
    TabContainer* tabs() const { return tabs_; }
    ScrollContainer* page_scroll(int index) const;
    Label* clock_label() const { return clock_; }
    Label* phase_label() const { return phase_; }
    Label* speed_label() const { return speed_label_; }
    HSlider* hour_slider() const { return hour_; }
    const std::vector<Button*>& speed_buttons() const { return speed_buttons_; }
    NumberField* level_field() const { return level_; }
    Label* coords_label() const { return coords_; }
    OptionButton* species_picker() const { return species_; }
    Label* players_note() const { return note_; }
    Label* players_page_label() const { return page_label_; }
    LineEdit* mail_field() const { return mail_; }
    LineEdit* name_field() const { return name_; }
    // The shown rows of the allow-list: each the row's text label and its "Sacar" button.
    std::vector<std::pair<Label*, Button*>> player_rows() const;
    // A button of the pages by its shown (untranslated) text, or null.
    Button* button(const std::string& text) const;
    // The glow the gear's shader receives (1 open, 0.5 hovered, else 0).
    float gear_glow() const;

    // ---- actions of the pages (what their buttons run)
    void set_level(int64_t level);
    void give_gold(int64_t amount);
    void heal();
    void reset_points();
    void toggle_techniques();
    void apply_build(const std::string& path_id);
    void forge(int64_t step);
    void add_kills();
    void summon_boss(bool super);
    void teleport(const glm::vec3& point, const std::string& name);
    void goose(const std::string& operation);
    void birthday(const std::string& operation);
    void load_players();
    void turn_players_page(int by);
    void add_player();
    void remove_player(const std::string& mail);
    // The species the boss buttons act on: the picker's, the target's or the nearest mob's.
    std::string boss_species() const;
    int players_page() const { return players_page_; }
    int players_pages() const;
    const std::vector<Online::Player>& players() const { return players_; }

protected:
    void ready() override;
    void process(double delta) override;
    void input(InputEvent& event) override;

private:
    void build_();
    void build_time_page_(VBoxContainer* page);
    void build_character_page_(VBoxContainer* page);
    void build_world_page_(VBoxContainer* page);
    void build_players_page_(VBoxContainer* page);
    void update_();
    void fit_pages_();
    void show_players_();
    void set_text_(Label* label, const std::string& text);
    VBoxContainer* add_page_(const std::string& title);
    Button* add_button_(Control* row, const std::string& text, const std::string& tooltip, std::function<void()> run);
    Label* add_caption_(Control* row, const std::string& text, float width = 46.0f);
    Control* add_row_(VBoxContainer* page, const std::string& caption, float width = 46.0f);
    CharacterState* character_() const;
    Player* live_player_() const;

    bool open_ = false;
    bool built_ = false;
    Control* root_ = nullptr;
    BaseButton* gear_ = nullptr;
    PanelContainer* window_ = nullptr;
    TabContainer* tabs_ = nullptr;
    std::vector<ScrollContainer*> scrolls_;
    Label* clock_ = nullptr;
    Label* phase_ = nullptr;
    Label* speed_label_ = nullptr;
    HSlider* hour_ = nullptr;
    bool dragging_hour_ = false;
    std::vector<Button*> speed_buttons_;
    NumberField* level_ = nullptr;
    int64_t level_shown_ = -1;
    Label* coords_ = nullptr;
    OptionButton* species_ = nullptr;
    std::vector<std::string> species_ids_;
    std::map<std::string, Button*> buttons_;
    // Players page.
    Label* note_ = nullptr;
    VBoxContainer* rows_ = nullptr;
    Label* page_label_ = nullptr;
    LineEdit* mail_ = nullptr;
    LineEdit* name_ = nullptr;
    std::vector<Online::Player> players_;
    int players_page_ = 0;
    bool players_loaded_ = false;
};

}  // namespace virla
