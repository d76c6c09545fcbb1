#pragma once
// Menus that pop up at a point (a right-click menu, a menu over a character) and a
// container of pages chosen by a row of tabs.
#include <string>
#include <vector>

#include "engine/ui/containers.h"

namespace virla {

// A column of choices shown at a screen point over everything; a press outside it or
// a choice closes it.
class PopupMenu : public Control {
public:
    explicit PopupMenu(std::string name = "PopupMenu");
    std::string theme_type() const override { return "PopupMenu"; }

    // An item; its id is its index when `id` is negative.
    void add_item(const std::string& text, int id = -1);
    // A row that names the menu or a part of it; it cannot be chosen.
    void add_heading(const std::string& text);
    void add_separator();
    void clear();
    int item_count() const { return static_cast<int>(items_.size()); }
    const std::string& item_text(int index) const { return items_.at(static_cast<std::size_t>(index)).text; }
    int item_id(int index) const { return items_.at(static_cast<std::size_t>(index)).id; }
    int item_index(int id) const;
    void set_item_disabled(int index, bool disabled);
    bool is_item_selectable(int index) const;

    // Opens with its top-left corner at `screen_point`, moved to stay on the screen.
    void popup_at(glm::vec2 screen_point);
    bool is_open() const { return is_visible(); }

    // The row under a point of the menu's own frame (-1 for none).
    int item_at(glm::vec2 local) const;
    int hovered_item() const { return hover_; }

    Signal<int> id_pressed;     // the id of the chosen item
    Signal<int> index_pressed;  // its index
    Signal<> closed;            // hidden again, chosen or not

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

private:
    enum class Kind { ITEM, HEADING, SEPARATOR };
    struct Item {
        std::string text;
        int id = -1;
        Kind kind = Kind::ITEM;
        bool disabled = false;
    };
    float row_height_(const Item& item) const;
    void add_(Item item);

    std::vector<Item> items_;
    int hover_ = -1;
    bool was_open_ = false;
};

// Shows one of its child controls (the pages) under a row of tabs titled with the
// pages' names or the titles set for them. The tabs never take keyboard focus.
class TabContainer : public Container {
public:
    explicit TabContainer(std::string name = "TabContainer");
    std::string theme_type() const override { return "TabContainer"; }

    int tab_count() const { return static_cast<int>(pages_().size()); }
    int current_tab() const { return current_; }
    // Shows page `index` (clamped) and emits tab_changed when it changes.
    void set_current_tab(int index);
    Control* current_page() const;
    void set_tab_title(int index, const std::string& title);
    std::string tab_title(int index) const;
    void set_tab_font_size(int size) { add_theme_font_size_override("font_size", size); }

    // The tab under a point of the container's own frame (-1 for none).
    int tab_at(glm::vec2 local) const;
    // The tab row's rect of tab `index`, in the container's own frame.
    Rect2 tab_rect(int index) const;

    Signal<int> tab_changed;

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& event) override;

protected:
    void layout_children_() override;

private:
    std::vector<Control*> pages_() const;
    float bar_height_() const;
    float tab_width_(int index) const;

    int current_ = 0;
    int hover_ = -1;
    std::vector<std::string> titles_;
};

}  // namespace virla
