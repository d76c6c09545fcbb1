#pragma once
// The in-world menu (resume, guide, options, language, contact, test panel, leave,
// quit) over a dimmed screen, and the shortcut bar at the bottom right that opens the
// main windows with one click. The world keeps running while it is open.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/weak_ref.h"
#include "engine/render/texture.h"
#include "engine/ui/window.h"

namespace virla {

class AdminPanel;
class BaseButton;
class Button;
class Label;
class PlayerLink;

class GameMenu : public WindowLayer {
public:
    static constexpr float WIDTH = 300.0f;
    static constexpr const char* ICONS = "assets/third_party/murvelotan_rpg_items/icons/";
    static constexpr float SHORTCUT = 34.0f;
    static constexpr int SHORTCUT_GAP = 4;
    static constexpr int SHORTCUT_LAYER = 4;
    static constexpr int LAYER = 9;

    struct Shortcut {
        const char* icon;
        const char* label;   // marked text
        const char* action;  // "" for none
    };
    static const std::array<Shortcut, 8> SHORTCUTS;

    GameMenu();

    // Set by the world scene before the menu enters.
    PlayerLink* player = nullptr;
    WeakRef<AdminPanel> admin;

    void open();
    void close();
    bool is_open() const { return WindowLayer::is_open(); }
    // Saves and goes back to the character selection, unless the player lies dead. When
    // the save fails the player is asked first (`save_question`).
    void leave();
    // Saves and ends the program; a failed save asks first.
    void quit();
    // Shown when a save failed: what it means, "Salir igual" when leaving waits on the
    // answer, and "Seguir jugando".
    Control* save_question() const { return question_; }
    Button* leave_anyway_button() const { return leave_anyway_; }
    Button* keep_playing_button() const { return keep_playing_; }
    // Shows each "+" badge exactly when points are free, and rewrites the tooltips.
    void refresh_badges();
    // The path of a shortcut icon file.
    static std::string icon_path(const std::string& icon);
    // The picture of a shortcut icon file under the resource root; null when there is no
    // readable file (the button then paints its own icon).
    static TexturePtr icon_texture(const std::string& icon);

    // The built controls, for the capture scenes and tests.
    Button* button(const std::string& text) const;
    const std::vector<Button*>& leave_buttons() const { return leave_; }
    Button* shortcut(int index) const { return shortcuts_[static_cast<std::size_t>(index)]; }
    Control* shortcut_row() const { return bar_row_; }
    CanvasLayer* shortcut_bar() const { return bar_; }
    Label* stat_badge() const { return stat_badge_; }
    Label* talent_badge() const { return talent_badge_; }

protected:
    void ready() override;
    void input(InputEvent& event) override;
    void unhandled_input(InputEvent& event) override;

private:
    void build_();
    void build_bar_();
    Button* add_button_(Control* column, const char* text, const std::string& key_text);
    bool player_dead_() const;
    Label* make_badge_(Button* on);
    void build_question_();
    void ask_(std::function<void()> go_on);

    bool built_ = false;
    std::vector<std::pair<std::string, Button*>> buttons_;
    std::vector<Button*> leave_;
    std::array<Button*, 8> shortcuts_{};
    CanvasLayer* bar_ = nullptr;
    Control* bar_row_ = nullptr;
    Label* stat_badge_ = nullptr;
    Label* talent_badge_ = nullptr;
    Control* question_ = nullptr;
    Button* leave_anyway_ = nullptr;
    Button* keep_playing_ = nullptr;
    std::function<void()> go_on_;
};

}  // namespace virla
