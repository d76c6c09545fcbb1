#pragma once
// Buttons: the pressable base (toggle mode, groups, press on release, keys while
// focused), the text button with a style per state, check boxes, and option buttons
// that open a popup list.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace virla {

class BaseButton;

// Of the toggle buttons in a group at most one is pressed.
class ButtonGroup {
public:
    // Pressing the pressed button again lets it go (off by default: one stays pressed).
    bool allow_unpress = false;
    BaseButton* pressed_button() const;
    const std::vector<BaseButton*>& buttons() const { return buttons_; }
    Signal<BaseButton*> pressed;

private:
    friend class BaseButton;
    std::vector<BaseButton*> buttons_;
};

using ButtonGroupPtr = std::shared_ptr<ButtonGroup>;

class BaseButton : public Control {
public:
    enum class DrawMode { NORMAL, HOVER, PRESSED, HOVER_PRESSED, DISABLED };
    enum class ActionMode { PRESS, RELEASE };

    explicit BaseButton(std::string name = "BaseButton");
    ~BaseButton() override;

    bool is_disabled() const { return disabled_; }
    void set_disabled(bool on);
    bool toggle_mode() const { return toggle_mode_; }
    void set_toggle_mode(bool on) { toggle_mode_ = on; }
    bool is_pressed() const { return pressed_; }
    // Sets the toggle state (emits toggled when it changes, never pressed).
    void set_pressed(bool on);
    void set_pressed_no_signal(bool on);
    void set_button_group(ButtonGroupPtr group);
    const ButtonGroupPtr& button_group() const { return group_; }
    void set_action_mode(ActionMode m) { action_mode_ = m; }
    // Whether the pointer holds it down now.
    bool is_held() const { return held_; }
    DrawMode draw_mode() const;

    // Acts as a click: toggles (in toggle mode) and emits pressed. Nothing when disabled.
    void press();

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    void gui_input(InputEvent& event) override;

private:
    void set_pressed_(bool on, bool signal);
    bool disabled_ = false;
    bool toggle_mode_ = false;
    bool pressed_ = false;
    bool held_ = false;
    ActionMode action_mode_ = ActionMode::RELEASE;
    ButtonGroupPtr group_;
};

class Button : public BaseButton {
public:
    explicit Button(std::string name = "Button", std::string text = "");
    std::string theme_type() const override { return "Button"; }

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    const TexturePtr& icon() const { return icon_; }
    void set_icon(TexturePtr icon);
    // The icon fills the content rect (kept in proportion) instead of sitting at the text's size.
    void set_expand_icon(bool on) {
        expand_icon_ = on;
        queue_layout();
    }
    // No box in any state.
    void set_flat(bool on) { flat_ = on; }
    bool is_flat() const { return flat_; }
    void set_text_alignment(int align) { align_ = align; }  // -1 left, 0 centre, 1 right
    void set_font_size(int size) { add_theme_font_size_override("font_size", size); }

    // The style of a state ("normal", "hover", "pressed", "hover_pressed", "disabled").
    StyleBoxPtr state_style() const;
    Color state_font_color() const;

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

protected:
    // Space kept at the left for a check box (CheckBox).
    virtual float lead_width_() const { return 0.0f; }
    virtual void draw_lead_(Canvas&, const Rect2&) {}

private:
    std::string text_;
    TexturePtr icon_;
    bool expand_icon_ = false;
    bool flat_ = false;
    int align_ = 0;
};

class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = "CheckBox", std::string text = "");
    std::string theme_type() const override { return "CheckBox"; }

protected:
    float lead_width_() const override;
    void draw_lead_(Canvas& canvas, const Rect2& content) override;
};

// The list an option button opens; also usable alone.
class PopupList : public Control {
public:
    explicit PopupList(std::string name = "PopupList");
    std::string theme_type() const override { return "PopupList"; }
    void set_items(std::vector<std::string> items) {
        items_ = std::move(items);
        queue_layout();
    }
    const std::vector<std::string>& items() const { return items_; }
    float item_height() const;
    int item_at(glm::vec2 local) const;
    int hovered_item() const { return hover_; }
    Signal<int> item_chosen;

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

private:
    std::vector<std::string> items_;
    int hover_ = -1;
};

class OptionButton : public Button {
public:
    explicit OptionButton(std::string name = "OptionButton");
    std::string theme_type() const override { return "Button"; }

    void add_item(const std::string& text, int id = -1);
    void clear();
    int item_count() const { return static_cast<int>(items_.size()); }
    const std::string& item_text(int index) const { return items_.at(static_cast<std::size_t>(index)).text; }
    int item_id(int index) const { return items_.at(static_cast<std::size_t>(index)).id; }
    int selected() const { return selected_; }
    // Shows the item without emitting item_selected.
    void select(int index);
    PopupList* popup() const { return popup_; }
    void show_popup();

    Signal<int> item_selected;  // index chosen from the list

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    struct Item {
        std::string text;
        int id;
    };
    std::vector<Item> items_;
    int selected_ = -1;
    PopupList* popup_;
};

}  // namespace virla
