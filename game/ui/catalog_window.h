/*
 * Keeps the state of a test catalog apart from the controls that show it. The choice is held as
 * plain strings for tab, filter and rarity, a number for the upgrade, and shared pointers to the
 * picked item or set. The shown list is a vector of row records that tie controls to the
 * definitions behind them. Getters expose both the state and the main controls, so code outside
 * can drive the window through the public methods and read back the result. The chest and the
 * player are held weakly, so the window does not keep either of them alive.
 */
#pragma once
// The sample chest's window: a test catalog of every item and set, free copies at any
// rarity and upgrade, a preview of the character wearing the pick, and test buttons.
#include <memory>
#include <string>
#include <vector>

#include "core/rules/character_state.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/window.h"

namespace virla {

class BaseButton;
class Button;
class Node3D;
class OptionButton;
class RichTextLabel;
class TryOnView;
class VBoxContainer;
struct ItemDef;
struct SetDef;
class ItemTooltip;

class CatalogWindow : public WindowLayer {
public:
    static constexpr int LAYER = 6;
    static constexpr float LIST_W = 400.0f;
    static constexpr float LIST_H = 330.0f;
    static constexpr float RIGHT_GAP = 426.0f;
    // The distance beyond which an open side window closes (the inventory's).
    static constexpr float SHOP_DISTANCE = 6.0f;
    static inline const Color PICKED_BORDER{0.18f, 0.7f, 0.6f, 1.0f};

    CatalogWindow();

    // Public and weak: the node can go away while the window still exists, so resolve it again at
    // each use instead of keeping the raw pointer.
    WeakRef<Node3D> player;

    static CharacterPtr copy_of(const CharacterState& character);

    void open(Node* chest);
    void close();
    void show_tab(const std::string& key);
    void set_filter(const std::string& value);
    void set_rarity(const std::string& rarity);
    void set_upgrade(int64_t upgrade);
    void pick_item(const std::shared_ptr<ItemDef>& item);
    void pick_set(const std::shared_ptr<SetDef>& set);
    // "Tomar una copia": the picked set, else the picked item.
    void take_picked();
    void take_item(const std::shared_ptr<ItemDef>& item);
    void take_set(const std::shared_ptr<SetDef>& set);
    void learn_all();
    void swear_all();
    void level_30();
    void refresh_marks();
    void refresh_preview();
    // Shows an item's tooltip at its row (pinned, for screenshots).
    void show_item_tooltip(const std::string& item_id);

    const std::string& tab() const { return tab_; }
    const std::string& filter() const { return filter_; }
    const std::string& rarity() const { return rarity_; }
    int64_t upgrade() const { return upgrade_; }
    // Returns a reference to the member, which follows later picks. Copy the shared pointer to
    // hold on to one particular pick.
    const std::shared_ptr<ItemDef>& picked_item() const { return picked_item_; }
    const std::shared_ptr<SetDef>& picked_set() const { return picked_set_; }
    Label* status() const { return status_; }
    RichTextLabel* picked_label() const { return picked_label_; }
    TryOnView* try_on() const { return try_on_; }
    VBoxContainer* list() const { return list_; }
    Control* test_row() const { return test_row_; }
    Button* take_button() const { return take_; }
    Label* upgrade_label() const { return upgrade_label_; }
    BaseButton* rarity_button(const std::string& rarity) const;
    // The list as shown: ("family" | "path" | "item" | "set" | "empty", text or id).
    std::vector<std::pair<std::string, std::string>> listed() const;
    Control* item_row(const std::string& item_id) const;
    Control* panel() const { return panel_; }
    Node* chest() const { return chest_.get(); }

protected:
    void ready() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    // The definitions are shared, so they outlive a data change while a row holds them. The
    // controls are plain pointers that the row does not own. Everything starts null or empty, so
    // code handling a row must check which of item and set is filled.
    struct Row {
        Control* control = nullptr;
        std::shared_ptr<ItemDef> item;
        std::shared_ptr<SetDef> set;
        Control* cell = nullptr;
        Label* name = nullptr;
        RichTextLabel* details = nullptr;
        std::vector<std::pair<std::shared_ptr<ItemDef>, Control*>> pieces;
    };

    void build_();
    void add_item_row_(const std::shared_ptr<ItemDef>& item);
    void add_set_row_(const std::shared_ptr<SetDef>& set);
    void add_header_(const std::string& text, int size, Color colour, const std::string& kind);
    void row_press_(Row& row, InputEvent& ev);
    void style_row_(Row& row);
    std::string details_(const ItemDef& item) const;
    bool usable_(const ItemDef& item) const;
    std::string row_rarity_(const ItemDef& item) const;
    void report_(const std::string& text, bool ok);
    void finish_test_(const std::string& text);
    void show_tooltip_(const ItemDef& item);
    std::string equipment_key_() const;

    bool built_ = false;
    WeakRef<Node> chest_;
    bool chest_remembered_ = false;
    // These defaults are the choice before any setter runs: weapons, unfiltered, common, upgrade
    // 0.
    std::string tab_ = "weapon";
    std::string filter_ = "all";
    std::string rarity_ = "common";
    int64_t upgrade_ = 0;
    std::shared_ptr<ItemDef> picked_item_;
    // take_picked looks at the set first, so a set left here would win over a newly picked item.
    std::shared_ptr<SetDef> picked_set_;
    std::string equipment_key_seen_;
    // A plain pointer that does not own its row. It has to be reset before that row is destroyed,
    // or it dangles.
    Row* hovered_ = nullptr;

    Control* panel_ = nullptr;
    OptionButton* tabs_ = nullptr;
    OptionButton* paths_ = nullptr;
    TryOnView* try_on_ = nullptr;
    RichTextLabel* picked_label_ = nullptr;
    Control* test_row_ = nullptr;
    VBoxContainer* list_ = nullptr;
    // Each row has its own allocation, so growing the vector moves the pointers and not the rows.
    // A Row& or Row* stays valid until that row is removed.
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::pair<std::string, BaseButton*>> rarity_buttons_;
    Button* take_ = nullptr;
    Label* upgrade_label_ = nullptr;
    Label* status_ = nullptr;
    ItemTooltip* tooltip_ = nullptr;
};

}  // namespace virla
