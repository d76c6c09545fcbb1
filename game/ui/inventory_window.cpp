/*
 * Builds and repaints the inventory window: a doll with equipment slots, a gold counter, stats and
 * set texts, the bag grid, and side panels for a shop and a stash. build_ creates the controls
 * once, and wire_ ties each cell to a CellRef, so a click or drag is resolved to an item through
 * view() when it happens. Item rules are left to InventoryActions, which reports back through
 * hooks installed in the constructor. Event bus signals lead to refresh, which reads the character
 * again and repaints the cells through show_item. Cells are found again by child name and by
 * index, so the names and the creation order must stay in step with the code that reads them.
 */
#include "game/ui/inventory_window.h"

#include <algorithm>
#include <chrono>

#include "art/art_registry.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/character/equipment_view.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/ui/guide_pages.h"
#include "game/style/item_icons.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"
#include "game/style/hud_kit.h"

namespace virla {

// Each entry is slot name, position and size, in the doll's local coordinates. The name is also
// the key in slot_cells_ and the slot given to CellRef::equipment, so it must match the name the
// character's inventory uses. Body slots share the axis x = 189 with the silhouette: the head slot
// is 161 + 56 / 2, the chest slot 153 + 72 / 2.
const std::array<InventoryWindow::SlotPlace, 9> InventoryWindow::EQUIP_LAYOUT = {{
    {"head", {161, 6}, {56, 56}},
    {"chest", {153, 68}, {72, 82}},
    {"legs", {161, 156}, {56, 56}},
    {"weapon", {78, 40}, {60, 124}},
    {"offhand", {240, 40}, {60, 124}},
    {"hands", {12, 104}, {56, 56}},
    {"feet", {310, 112}, {56, 56}},
    {"companion", {310, 40}, {66, 66}},
    {"back", {12, 40}, {56, 56}},
}};

// Fallback pictures by slot, for items without a picture of their own. A bare file name is looked
// up under ICON_DIR, while one starting with "assets/" is used as it stands. The "weapon" entry
// must stay, because icon_path ends on it with at(), which throws on a missing key.
const std::map<std::string, std::string> InventoryWindow::SLOT_ICONS = {
    {"weapon", "Sword.png"},
    {"head", "assets/game/icons/helm_t0_leather.png"},
    {"chest", "Armor_Leather.png"},
    {"legs", "assets/game/icons/legs_t0_leather.png"},
    {"hands", "Glove.png"},
    {"feet", "assets/game/icons/feet_t0_leather.png"},
    {"consumable", "Potion2_Filled.png"},
    {"offhand", "assets/game/icons/shield_t0_pine.png"},
    {"companion", "Heart.png"},
    {"back", "assets/game/icons/cape_t0_traveler.png"},
    {"ammo", "Arrow_Golden.png"},
};

// Fallback pictures for techniques, keyed by the definition's tree instead of its slot.
const std::map<std::string, std::string> InventoryWindow::TECHNIQUE_ICONS = {
    {"blade", "Dagger.png"},
    {"bow", "Dart.png"},
    {"staff", "Book3_Closed.png"},
    {"axe", "Axe_Small.png"},
};

namespace {

// rfind with start position 0 can match just at the beginning, so this is a prefix test.
// "Sword.png" gets ICON_DIR in front, and "assets/game/icons/helm_t0_leather.png" comes back
// unchanged.
std::string full_icon(const std::string& name) {
    return name.rfind("assets/", 0) == 0 ? name : std::string(InventoryWindow::ICON_DIR) + name;
}

// Null until the data registry exists, so callers check the result before they compute anything
// from it.
const ProgressionConfig* tuning() {
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}

}  // namespace

// ---- shared helpers

std::unique_ptr<Control> InventoryWindow::make_slot(glm::vec2 size, const std::string& hint) {
    // The child names "Icon", "Hint", "Count" and "Upgrade" are what show_item searches for.
    // Renaming one here would make its part of the cell stop updating without any error, since
    // show_item skips children it can't find.
    auto cell = std::make_unique<Panel>("Slot");
    cell->set_custom_minimum_size(size);
    cell->set_size(size);
    cell->add_theme_stylebox_override("panel", UiTheme::slot());
    auto* icon = cell->make_child<TextureRect>("Icon");
    icon->set_anchors_preset(LayoutPreset::FULL_RECT);
    // Insets the picture by 3 on every side so it doesn't cover the slot's border. Right and
    // bottom offsets count from the far edges, hence the negative sign.
    for (Side s : {SIDE_LEFT, SIDE_TOP}) icon->set_offset(s, 3.0f);
    for (Side s : {SIDE_RIGHT, SIDE_BOTTOM}) icon->set_offset(s, -3.0f);
    icon->set_expand(true);
    icon->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    // The children ignore the mouse so that hover, clicks and drags land on the cell, where wire_
    // attaches the handlers.
    icon->set_mouse_filter(MouseFilter::IGNORE);
    auto* h = cell->make_child<Label>("Hint", hint);
    h->set_anchors_preset(LayoutPreset::FULL_RECT);
    h->set_horizontal_alignment(HAlign::CENTER);
    h->set_vertical_alignment(VAlign::CENTER);
    // The slot's name fits inside its border ("Compañero" in the narrow companion slot).
    int hint_size = 11;
    // The size drops from 11 one step at a time until the text fits the cell width less 8, so a 56
    // wide slot allows 48. It stops at 8 even if the text is still too wide, and set_clip_text
    // then cuts the rest. Without a font nothing can be measured and 11 is kept.
    const FontPtr font = Fonts::get();
    while (font && hint_size > 8 && font->text_width(hint, hint_size) > size.x - 8.0f) --hint_size;
    h->set_font_size(hint_size);
    h->set_font_color(UiTheme::TEXT_MUTED);
    h->set_clip_text(true);
    h->set_mouse_filter(MouseFilter::IGNORE);
    auto* count = cell->make_child<Label>("Count");
    count->set_anchors_preset(LayoutPreset::FULL_RECT);
    count->set_offset(SIDE_RIGHT, -3.0f);
    count->set_horizontal_alignment(HAlign::RIGHT);
    count->set_vertical_alignment(VAlign::BOTTOM);
    count->set_font_size(12);
    count->set_font_color(Color(1.0f));
    count->set_outline(4, Color(0.1f, 0.06f, 0.03f, 1.0f));
    count->set_mouse_filter(MouseFilter::IGNORE);
    auto* up = cell->make_child<Label>("Upgrade");
    up->set_position({3.0f, 1.0f});
    up->set_font_size(12);
    up->set_font_color(UPGRADE_COLOR);
    up->set_outline(4, Color(0.1f, 0.06f, 0.03f, 1.0f));
    up->set_mouse_filter(MouseFilter::IGNORE);
    return cell;
}

// Paints one cell made by make_slot. A null item, or one without a definition, clears the cell: no
// texture, hint visible, empty labels and a common border. An item that can't be used now is
// tinted and gets the dimmed slot style.
void InventoryWindow::show_item(Control* cell, const ItemInstance* item, bool usable_now) {
    if (!cell) return;
    const bool has = item && item->def;
    if (auto* icon = dynamic_cast<TextureRect*>(cell->find_child("Icon"))) {
        icon->set_texture(has ? icon_for(*item->def) : nullptr);
        icon->set_self_modulate(usable_now ? Color(1.0f) : Color(1.0f, 0.92f, 0.9f, 0.85f));
    }
    // The hint names an empty slot, so it gives way as soon as there is an item to draw.
    if (auto* hint = cell->find_child("Hint")) static_cast<Control*>(hint)->set_visible(!has);
    if (auto* count = dynamic_cast<Label*>(cell->find_child("Count")))
        count->set_text(has && item->count > 1 ? std::to_string(item->count) : "");
    // Like the count, which appears from 2 upwards, the upgrade is written just when it says
    // something: 0 leaves the label empty and 3 gives "+3".
    if (auto* up = dynamic_cast<Label*>(cell->find_child("Upgrade")))
        up->set_text(has && item->upgrade > 0 ? strf("+%d", {item->upgrade}) : "");
    std::string rarity = has ? item->rarity : "common";
    auto border = UiTheme::RARITY_BORDER.find(rarity);
    // A rarity missing from the table is drawn as common. The name is reset along with the
    // iterator so that the width lookup below uses the same rarity as the colour. RARITY_BORDER
    // must contain "common", because the iterator is dereferenced without another check.
    if (border == UiTheme::RARITY_BORDER.end()) {
        rarity = "common";
        border = UiTheme::RARITY_BORDER.find(rarity);
    }
    // The width table may lack a rarity that the colour table has; the border is then 2 wide.
    auto width = UiTheme::RARITY_BORDER_WIDTH.find(rarity);
    cell->add_theme_stylebox_override(
        "panel", UiTheme::slot(border->second, width == UiTheme::RARITY_BORDER_WIDTH.end() ? 2 : width->second, !usable_now));
}

// Picks a picture in order: the item's own file, then the one for its tree or slot, then the
// weapon picture.
std::string InventoryWindow::icon_path(const ItemDef& def) {
    // Has to come before the existence test, so that pictures installed by this call can be found
    // by it.
    ItemIcons::install();
    const std::string own = strf(ICON_PATH, {def.id});
    if (Resources::exists(own)) return own;
    // A technique whose tree isn't listed goes straight to the weapon picture. The slot lookup
    // belongs to the outer condition and is never tried for techniques.
    if (def.is_technique()) {
        if (auto it = TECHNIQUE_ICONS.find(def.tree); it != TECHNIQUE_ICONS.end()) return full_icon(it->second);
    } else if (auto it = SLOT_ICONS.find(def.slot); it != SLOT_ICONS.end()) {
        return full_icon(it->second);
    }
    return full_icon(SLOT_ICONS.at("weapon"));
}

TexturePtr InventoryWindow::icon_for(const ItemDef& def) { return art::ArtRegistry::texture(icon_path(def)); }

std::unique_ptr<Control> InventoryWindow::drag_preview(TexturePtr picture) {
    auto holder = std::make_unique<Control>("DragPreview");
    holder->set_mouse_filter(MouseFilter::IGNORE);
    auto* pic = holder->make_child<TextureRect>("Picture", std::move(picture));
    pic->set_expand(true);
    pic->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    // Shifts the picture by half a cell up and left, so its centre, not its corner, sits on the
    // holder's origin.
    pic->set_position({-CELL / 2.0f, -CELL / 2.0f});
    pic->set_size({CELL, CELL});
    pic->set_custom_minimum_size({CELL, CELL});
    pic->set_mouse_filter(MouseFilter::IGNORE);
    return holder;
}

// Decides how a cell is tinted. Anything that can't be judged counts as usable: an empty cell,
// missing tuning data or no character. So do items that are neither techniques nor equipment.
bool InventoryWindow::usable(const ItemInstance* item) {
    if (!item || !item->def) return true;
    const ProgressionConfig* cfg = tuning();
    const CharacterState* c = GameState::instance ? GameState::instance->character.get() : nullptr;
    if (!cfg || !c) return true;
    // can_learn answers with something that is empty when there is no objection, so empty means
    // usable.
    if (item->def->is_technique()) return c->can_learn(*cfg, item->def).empty();
    if (!item->def->is_equippable()) return true;
    // The upgrade level is passed along with the definition, so the check concerns this particular
    // item and not just its kind.
    return c->can_equip(*cfg, *item->def, item->upgrade);
}

// ---- the window

InventoryWindow::InventoryWindow()
    : WindowLayer("Inventory", LAYER), actions_(DataRegistry::instance, {}) {
    cancel_pass = CancelPass::NONE;
    // The actions object reaches the rest of the game through these callbacks. The player, vendor,
    // event bus and game state are looked up when a hook runs, not when it is installed, and a
    // hook whose target is absent at that moment does nothing.
    InventoryActions::Hooks& h = actions_.hooks();
    h.say = [this](const std::string& t) { say_(t); };
    h.cue = [](const std::string& c) { UiTheme::play(c); };
    h.redress = [this] { redress_(); };
    h.inventory_changed = [] {
        if (EventBus::instance) EventBus::instance->inventory_changed.emit();
    };
    h.character_changed = [] {
        if (EventBus::instance) EventBus::instance->character_changed.emit();
    };
    h.skill_learned = [](const std::string& id) {
        if (EventBus::instance) EventBus::instance->skill_learned.emit(id);
    };
    h.vendor_celebrate = [this] {
        if (Vendor* v = vendor_.get()) v->celebrate();
    };
    h.save = [] {
        if (GameState::instance) GameState::instance->save_game();
    };
    h.drink = [this](int64_t i) {
        if (Player* p = player_.get(); p && p->combat) p->combat->drink_at(i);
    };
    // Random source giving a value from 0 up to but not including 1. The shifts step a 64-bit
    // state; dropping 11 bits leaves 53, which a double holds exactly, and the divisor is 2 to the
    // 53rd. The largest result is therefore just below 1. The state is static, so all windows draw
    // from one sequence.
    roll = [] {
        static uint64_t state = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(
                                    std::chrono::steady_clock::now().time_since_epoch().count());
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    // Milliseconds from a monotonic clock. Changes to the system time don't affect it, but a
    // single reading has no calendar meaning; use differences between two readings.
    clock_ms = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    shift_held = [] { return Input::instance().modifiers().shift; };
}

// Null when there is no game state or it holds no character, so look it up on each use and check
// it.
CharacterState* InventoryWindow::character_() const {
    return GameState::instance ? GameState::instance->character.get() : nullptr;
}

// Sends the text two ways. on_message receives it even when there is no player to speak it.
void InventoryWindow::say_(const std::string& text) {
    if (Player* p = player_.get(); p && p->combat) p->combat->say(text);
    if (on_message) on_message(text);
}

// Brings the player in the world into line with the character's equipment: first the visible gear,
// then the combat maximums. Without a player or a character there is nothing to update.
void InventoryWindow::redress_() {
    Player* p = player_.get();
    CharacterState* c = character_();
    if (!p || !c) return;
    if (p->equipment_view) p->equipment_view->refresh(*c);
    if (p->combat) p->combat->refresh_max();
}

void InventoryWindow::set_player(Player* p) { player_ = p; }

void InventoryWindow::ready() { build_(); }

// The handlers capture the reference by value, not the item. The item is fetched at the moment of
// the event, so wiring once is enough however often the cell's contents change.
void InventoryWindow::wire_(Control* cell, const CellRef& ref) {
    cell->drag_source = [this, ref](Control& self, glm::vec2) -> DragData {
        ItemPtr item = view().item_at(ref);
        // Empty drag data means that no drag starts from an empty cell.
        if (!item || !item->def) return {};
        tooltip_->hide();
        self.set_drag_preview(drag_preview(icon_for(*item->def)));
        return DragData::make("inventory", ItemDrag::from(ref));
    };
    cell->drop_test = [this, ref](Control&, glm::vec2, const DragData& d) {
        // Two kinds of payload reach a cell. "take" carries a function and fits bag cells alone;
        // "inventory" carries an ItemDrag, and can_drop decides whether that source may go to this
        // cell.
        if (d.is("take")) return ref.is_bag();
        const ItemDrag* drag = d.get<ItemDrag>();
        return d.is("inventory") && drag && can_drop(*drag, ref);
    };
    cell->drop_handler = [this, ref](Control&, glm::vec2, const DragData& d) {
        if (d.is("take")) {
            // The payload itself does the transfer. The exact cell doesn't matter to it, so ref
            // isn't passed on, and the window is repainted afterwards.
            if (const auto* take = d.get<std::function<void()>>(); take && *take) (*take)();
            refresh();
            return;
        }
        if (const ItemDrag* drag = d.get<ItemDrag>()) drop(*drag, ref);
    };
    cell->gui_event.connect(this, [this, ref](InputEvent& e) {
        // Releases are dropped here, otherwise one right click would use the item twice.
        if (!e.is_mouse_button() || !e.pressed) return;
        if (e.button == MouseButton::RIGHT || e.double_click) {
            // The second argument tells a right click (true) from a double click with another
            // button (false). The tooltip is shown again afterwards because the cell may now hold
            // something else.
            use(ref, e.button == MouseButton::RIGHT, e.mods.shift);
            show_tooltip(ref);
        }
    });
    cell->mouse_entered.connect(this, [this, ref] { show_tooltip(ref); });
    cell->mouse_exited.connect(this, [this] { tooltip_->hide(); });
}

void InventoryWindow::build_() {
    // Guards against a second build, which would duplicate the controls and the event connections.
    if (built_) return;
    built_ = true;
    Control* r = root();
    r->set_theme(UiTheme::theme());
    r->hide();

    // A drop target over the whole window area, for throwing items away. It takes inventory drags
    // that can_throw allows and refuses "take" payloads.
    floor_ = r->make_child<Control>("Floor");
    floor_->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    floor_->set_mouse_filter(MouseFilter::IGNORE);
    floor_->drop_test = [this](Control&, glm::vec2, const DragData& d) {
        const ItemDrag* drag = d.get<ItemDrag>();
        return d.is("inventory") && drag && InventoryDrops::can_throw(view(), *drag);
    };
    floor_->drop_handler = [this](Control&, glm::vec2, const DragData& d) {
        if (const ItemDrag* drag = d.get<ItemDrag>()) drop_on_floor(*drag);
    };

    auto* panel = r->make_child<PanelContainer>("Main");
    main_ = panel;
    panel->set_top_level(true);
    panel->set_anchors_preset(LayoutPreset::TOP_RIGHT);
    panel->set_grow_direction(GrowDirection::BEGIN, GrowDirection::END);
    panel->set_offset(SIDE_RIGHT, -12.0f);
    // With the right edge at -12 and the left at -12 - WIDTH, the panel is WIDTH wide and 12 from
    // the screen's right edge. Content that needs more room widens it to the left.
    panel->set_offset(SIDE_LEFT, -12.0f - WIDTH);
    panel->set_offset(SIDE_TOP, 12.0f);
    panel->set_custom_minimum_size({WIDTH, 0.0f});
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    main_title_ = column->add_child(UiTheme::title_bar(I18n::t("Inventario"), key_hint(), [this] { close_window(); }));
    hud::key_hint_follows(main_title_, "inventory", "I");

    doll_ = column->make_child<Control>("Doll");
    doll_->set_custom_minimum_size({WIDTH - 24.0f, EQUIP_HEIGHT});
    doll_->set_mouse_filter(MouseFilter::IGNORE);
    doll_->draw_callback = [](Control& c, Canvas& canvas) {
        auto box = UiTheme::panel(Color(1.0f, 0.98f, 0.92f, 0.55f), UiTheme::at_alpha(UiTheme::WOOD, 0.5f), 12.0f, 1.0f);
        canvas.draw_style_box(*box, Rect2(glm::vec2(0.0f), c.size()));
        // A faint kitten outline behind the slots.
        const Color ink = UiTheme::at_alpha(UiTheme::WOOD, 0.18f);
        canvas.draw_circle({189.0f, 40.0f}, 30.0f, ink);
        canvas.draw_circle({168.0f, 14.0f}, 10.0f, ink);
        canvas.draw_circle({210.0f, 14.0f}, 10.0f, ink);
        canvas.draw_rect(Rect2(150.0f, 66.0f, 78.0f, 90.0f), ink);
        canvas.draw_rect(Rect2(160.0f, 150.0f, 24.0f, 62.0f), ink);
        canvas.draw_rect(Rect2(194.0f, 150.0f, 24.0f, 62.0f), ink);
    };
    for (const SlotPlace& place : EQUIP_LAYOUT) {
        auto cell = make_slot(place.size, ItemTooltip::name_in(ItemTooltip::SLOT_NAMES, place.slot));
        cell->set_name(std::string("Slot_") + place.slot);
        cell->set_position(place.position);
        // The doll owns the cell from here on. The map keeps a plain pointer to it, valid for as
        // long as the doll keeps its child.
        Control* c = doll_->add_child(std::move(cell));
        slot_cells_[place.slot] = c;
        wire_(c, CellRef::equipment(place.slot));
    }
    auto* gold_row = doll_->make_child<HBoxContainer>("GoldRow");
    gold_row->set_separation(4);
    gold_row->set_mouse_filter(MouseFilter::IGNORE);
    ItemIcons::install();  // the coin is one of the painted pictures
    auto* coin = gold_row->make_child<TextureRect>("Coin", art::ArtRegistry::texture(COIN));
    coin->set_expand(true);
    coin->set_custom_minimum_size({22.0f, 22.0f});
    coin->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    gold_ = gold_row->make_child<Label>("Gold", "0");
    gold_->set_font_size(16);
    gold_->set_font_color(UiTheme::TEXT_GOLD);
    // The row is 92 wide and starts 100 from the doll's right edge, leaving 8 free; 30 up with a
    // height of 24 leaves 6 below. END alignment keeps the amount against the right side as its
    // digits grow.
    gold_row->set_position({WIDTH - 24.0f - 100.0f, EQUIP_HEIGHT - 30.0f});
    gold_row->set_size({92.0f, 24.0f});
    gold_row->set_alignment(BoxContainer::Alignment::END);

    auto* info = column->make_child<HBoxContainer>("Info");
    info->set_separation(8);
    stats_ = info->make_child<RichTextLabel>("Stats");
    sets_ = info->make_child<RichTextLabel>("Sets");
    // Stats lines are short and never wrap; the set lines take the rest of the row.
    stats_->set_autowrap(false);
    stats_->set_size_flags_horizontal(SIZE_FILL);
    sets_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    for (RichTextLabel* t : {stats_, sets_}) {
        t->set_font_size(13);
        t->add_theme_constant_override("line_separation", 0);
        t->add_theme_color_override("default_color", UiTheme::INK);
        t->set_mouse_filter(MouseFilter::IGNORE);
    }

    auto* grid = column->make_child<GridContainer>("Bag", BAG_COLUMNS);
    grid->add_theme_constant_override("h_separation", 4);
    grid->add_theme_constant_override("v_separation", 4);
    // Position in bag_cells_ equals the bag index. refresh and cell() both index by it, so the
    // cells must be added in order.
    for (int i = 0; i < Inventory::SIZE; ++i) {
        auto cell = make_slot({CELL, CELL});
        cell->set_name("Bag" + std::to_string(i));
        Control* c = grid->add_child(std::move(cell));
        bag_cells_.push_back(c);
        wire_(c, CellRef::bag(i));
    }

    // The side panels come after the main one is filled, because build_side_ measures main_ to
    // place them beside it.
    shop_panel_ = build_side_("Shop", SHOP_COLUMNS, SHOP_CELLS, true);
    stash_panel_ = build_side_("Stash", BAG_COLUMNS, Inventory::SIZE, false);

    // The cells wired above already refer to tooltip_, but they read the member when an event
    // arrives, by which time it is set.
    tooltip_ = r->add_child(std::make_unique<ItemTooltip>());

    // Without a bus at this point the window gets no signals later either, since build_ doesn't
    // run twice.
    if (EventBus* bus = EventBus::instance) {
        // The signal carries a general Node. If it is of another type, the cast hands null to
        // open_shop or open_stash.
        bus->shop_opened.connect(this, [this](Node* n) { open_shop(dynamic_cast<Vendor*>(n)); });
        bus->stash_opened.connect(this, [this](Node* n) { open_stash(dynamic_cast<StashChest*>(n)); });
        // The catalogue shows the inventory by itself, so both side panels are closed before the
        // window opens.
        bus->catalog_opened.connect(this, [this](Node*) {
            close_shop();
            close_stash();
            open_window();
        });
        // Any of these events may change items, gold or stats. refresh returns at once while the
        // window is hidden, so connecting it widely costs little.
        bus->loot_picked.connect(this, [this](int64_t, ItemPtr) { refresh(); });
        bus->potion_used.connect(this, [this](const std::string&) { refresh(); });
        bus->inventory_changed.connect(this, [this] { refresh(); });
        bus->character_changed.connect(this, [this] { refresh(); });
        bus->mob_killed.connect(this, [this](Node*) { refresh(); });
        bus->level_up.connect(this, [this](int64_t) { refresh(); });
        bus->player_died.connect(this, [this] { refresh(); });
        bus->player_respawned.connect(this, [this] { refresh(); });
    }
}

// Builds either side panel; the shop flag selects the title, help text, cell list and kind of
// reference. The shop also gets a tree picker.
Control* InventoryWindow::build_side_(const std::string& name, int columns, int cells, bool shop) {
    auto* panel = root()->make_child<PanelContainer>(name);
    panel->set_top_level(true);
    panel->hide();
    // Each column counts as a cell plus a gap of 4, with 20 added for the panel's edges. n columns
    // have just n - 1 gaps, so 4 of the total is spare.
    const float width = columns * (CELL + 4.0f) + 20.0f;
    panel->set_anchors_preset(LayoutPreset::TOP_RIGHT);
    panel->set_offset(SIDE_TOP, 12.0f);
    // Beside the main panel as wide as it really is (the bag grid may widen it a little).
    const float main_width = std::max(WIDTH, main_->combined_minimum_size().x);
    panel->set_offset(SIDE_RIGHT, -12.0f - main_width - SIDE_GAP);
    panel->set_offset(SIDE_LEFT, -12.0f - main_width - SIDE_GAP - width);
    panel->set_grow_direction(GrowDirection::BEGIN, GrowDirection::END);
    panel->set_custom_minimum_size({width, 0.0f});
    // Index -1 stands for the panel as a whole, for items dropped beside the cells. cell() follows
    // the same convention and returns the panel itself for a negative shop or stash index.
    const CellRef whole = shop ? CellRef::shop(-1) : CellRef::stash(-1);
    panel->drop_test = [this, whole](Control&, glm::vec2, const DragData& d) {
        const ItemDrag* drag = d.get<ItemDrag>();
        return d.is("inventory") && drag && can_drop(*drag, whole);
    };
    panel->drop_handler = [this, whole](Control&, glm::vec2, const DragData& d) {
        if (const ItemDrag* drag = d.get<ItemDrag>()) drop(*drag, whole);
    };
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    // PASS here and on the grid lets the pointer through to the panel, so that drops between cells
    // can reach its handlers.
    column->set_mouse_filter(MouseFilter::PASS);
    auto* title = column->add_child(UiTheme::title_bar(shop ? I18n::t("Tienda") : I18n::t("Baúl"), "",
                                                      [this, shop] { shop ? close_shop() : close_stash(); }));
    auto* help = column->add_child(UiTheme::hint_label(
        shop ? "" : I18n::t("Lo que dejes acá queda guardado en la aldea. Arrastrá entre el baúl y la bolsa, o clic derecho para pasar un ítem al otro lado."),
        width - 30.0f));
    help->set_name("Help");
    if (shop) {
        shop_title_ = title;
        shop_help_ = help;
        picker_ = column->make_child<OptionButton>("TreePicker");
        picker_->set_focus_mode(FocusMode::NONE);
        picker_->item_selected.connect(this, [this](int index) {
            UiTheme::play("click");
            // The entries of picker_trees_ follow the order of the picker's options. The bounds
            // check keeps an index without a tree, such as -1, from reading outside the vector.
            fill_shop(index >= 0 && index < static_cast<int>(picker_trees_.size()) ? picker_trees_[index] : "");
        });
    }
    auto* grid = column->make_child<GridContainer>("Grid", columns);
    grid->add_theme_constant_override("h_separation", 4);
    grid->add_theme_constant_override("v_separation", 4);
    grid->set_mouse_filter(MouseFilter::PASS);
    for (int i = 0; i < cells; ++i) {
        auto cell = make_slot({CELL, CELL});
        cell->set_name((shop ? "Shop" : "Stash") + std::to_string(i));
        Control* c = grid->add_child(std::move(cell));
        (shop ? shop_cells_ : stash_cells_).push_back(c);
        wire_(c, shop ? CellRef::shop(i) : CellRef::stash(i));
    }
    return panel;
}

// Finds the control for a reference, or null if there is none. A negative or too large index gives
// null, except that negative shop and stash indexes mean the panel.
Control* InventoryWindow::cell(const CellRef& ref) const {
    auto pick = [&](const std::vector<Control*>& list) -> Control* {
        return ref.index >= 0 && ref.index < static_cast<int64_t>(list.size()) ? list[static_cast<std::size_t>(ref.index)]
                                                                               : nullptr;
    };
    if (ref.is_slot()) {
        auto it = slot_cells_.find(ref.slot);
        return it == slot_cells_.end() ? nullptr : it->second;
    }
    if (ref.is_bag()) return pick(bag_cells_);
    if (ref.is_shop()) return ref.index < 0 ? shop_panel_ : pick(shop_cells_);
    if (ref.is_stash()) return ref.index < 0 ? stash_panel_ : pick(stash_cells_);
    return nullptr;
}

// Collects the state the item rules need. It is assembled on each call, so a handler sees which
// panels are open now; character and cfg may be null.
InventoryView InventoryWindow::view() const {
    InventoryView v;
    v.character = character_();
    v.cfg = tuning();
    v.shop_open = shop_open();
    v.stash_open = stash_open();
    v.shop = shop_items_;
    return v;
}

void InventoryWindow::refresh() {
    // Changes made while the window is hidden aren't painted, so a refresh is needed once it is
    // visible.
    if (!built_ || !main_->is_visible_in_tree()) return;
    CharacterState* c = character_();
    if (!c) return;
    const InventoryView v = view();
    for (const auto& [slot, cell] : slot_cells_) {
        ItemPtr item = c->inventory.equipped_item(slot);
        // Empty slots are painted too: a null item is what removes the picture of something just
        // taken off.
        show_item(cell, item.get(), usable(item.get()));
    }
    for (int i = 0; i < Inventory::SIZE; ++i) {
        ItemPtr item = c->inventory.get_item(i);
        show_item(bag_cells_[static_cast<std::size_t>(i)], item.get(), usable(item.get()));
    }
    for (std::size_t i = 0; i < shop_cells_.size(); ++i) {
        // Shop cells beyond the stock are hidden rather than drawn empty. With 3 items, cells 0 to
        // 2 show and the rest disappear.
        const bool shown = i < shop_items_.size();
        shop_cells_[i]->set_visible(shown);
        if (shown) show_item(shop_cells_[i], shop_items_[i].get(), usable(shop_items_[i].get()));
    }
    // The stash is painted just while open. Its panel was built with Inventory::SIZE cells, which
    // makes the direct index valid.
    if (v.stash_open)
        for (int i = 0; i < Inventory::SIZE; ++i) {
            ItemPtr item = c->stash.get_item(i);
            show_item(stash_cells_[static_cast<std::size_t>(i)], item.get(), usable(item.get()));
        }
    stats_->set_text(stats_text());
    sets_->set_text(sets_text());
    gold_->set_text(std::to_string(c->gold));
}

std::string InventoryWindow::stats_text() const {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = tuning();
    if (!c || !cfg) return "";
    std::vector<std::string> lines;
    // The level text is translated and formatted first, then placed in the outer pattern, so
    // translators handle "Nivel %d" without the markup.
    lines.push_back(strf("[b]%s[/b]  %s", {strf(I18n::t("Nivel %d"), {c->level}),
                                          ItemTooltip::note(UiTheme::TEXT_MUTED,
                                                            strf(I18n::t("XP %d / %d"), {c->xp, Formulas::xp_next(*cfg, c->level)}))}));
    for (const std::string& attr : {"str", "agi", "ene", "vit", "def"}) {
        std::string line = ItemTooltip::name_in(ItemTooltip::VALUE_NAMES, attr) + " " + std::to_string(c->attribute(*cfg, attr));
        const int64_t gear = c->inventory.equipped_attribute(attr);
        // The part given by worn gear follows in brackets, for example "(+4)", and is left out
        // when it is zero or negative.
        if (gear > 0) line += " " + ItemTooltip::note(UiTheme::TEXT_GOOD, strf("(+%d)", {gear}));
        lines.push_back(line);
    }
    lines.push_back(strf(I18n::t("Vida %d   Maná %d"), {c->hp_max(*cfg), c->mp_max(*cfg)}));
    lines.push_back(strf(I18n::t("Armadura %s"), {ItemTooltip::num(c->armor(*cfg))}));
    // The chance is a fraction, so 0.07 is shown as 7. The doubled percent sign in the pattern
    // prints a single one.
    lines.push_back(strf(I18n::t("Arma %s–%s   Crítico %d%%"),
                         {ItemTooltip::num(c->weapon_dmg_min(*cfg)), ItemTooltip::num(c->weapon_dmg_max(*cfg)),
                          round_to_int(c->crit_chance(*cfg) * 100.0)}));
    return join(lines, "\n");
}

std::string InventoryWindow::sets_text() const {
    CharacterState* c = character_();
    if (!c) return "";
    auto sets = c->inventory.set_pieces();
    // With no set pieces worn, a muted hint explains how set bonuses begin, so the area isn't left
    // blank.
    if (sets.empty())
        return ItemTooltip::note(UiTheme::TEXT_MUTED, I18n::t("Sets: con 3 piezas del mismo set se activa el primer bono."));
    std::vector<std::string> lines;
    for (const auto& [set, worn] : sets) {
        // The heading gives pieces worn out of pieces in the set, such as 2/5, and the bonus lines
        // for that count follow it.
        lines.push_back(strf("[b]%s[/b] %d/%d", {set->name, worn, static_cast<int64_t>(set->pieces.size())}));
        for (std::string& l : ItemTooltip::bonus_lines(*set, worn)) lines.push_back(std::move(l));
    }
    return join(lines, "\n");
}

// The key that opens the window now, as its title bar shows it.
std::string InventoryWindow::key_hint() {
    // build_ passes the same two arguments to hud::key_hint_follows, so change them together or
    // the title bar may show different keys.
    return "[" + GuidePages::key_name("inventory", "I") + "]";
}

}  // namespace virla
