#pragma once
// The inventory window: the paper doll of worn gear, the 40-cell bag, the main
// numbers and the sets in effect, and beside it the shop of a vendor or the
// village stash. Everything is done with the mouse: right-click or double-click
// uses a cell, drag and drop moves items between cells, sells, forges or throws
// an item on the ground.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/inventory_drops.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/window.h"
#include "game/style/item_icons.h"
#include "game/ui/inventory_actions.h"

namespace virla {

class ItemTooltip;
class Label;
class OptionButton;
class Player;
class RichTextLabel;
class StashChest;
class Vendor;

class InventoryWindow : public WindowLayer {
public:
    static constexpr int LAYER = 5;
    static constexpr float CELL = 44.0f;
    static constexpr int BAG_COLUMNS = 8;
    static constexpr int SHOP_COLUMNS = 6;
    static constexpr int SHOP_ROWS = 5;
    static constexpr int SHOP_CELLS = SHOP_COLUMNS * SHOP_ROWS;
    static constexpr float SHOP_DISTANCE = 6.0f;
    static constexpr int64_t RESPEC_CONFIRM_MS = InventoryActions::RESPEC_CONFIRM_MS;
    static constexpr float WIDTH = 402.0f;
    static constexpr float EQUIP_HEIGHT = 218.0f;
    static constexpr float SIDE_GAP = 12.0f;
    static inline const Color UPGRADE_COLOR{1.0f, 0.82f, 0.3f, 1.0f};
    static constexpr const char* ICON_PATH = ItemIcons::ICON_PATH;
    static constexpr const char* ICON_DIR = ItemIcons::ICON_DIR;
    static constexpr const char* COIN = "assets/third_party/murvelotan_rpg_items/icons/Coin.png";

    struct SlotPlace {
        const char* slot;
        glm::vec2 position;
        glm::vec2 size;
    };
    static const std::array<SlotPlace, 9> EQUIP_LAYOUT;
    // Fallback pictures by slot and by technique tree (file names under ICON_DIR or full paths).
    static const std::map<std::string, std::string> SLOT_ICONS;
    static const std::map<std::string, std::string> TECHNIQUE_ICONS;

    // ---- shared helpers of every window that shows items
    static std::unique_ptr<Control> make_slot(glm::vec2 size, const std::string& hint = "");
    static void show_item(Control* cell, const ItemInstance* item, bool usable = true);
    // The picture path of an item: its own icon when one exists, else the fallbacks.
    static std::string icon_path(const ItemDef& def);
    static TexturePtr icon_for(const ItemDef& def);
    static std::unique_ptr<Control> drag_preview(TexturePtr picture);
    // Whether the current character could use the item now (true for none).
    static bool usable(const ItemInstance* item);

    InventoryWindow();

    // The local player; messages go to its combat part and the doll re-dresses its body.
    void set_player(Player* p);
    Player* player() const { return player_.get(); }

    void open_window();
    void close_window();
    void toggle_window();

    // Shows a vendor's shop beside the bag (closing the stash) and opens the window.
    void open_shop(Vendor* vendor);
    void close_shop();
    // Fills the shop with the stock of the vendor (tree "" for all).
    void fill_shop(const std::string& tree = "");
    // Shows the stash beside the bag (closing the shop) and opens the window.
    void open_stash(StashChest* chest);
    void close_stash();
    bool shop_open() const;
    bool stash_open() const;

    // Rebuilds every cell and text from the character.
    void refresh();
    // The cell control of a reference (null when none).
    Control* cell(const CellRef& ref) const;
    ItemTooltip* tooltip() const { return tooltip_; }
    void show_tooltip(const CellRef& ref);
    std::vector<std::string> cell_lines(const CellRef& ref) const;
    InventoryView view() const;

    // What a click and a drop do (the same as the mouse would).
    // `shift`: the click came with Shift held (the held key counts as well).
    void use(const CellRef& ref, bool right, bool shift = false);
    bool can_drop(const ItemDrag& drag, const CellRef& target) const;
    void drop(const ItemDrag& drag, const CellRef& target);
    // A bag item thrown outside the window.
    void drop_on_floor(const ItemDrag& drag);

    std::string stats_text() const;
    std::string sets_text() const;
    Label* gold_label() const { return gold_; }
    Control* main_panel() const { return main_; }
    Control* shop_panel() const { return shop_panel_; }
    Control* stash_panel() const { return stash_panel_; }
    TitleBar* shop_title() const { return shop_title_; }
    TitleBar* main_title() const { return main_title_; }
    static std::string key_hint();
    Label* shop_help() const { return shop_help_; }
    OptionButton* tree_picker() const { return picker_; }
    const std::vector<ItemPtr>& shop_items() const { return shop_items_; }
    InventoryActions& actions() { return actions_; }

    // Sources the tests replace: forging rolls, the monotonic clock, the held Shift key.
    std::function<double()> roll;
    std::function<int64_t()> clock_ms;
    std::function<bool()> shift_held;
    // Hears every message when there is no player.
    std::function<void(const std::string&)> on_message;

protected:
    void ready() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    void build_();
    Control* build_side_(const std::string& name, int columns, int cells, bool shop);
    void wire_(Control* cell, const CellRef& ref);
    void say_(const std::string& text);
    CharacterState* character_() const;
    void redress_();
    void dev_args_();

    bool built_ = false;
    WeakRef<Player> player_;
    WeakRef<Vendor> vendor_;
    WeakRef<StashChest> chest_;
    std::vector<std::string> stock_;
    std::vector<ItemPtr> shop_items_;
    std::vector<std::string> picker_trees_;
    InventoryActions actions_;
    int dev_frames_ = 0;

    Control* main_ = nullptr;
    Control* floor_ = nullptr;
    Control* doll_ = nullptr;
    std::map<std::string, Control*> slot_cells_;
    std::vector<Control*> bag_cells_;
    std::vector<Control*> shop_cells_;
    std::vector<Control*> stash_cells_;
    RichTextLabel* stats_ = nullptr;
    RichTextLabel* sets_ = nullptr;
    Label* gold_ = nullptr;
    Control* shop_panel_ = nullptr;
    Control* stash_panel_ = nullptr;
    TitleBar* shop_title_ = nullptr;
    TitleBar* main_title_ = nullptr;
    Label* shop_help_ = nullptr;
    OptionButton* picker_ = nullptr;
    ItemTooltip* tooltip_ = nullptr;
};

}  // namespace virla
