#pragma once
// The character sheet: portrait, name, level and virla, experience, the five
// attributes with their + buttons, and the values derived from attributes, gear and
// talents. The only place where attribute points are spent.
#include <array>
#include <map>
#include <string>

#include "engine/scene/weak_ref.h"
#include "engine/ui/window.h"
#include "game/style/game_names.h"

namespace virla {

class Button;
class ColorRect;
class Player;
class PortraitFrame;
class ShaderRect;
class RichTextLabel;

class CharacterWindow : public WindowLayer {
public:
    static constexpr int LAYER = 5;
    static constexpr float WIDTH = 320.0f;
    static constexpr float EDGE = 12.0f;
    static constexpr float TOP = 112.0f;
    static constexpr float PORTRAIT = 64.0f;
    static constexpr int SHIFT_POINTS = 5;
    static constexpr std::array<const char*, 5> ATTR_ORDER = {"str", "def", "agi", "vit", "ene"};
    static constexpr const auto& ATTR_NAMES = GameNames::ATTRS;
    static const std::map<std::string, std::string> SEX_NAMES;

    CharacterWindow();

    WeakRef<Player> player;
    // The HUD's player frame whose photo the portrait shows.
    WeakRef<PortraitFrame> frame;
    // Whether the window is now open; after opening and after closing.
    Signal<bool> toggled;

    void open();
    void close();
    void toggle() { is_open() ? close() : open(); }

    static std::string attribute_help(const std::string& attr);
    static std::string _num(double value);
    // An attribute's translated name ("Ataque" fallback for a missing id when asked).
    static std::string attr_name(const std::string& attr) { return GameNames::attr(attr); }

    // Spends one point, or SHIFT_POINTS with shift; how many were spent.
    int64_t spend(const std::string& attr, bool shift);
    void refresh();

    // Controls (tests and capture scenes).
    Label* name_label() const { return name_; }
    Label* sub_label() const { return sub_; }
    Label* tree_label() const { return tree_; }
    Label* xp_text() const { return xp_text_; }
    float xp_fill() const { return xp_fill_; }
    Label* points_label() const { return points_; }
    Label* value_label(const std::string& attr) const { return rows_.at(attr).value; }
    Label* detail_label(const std::string& attr) const { return rows_.at(attr).detail; }
    Button* plus_button(const std::string& attr) const { return rows_.at(attr).plus; }
    RichTextLabel* derived() const { return derived_; }
    Control* panel() const { return panel_; }

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;

private:
    struct AttrRow {
        Label* value;
        Label* detail;
        Button* plus;
    };
    void build_();
    std::string derived_text_() const;

    bool built_ = false;
    Control* panel_ = nullptr;
    ShaderRect* portrait_ = nullptr;
    Label* medal_ = nullptr;
    Label* name_ = nullptr;
    Label* sub_ = nullptr;
    Label* tree_ = nullptr;
    Control* xp_bar_ = nullptr;
    float xp_fill_ = 0.0f;
    Label* xp_text_ = nullptr;
    Label* points_ = nullptr;
    std::map<std::string, AttrRow> rows_;
    RichTextLabel* derived_ = nullptr;
};

}  // namespace virla
