#pragma once
// The main menu, the program's first scene and the one leaving the world returns to:
// the campfire stage with one seat per save slot, the select screen with its plaques and
// notebook, the character creator, the delete question, the fade cover and the loading
// line. Here the player picks a character, creates one, deletes one and enters the world.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "core/rules/character_state.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"
#include "engine/scene/weak_ref.h"
#include "game/world/world_pack.h"

namespace virla {

class Button;
class CanvasLayer;
class CharacterCreator;
class CharacterSelectStage;
class Control;
class GameState;
class Label;
class OnlineWindow;
class PanelContainer;
class ProgressBar;
class SceneRegistry;
class Tween;

class MainMenu : public Node {
public:
    enum class Mode { SELECT, CREATE, CONFIRM, LEAVING };

    static constexpr const char* PATH = "game/ui/main_menu";
    static constexpr float DRAG_SPEED = 0.01f;
    static constexpr double ZOOM_STEP = 0.2;
    static inline const Color DAMAGED{1.0f, 0.62f, 0.52f, 1.0f};
    static constexpr float NOTEBOOK_WIDTH = 280.0f;
    static constexpr float NOTEBOOK_AT = 0.94f;
    static constexpr int DARK_FRAMES = 2;
    // Code points of a damaged slot's reason shown in the notebook.
    static constexpr size_t DAMAGE_REASON_LIMIT = 120;
    static constexpr const char* AMBIENCE = "assets/game/audio/forest_loop.wav";

    // The screen in pixels, as the program's loop draws it (1280 x 720 when unset).
    static inline std::function<glm::vec2()> screen_size;
    // Where the game runs: "web", "web_android" or "web_ios" on the web build (a desktop or
    // a phone browser), "celu" on the phone build, "" on a computer. Tests may replace it.
    static inline std::function<std::string()> platform;
    static std::string platform_now();
    // The 3D multisampling setting, remembered and switched off while the menu shows.
    static inline std::function<int()> get_msaa;
    static inline std::function<void(int)> set_msaa;

    // Registers the scene under GameState::MENU and PATH.
    static void install(SceneRegistry& registry);

    MainMenu();
    ~MainMenu() override;

    // --- Public operations ---
    void select_slot(int index);
    void open_creator(int index = -1, const CharacterState* preset = nullptr);
    void skip_intro();
    void ask_delete();

    // --- Read by tests and the program ---
    Mode mode() const { return mode_; }
    int selected() const { return selected_; }
    int hovered() const { return hovered_; }
    int creating_slot() const { return target_; }
    bool taken(int i) const { return chars_[i] != nullptr; }
    bool damaged(int i) const { return !chars_[i] && !problems_[i].empty(); }
    bool free(int i) const { return !chars_[i] && problems_[i].empty(); }
    const CharacterPtr& character(int i) const { return chars_[i]; }
    const std::string& problem(int i) const { return problems_[i]; }
    const std::deque<int>& pending() const { return pending_; }
    CharacterSelectStage* stage() const { return stage_; }
    CharacterCreator* creator() const { return creator_; }
    Button* enter_button() const { return enter_; }
    Button* create_button() const { return create_; }
    Button* delete_button() const { return delete_; }
    Button* confirm_delete_button() const { return confirm_delete_; }
    Button* cancel_delete_button() const { return cancel_delete_; }
    Control* select_screen() const { return select_; }
    Control* delete_question() const { return question_; }
    Control* fade() const { return fade_; }
    Label* status() const { return status_; }
    Label* loading() const { return loading_; }
    Label* phone_note() const { return phone_note_; }
    Control* top_row() const { return top_row_; }
    Control* update_notice() const { return notice_.get(); }
    Label* info_name() const { return info_name_; }
    Label* info_line() const { return info_line_; }
    Label* info_detail() const { return info_detail_; }
    Label* question_title() const { return question_title_; }
    Label* question_text() const { return question_text_; }
    ProgressBar* xp_bar() const { return xp_; }
    Control* intro_title() const { return intro_title_; }
    struct Plaque {
        PanelContainer* panel = nullptr;
        Label* title = nullptr;
        Label* line = nullptr;
    };
    const Plaque& plaque(int i) const { return plaques_[i]; }
    int frames_without_3d() const { return dark_frames_; }
    // The look name of a character: its sex option's name, else its body kind's label.
    static std::string look_name(const CharacterState& c);

    // The menu asks the world to come (tests and the program may replace how the scene changes).
    std::function<void(const std::string&)> change_scene;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    // Building (main_menu_ui.cpp).
    void build_ui_();
    void build_select_screen_(Control* root);
    void build_question_(Control* root);
    Button* menu_button_(Control* parent, const std::string& name, const std::string& text);

    void load_slots_();
    int first_selection_() const;
    // The reason a damaged slot's notebook shows, from the slot's problem text.
    static std::string damage_reason_(const std::string& problem);
    void choose_slot_(int index);
    void step_(int direction);
    void set_hovered_(int index);
    void refresh_();
    void refresh_plaques_();
    void place_plaques_();
    void say_(const std::string& text);
    void show_update_();
    void cue_(const char* cue);

    void open_creator_(int index, const CharacterState* preset);
    void close_creator_();
    void created_(const CharacterState& draft);
    void hide_question_();
    void remove_slot_();
    void enter_game_();
    void go_to_world_();
    void stop_waiting_for_pack_();
    void intro_done_();
    std::vector<std::string> taken_names_() const;
    glm::vec2 screen_() const;

    GameState* state_ = nullptr;
    Mode mode_ = Mode::SELECT;
    std::array<CharacterPtr, 5> chars_{};
    std::array<std::string, 5> problems_{};
    std::deque<int> pending_;
    int selected_ = -1;
    int hovered_ = -1;
    int target_ = -1;
    int dark_frames_ = 0;
    int msaa_ = 0;
    bool entering_asked_ = false;
    bool started_ = false;
    double last_click_ = -1.0;

    CharacterSelectStage* stage_ = nullptr;
    CanvasLayer* layer_ = nullptr;
    Control* root_ = nullptr;
    OnlineWindow* account_ = nullptr;  // "Cuenta": the online window in its menu form
    Control* select_ = nullptr;
    Control* notebook_ = nullptr;
    Label* info_name_ = nullptr;
    Label* info_line_ = nullptr;
    Label* info_detail_ = nullptr;
    ProgressBar* xp_ = nullptr;
    Button* enter_ = nullptr;
    Button* create_ = nullptr;
    Button* delete_ = nullptr;
    Button* quit_ = nullptr;
    Label* status_ = nullptr;
    CharacterCreator* creator_ = nullptr;
    Control* question_ = nullptr;
    Label* question_title_ = nullptr;
    Label* question_text_ = nullptr;
    Button* cancel_delete_ = nullptr;
    Button* confirm_delete_ = nullptr;
    Control* intro_title_ = nullptr;
    Control* fade_ = nullptr;
    Label* loading_ = nullptr;
    Label* phone_note_ = nullptr;
    Control* top_row_ = nullptr;
    std::array<Plaque, 5> plaques_{};
    std::shared_ptr<Tween> status_tween_;
    std::shared_ptr<Tween> title_tween_;
    WeakRef<Control> notice_;
    WeakRef<WorldPack> waited_pack_;
    ConnectionId pack_progress_id_ = 0, pack_finished_id_ = 0;
};

}  // namespace virla
