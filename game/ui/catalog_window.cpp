/*
 * Shows the sample chest: a filtered list of items or sets, a preview of the character wearing the
 * pick, and buttons that put free copies in the bag. A new tab or filter rebuilds the rows in
 * show_tab(), while a new rarity or pick restyles them in place through refresh_marks() and
 * redraws the preview through refresh_preview(). The preview dresses a copy of the character;
 * taking changes the real inventory through CatalogLists and ends in report_(). rows_ owns the
 * rows, and their controls' callbacks hold raw pointers to them, so the controls must be freed
 * first.
 */
#include "game/ui/catalog_window.h"

#include <algorithm>
#include <functional>

#include <glm/geometric.hpp>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/player/interactable.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/ui/catalog_lists.h"
#include "game/ui/admin_panel.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"
#include "game/ui/try_on_view.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"

namespace virla {

namespace {

const GameData* data() { return DataRegistry::instance; }
CharacterState* character() { return GameState::instance ? GameState::instance->character.get() : nullptr; }
std::string rarity_name(const std::string& r) {
    auto it = UiTheme::RARITY_NAMES.find(r);
    return it != UiTheme::RARITY_NAMES.end() ? I18n::t(it->second) : r;
}
Color rarity_colour(const std::string& r) {
    auto it = UiTheme::RARITY.find(r);
    return it != UiTheme::RARITY.end() ? it->second : UiTheme::INK;
}

}  // namespace

CatalogWindow::CatalogWindow() : WindowLayer("CatalogWindow", LAYER) { cancel_pass = CancelPass::NONE; }

// Makes a character that the preview may dress freely, by a round trip through to_dict() and
// from_dict(). If the data is missing or the round trip fails, the reason is logged and a bare
// character is filled with the looks and the worn items, so the result is not null either way.
CharacterPtr CatalogWindow::copy_of(const CharacterState& c) {
    const GameData* d = data();
    ErrorList errors;
    CharacterPtr copy = d && d->progression ? CharacterState::from_dict(c.to_dict(), *d->progression, d->items, errors)
                                            : nullptr;
    if (copy) return copy;
    log::warning(strf("[ui] el probador no pudo copiar el personaje: %s", {join(errors, "; ")}));
    copy = std::make_shared<CharacterState>();
    copy->appearance = c.appearance;
    copy->eyes = c.eyes;
    copy->fur = c.fur;
    copy->pattern = c.pattern;
    copy->sex = c.sex;
    copy->tuft = c.tuft;
    for (const auto& [key, value] : c.shape) copy->shape[key] = value;
    // Items are copied one by one, because the map holds pointers and sharing them would let the
    // preview reach the player's own gear. Empty slots are left out.
    for (const auto& [slot, item] : c.inventory.equipped)
        if (item) copy->inventory.equipped[slot] = item->copy();
    return copy;
}

void CatalogWindow::ready() {
    build_();
    root()->hide();
    set_process(true);
    if (EventBus* bus = EventBus::instance) {
        bus->catalog_opened.connect(this, [this](Node* chest) { open(chest); });
        // The window shuts with the bag and gives way to the shop and the stash. close() returns
        // at once when it is already shut, so these signals may come at any time.
        bus->inventory_closed.connect(this, [this] { close(); });
        bus->shop_opened.connect(this, [this](Node*) { close(); });
        bus->stash_opened.connect(this, [this](Node*) { close(); });
        // This signal also comes for changes that leave the equipment alone, such as the one
        // report_() emits after a copy is taken. Comparing keys avoids rebuilding the preview for
        // those.
        bus->inventory_changed.connect(this, [this] {
            if (is_open() && equipment_key_() != equipment_key_seen_) refresh_preview();
        });
    }
    // Applies the development arguments once ready() has returned. The tab comes before the pick
    // because the tooltip is pinned beside the item's row, which must be listed by then.
    call_deferred([this] {
        if (UiTheme::dev_arg("open") != "catalog") return;
        if (SceneTree* t = tree())
            for (Node* n : t->nodes_in_group(InteractArea::GROUP))
                if (auto* chest = dynamic_cast<CatalogChest*>(n)) chest->interact();
        if (!is_open()) open(nullptr);
        if (std::string r = UiTheme::dev_arg("rarity"); !r.empty()) set_rarity(r);
        if (std::string u = UiTheme::dev_arg("upgrade"); !u.empty()) set_upgrade(std::atoll(u.c_str()));
        if (std::string t = UiTheme::dev_arg("tab"); !t.empty()) show_tab(t);
        if (std::string p = UiTheme::dev_arg("pick"); !p.empty() && data()) {
            // The argument may name a set or an item. Sets are tried first, so an id used by both
            // means the set.
            if (auto set = data()->sets.get(p)) {
                pick_set(set);
            } else if (auto item = data()->items.get(p)) {
                pick_item(item);
                if (!UiTheme::dev_arg("tooltip").empty()) show_item_tooltip(p);
            }
        }
    });
}

void CatalogWindow::build_() {
    // Runs once. ready() calls it, and open() and show_tab() repeat the call so that they can rely
    // on the controls whichever comes first.
    if (built_) return;
    built_ = true;
    Control* r = root();
    r->set_theme(UiTheme::theme());
    auto* panel = r->make_child<PanelContainer>("Panel");
    panel->set_anchors_preset(LayoutPreset::TOP_RIGHT);
    panel->set_grow_direction(GrowDirection::BEGIN, GrowDirection::END);
    panel->set_offset(SIDE_RIGHT, -RIGHT_GAP);
    panel->set_offset(SIDE_LEFT, -RIGHT_GAP);
    panel->set_offset(SIDE_TOP, 12.0f);
    panel->set_mouse_filter(MouseFilter::STOP);
    panel_ = panel;
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    column->add_child(UiTheme::title_bar(I18n::t("Cofre de Muestras"), I18n::t("de prueba"), [this] { close(); }));
    column->add_child(UiTheme::hint_label(
        I18n::t("Un cofre para probar: copias gratis de todo el equipo del juego. Clic para probártelo; clic derecho, "
                "doble clic o arrastrar a la bolsa para llevarte una copia."),
        640.0f));
    auto* pickers = column->make_child<HBoxContainer>("Pickers");
    pickers->set_separation(8);
    auto caption = [](Control* row, const char* text) {
        auto* l = row->make_child<Label>("Caption", I18n::t(text));
        l->set_font_size(14);
        l->set_font_color(UiTheme::INK_SOFT);
        l->set_vertical_alignment(VAlign::CENTER);
        return l;
    };
    caption(pickers, I18n::mark("Qué"));
    tabs_ = pickers->make_child<OptionButton>("Category");
    tabs_->set_custom_minimum_size(glm::vec2(170.0f, 32.0f));
    tabs_->set_focus_mode(FocusMode::NONE);
    // Options are added in table order, so the index the signal brings is an index into TABS. The
    // path picker below relies on PATHS in the same way.
    for (const auto& t : CatalogLists::TABS) tabs_->add_item(I18n::t(t.label));
    tabs_->item_selected.connect(this, [this](int i) {
        UiTheme::play("click");
        show_tab(CatalogLists::TABS[static_cast<std::size_t>(i)].key);
    });
    caption(pickers, I18n::mark("Virla"));
    paths_ = pickers->make_child<OptionButton>("Path");
    paths_->set_custom_minimum_size(glm::vec2(190.0f, 32.0f));
    paths_->set_focus_mode(FocusMode::NONE);
    for (const auto& p : CatalogLists::PATHS) paths_->add_item(I18n::t(p.label));
    paths_->select(0);
    paths_->item_selected.connect(this, [this](int i) {
        UiTheme::play("click");
        set_filter(CatalogLists::PATHS[static_cast<std::size_t>(i)].value);
    });

    auto* cols = column->make_child<HBoxContainer>("Columns");
    cols->set_separation(12);
    auto* left = cols->make_child<VBoxContainer>("Left");
    left->set_separation(6);
    try_on_ = left->add_child(std::make_unique<TryOnView>());
    try_on_->set_custom_minimum_size(glm::vec2(236.0f, LIST_H + 14.0f));
    try_on_->tooltip_text = I18n::t("Arrastrá para girar · rueda para acercar");
    picked_label_ = left->make_child<RichTextLabel>("Picked");
    picked_label_->set_font_size(13);
    picked_label_->set_custom_minimum_size(glm::vec2(236.0f, 0.0f));
    picked_label_->add_theme_color_override("default_color", UiTheme::INK);

    auto* right = cols->make_child<VBoxContainer>("Right");
    right->set_separation(6);
    auto* tests = right->make_child<HBoxContainer>("Tests");
    tests->set_separation(6);
    auto* learn = tests->make_child<Button>("LearnAll", I18n::t("Aprender todas (prueba)"));
    learn->set_font_size(13);
    learn->set_focus_mode(FocusMode::NONE);
    learn->tooltip_text = I18n::t(
        "Aprende todas las técnicas de objetos, sin pedir nivel ni atributos, y las pone en las teclas 3 a 5");
    learn->pressed.connect(this, [this] { learn_all(); });
    auto* swear = tests->make_child<Button>("SwearAll", I18n::t("Jurar las cuatro virlas"));
    swear->set_font_size(13);
    swear->set_focus_mode(FocusMode::NONE);
    swear->tooltip_text = I18n::t("Da el juramento de la Espada, el Arco, el Báculo y el Hacha sin gastar puntos de "
                                  "talento: prueba las teclas 1 y 2 de las cuatro");
    swear->pressed.connect(this, [this] { swear_all(); });
    // Kept so that show_tab() can show these buttons on the techniques tab and hide them on the
    // others.
    test_row_ = tests;
    auto* scroll = right->make_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size(glm::vec2(LIST_W, LIST_H));
    scroll->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    list_ = scroll->make_child<VBoxContainer>("List");
    list_->set_separation(5);
    list_->set_size_flags_horizontal(SIZE_EXPAND_FILL);

    auto* rarities = right->make_child<HBoxContainer>("Rarities");
    rarities->set_separation(4);
    caption(rarities, I18n::mark("Rareza:"));
    // One group shared by the toggles makes them a single choice. refresh_marks() later sets their
    // pressed state without a signal, so that it does not come back into set_rarity().
    auto group = std::make_shared<ButtonGroup>();
    for (auto r : ItemDef::RARITIES) {
        const std::string id(r);
        auto* b = rarities->make_child<Button>("Rarity_" + id, rarity_name(id));
        b->set_toggle_mode(true);
        b->set_button_group(group);
        b->set_focus_mode(FocusMode::NONE);
        b->set_font_size(13);
        b->add_theme_color_override("font_color", rarity_colour(id));
        b->add_theme_color_override("font_pressed_color", rarity_colour(id));
        b->add_theme_color_override("font_hover_color", rarity_colour(id));
        auto border = UiTheme::RARITY_BORDER.find(id);
        auto lit = UiTheme::panel(Color(1.0f, 0.98f, 0.93f, 1.0f),
                                  border != UiTheme::RARITY_BORDER.end() ? border->second : UiTheme::WOOD, 8.0f, 2.0f);
        lit->set_content_margin_all(6.0f);
        lit->shadow_size = 0.0f;
        b->add_theme_stylebox_override("pressed", lit);
        b->add_theme_stylebox_override("hover_pressed", lit);
        b->pressed.connect(this, [this, id] { set_rarity(id); });
        rarity_buttons_.push_back({id, b});
    }
    auto* spacer = rarities->make_child<Control>("Spacer");
    spacer->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    spacer->set_mouse_filter(MouseFilter::IGNORE);
    take_ = rarities->make_child<Button>("Take", I18n::t("Tomar una copia"));
    take_->set_focus_mode(FocusMode::NONE);
    take_->set_font_size(13);
    take_->pressed.connect(this, [this] { take_picked(); });

    auto* upgrades = right->make_child<HBoxContainer>("Upgrades");
    upgrades->set_separation(4);
    caption(upgrades, I18n::mark("Mejora:"));
    const std::string arrow_tip = I18n::t("Las armas y armaduras que tomes salen con este +N (hasta +9)");
    auto* down = upgrades->make_child<Button>("Down", "<");
    down->tooltip_text = arrow_tip;
    down->set_focus_mode(FocusMode::NONE);
    // Steps from the current value and leaves the range to set_upgrade(), so pressing < at +0
    // stays at +0.
    down->pressed.connect(this, [this] { set_upgrade(upgrade_ - 1); });
    upgrade_label_ = upgrades->make_child<Label>("Upgrade", "+0");
    upgrade_label_->set_custom_minimum_size(glm::vec2(26.0f, 0.0f));
    upgrade_label_->set_horizontal_alignment(HAlign::CENTER);
    upgrade_label_->set_vertical_alignment(VAlign::CENTER);
    upgrade_label_->set_font_size(14);
    auto* up = upgrades->make_child<Button>("Up", ">");
    up->tooltip_text = arrow_tip;
    up->set_focus_mode(FocusMode::NONE);
    up->pressed.connect(this, [this] { set_upgrade(upgrade_ + 1); });
    auto* spacer2 = upgrades->make_child<Control>("Spacer");
    spacer2->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    spacer2->set_mouse_filter(MouseFilter::IGNORE);
    auto* level = upgrades->make_child<Button>("Level30", I18n::t("Nivel 30 (prueba)"));
    level->set_font_size(13);
    level->set_focus_mode(FocusMode::NONE);
    level->tooltip_text = I18n::t("Fija tu nivel en 30 para poder equipar lo forjado (el +N sube el nivel requerido)");
    level->pressed.connect(this, [this] { level_30(); });
    status_ = right->make_child<Label>("Status");
    status_->set_font_size(13);
    tooltip_ = r->add_child(std::make_unique<ItemTooltip>());
}

// ---- opening and closing

void CatalogWindow::open(Node* chest) {
    build_();
    // Stored even if the window is already open, so that using a second chest moves the distance
    // check to it without resetting the list. A null chest opens the window with no distance
    // limit.
    chest_ = chest;
    // Kept apart from the pointer because chest_ turns null when the chest is freed, and process()
    // must tell that case from a window that was opened without a chest.
    chest_remembered_ = chest != nullptr;
    if (is_open()) return;
    // The base opens first, because refresh_preview() returns at once while is_open() is false.
    WindowLayer::open();
    status_->set_text("");
    show_tab(tab_);
    try_on_->start();
    refresh_preview();
    log::info("[ui] cofre de muestras abierto");
}

void CatalogWindow::close() {
    if (!is_open()) return;
    chest_ = nullptr;
    chest_remembered_ = false;
    WindowLayer::close();
    tooltip_->hide();
    try_on_->stop();
}

void CatalogWindow::process(double) {
    if (!is_open()) return;
    Node* chest = chest_.get();
    if (!chest_remembered_) return;
    auto* place = dynamic_cast<Node3D*>(chest);
    Node3D* p = player.get();
    // Closes once the chest is gone or the player is farther than SHOP_DISTANCE from it. If the
    // chest has no 3D position or the player is missing, the distance is not tested and the window
    // stays open.
    if (!chest || (place && p && glm::length(place->global_position() - p->global_position()) > SHOP_DISTANCE)) close();
}

void CatalogWindow::unhandled_input(InputEvent& ev) {
    if (is_open() && is_cancel(ev) && ev.pressed && !ev.echo) {
        close();
        ev.consumed = true;
    }
}

// ---- the list

void CatalogWindow::add_header_(const std::string& text, int size, Color c, const std::string& kind) {
    auto* l = list_->make_child<Label>("Header_" + kind, text);
    l->set_font_size(size);
    l->set_font_color(c);
    // listed() reads this mark to tell headers and the empty note from item and set rows, which
    // carry none.
    l->set_meta("kind", kind);
}

void CatalogWindow::show_tab(const std::string& key) {
    build_();
    // Rebuilds the list from nothing for this category and the current filter; set_filter() comes
    // through here too. The picks are kept, and refresh_marks() at the end highlights the picked
    // row if it is listed.
    tab_ = key;
    for (std::size_t i = 0; i < CatalogLists::TABS.size(); ++i)
        if (CatalogLists::TABS[i].key == key) tabs_->select(static_cast<int>(i));
    // The order matters: the hovered pointer goes first, then the controls, and the rows last.
    // Clearing rows_ earlier would leave live controls whose callbacks point to freed rows.
    // free_now() takes the nodes out at once, so the loop ends and the later child_count() sees
    // new children alone.
    hovered_ = nullptr;
    while (list_->child_count() > 0) list_->child(0)->free_now();
    rows_.clear();
    tooltip_->hide();
    test_row_->set_visible(key == "technique");
    const GameData* d = data();
    if (d) {
        if (key == "sets") {
            // A starting value meant to match no tree, so that the first listed set gets its
            // family header. prev_path starts in the same way.
            std::string prev_tree = "\x01";
            std::string prev_path = "\x01";
            for (const auto& set : CatalogLists::sorted_sets(d->sets, d->items, d->talents.get())) {
                const std::string tree = CatalogLists::set_tree(*set, d->items);
                if (filter_ != "all" && tree != filter_) continue;
                if (tree != prev_tree) {
                    add_header_(CatalogLists::family_title(tree), 14, UiTheme::TEXT_GOLD, "family");
                    prev_tree = tree;
                    // A new family starts its path headers afresh, so a path shared by two
                    // families is titled again under the second.
                    prev_path = "\x01";
                }
                if (set->path != prev_path) {
                    // Recorded even when no header follows: a set without a path, or with one the
                    // talents do not know, is listed straight under what came before.
                    prev_path = set->path;
                    if (auto path = set->path.empty() || !d->talents ? nullptr : d->talents->path(set->path))
                        add_header_("  " + I18n::t(path->name), 13, UiTheme::WOOD_DARK, "path");
                }
                add_set_row_(set);
            }
        } else {
            std::string prev = "\x01";
            for (const auto& item : CatalogLists::items_in(key, d->items)) {
                if (filter_ != "all" && item->tree != filter_) continue;
                // With a filter on, the rows belong to one tree that the picker already names, so
                // headers are left out.
                if (filter_ == "all" && item->tree != prev)
                    add_header_(CatalogLists::family_title(item->tree), 14, UiTheme::TEXT_GOLD, "family");
                prev = item->tree;
                add_item_row_(item);
            }
        }
    }
    if (list_->child_count() == 0) {
        auto* l = list_->add_child(UiTheme::hint_label(I18n::t("Todavía no hay nada de esto en el juego."), LIST_W));
        l->set_meta("kind", "empty");
    }
    refresh_marks();
}

void CatalogWindow::set_filter(const std::string& value) {
    // Stored before show_tab(), which reads it. Selecting the option here keeps the picker right
    // when the call does not come from the picker itself.
    filter_ = value;
    for (std::size_t i = 0; i < CatalogLists::PATHS.size(); ++i)
        if (CatalogLists::PATHS[i].value == value) paths_->select(static_cast<int>(i));
    show_tab(tab_);
}

void CatalogWindow::add_item_row_(const std::shared_ptr<ItemDef>& item) {
    // The row lives on the heap so that its address stays fixed while rows_ grows, because the
    // callbacks below capture that address. Icon, colours and details are filled in later by
    // refresh_marks().
    auto row = std::make_unique<Row>();
    row->item = item;
    auto* panel = list_->make_child<PanelContainer>("Item_" + item->id);
    // The panel stops the mouse while the controls inside ignore it, so the row takes clicks,
    // hover and drags as one piece.
    panel->set_mouse_filter(MouseFilter::STOP);
    auto* line = panel->make_child<HBoxContainer>("Line");
    line->set_separation(8);
    line->set_mouse_filter(MouseFilter::IGNORE);
    Control* cell = line->add_child(InventoryWindow::make_slot(glm::vec2(InventoryWindow::CELL)));
    cell->set_mouse_filter(MouseFilter::IGNORE);
    auto* texts = line->make_child<VBoxContainer>("Texts");
    texts->set_separation(1);
    texts->set_mouse_filter(MouseFilter::IGNORE);
    texts->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    auto* name = texts->make_child<Label>("Name", item->name);
    name->set_font_size(15);
    name->set_mouse_filter(MouseFilter::IGNORE);
    auto* details = texts->make_child<RichTextLabel>("Details");
    details->set_font_size(12);
    details->set_autowrap(false);
    details->set_mouse_filter(MouseFilter::IGNORE);
    row->control = panel;
    row->cell = cell;
    row->name = name;
    row->details = details;
    Row* raw = row.get();
    panel->gui_event.connect(this, [this, raw](InputEvent& ev) { row_press_(*raw, ev); });
    panel->mouse_entered.connect(this, [this, raw] {
        hovered_ = raw;
        style_row_(*raw);
        show_tooltip_(*raw->item);
    });
    panel->mouse_exited.connect(this, [this, raw] {
        // Cleared only if it still points here, so that a leave arriving after the next row's
        // enter does not undo that row's mark.
        if (hovered_ == raw) hovered_ = nullptr;
        style_row_(*raw);
        if (!tooltip_->pinned()) tooltip_->hide();
    });
    panel->drag_source = [this, raw](Control& c, glm::vec2) {
        tooltip_->hide();
        auto preview = std::make_unique<TextureRect>("Preview", InventoryWindow::icon_for(*raw->item));
        preview->set_expand(true);
        preview->set_size(glm::vec2(InventoryWindow::CELL));
        c.set_drag_preview(std::move(preview));
        // The drag's function holds its own reference to the definition and not to the row, so it
        // stays valid if the list is rebuilt before the drop.
        std::shared_ptr<ItemDef> item = raw->item;
        return DragData::make("take", std::function<void()>([this, item] { take_item(item); }));
    };
    rows_.push_back(std::move(row));
}

void CatalogWindow::add_set_row_(const std::shared_ptr<SetDef>& set) {
    // Used below without a test, since show_tab() adds set rows inside its own check for the data.
    const GameData* d = data();
    auto row = std::make_unique<Row>();
    row->set = set;
    auto* panel = list_->make_child<PanelContainer>("Set_" + set->id);
    panel->set_mouse_filter(MouseFilter::STOP);
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(4);
    column->set_mouse_filter(MouseFilter::IGNORE);
    auto* top = column->make_child<HBoxContainer>("Top");
    top->set_mouse_filter(MouseFilter::IGNORE);
    auto* name = top->make_child<Label>("Name", set->name);
    name->set_font_size(15);
    name->set_font_color(UiTheme::WOOD_DARK);
    name->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    name->set_mouse_filter(MouseFilter::IGNORE);
    // The first piece stands for the set: its tier and level are shown and its icon is dragged. It
    // is null for a set with no pieces or an unknown first id, and then the label is blank and the
    // drag has no picture.
    auto first = set->pieces.empty() ? nullptr : d->items.get(set->pieces.front());
    auto* tier = top->make_child<Label>(
        "Tier", first ? strf("T%d · %s", {first->tier, strf(I18n::t("nivel %d"), {first->req_level})}) : "");
    tier->set_font_size(12);
    tier->set_font_color(UiTheme::TEXT_MUTED);
    tier->set_mouse_filter(MouseFilter::IGNORE);
    auto* cells = column->make_child<HBoxContainer>("Pieces");
    cells->set_separation(4);
    cells->set_mouse_filter(MouseFilter::IGNORE);
    Row* raw = row.get();
    for (const auto& id : set->pieces) {
        auto piece = d->items.get(id);
        if (!piece) continue;
        Control* cell = cells->add_child(InventoryWindow::make_slot(glm::vec2(38.0f)));
        // PASS lets the cell notice the pointer for its own tooltip, while a press on it still
        // counts as a press on the set's row.
        cell->set_mouse_filter(MouseFilter::PASS);
        cell->mouse_entered.connect(this, [this, piece] { show_tooltip_(*piece); });
        cell->mouse_exited.connect(this, [this] {
            if (!tooltip_->pinned()) tooltip_->hide();
        });
        row->pieces.push_back({piece, cell});
    }
    for (const auto& line : ItemTooltip::bonus_lines(*set, static_cast<int64_t>(set->pieces.size()))) {
        auto* l = column->make_child<RichTextLabel>("Bonus", line);
        l->set_font_size(12);
        l->set_autowrap(false);
        l->set_mouse_filter(MouseFilter::IGNORE);
    }
    row->control = panel;
    row->name = name;
    panel->gui_event.connect(this, [this, raw](InputEvent& ev) { row_press_(*raw, ev); });
    panel->mouse_entered.connect(this, [this, raw] {
        hovered_ = raw;
        style_row_(*raw);
    });
    panel->mouse_exited.connect(this, [this, raw] {
        if (hovered_ == raw) hovered_ = nullptr;
        style_row_(*raw);
    });
    panel->drag_source = [this, raw, first](Control& c, glm::vec2) {
        tooltip_->hide();
        if (first) {
            auto preview = std::make_unique<TextureRect>("Preview", InventoryWindow::icon_for(*first));
            preview->set_expand(true);
            preview->set_size(glm::vec2(InventoryWindow::CELL));
            c.set_drag_preview(std::move(preview));
        }
        std::shared_ptr<SetDef> s = raw->set;
        return DragData::make("take", std::function<void()>([this, s] { take_set(s); }));
    };
    rows_.push_back(std::move(row));
}

void CatalogWindow::row_press_(Row& row, InputEvent& ev) {
    if (!ev.is_mouse_button() || !ev.pressed) return;
    // Right click or double click takes, a single left click picks. The first press of a left
    // double click has already picked the row, so the row ends up both picked and taken. Other
    // buttons pressed once are left unaccepted.
    if (ev.button == MouseButton::RIGHT || ev.double_click) {
        if (row.set)
            take_set(row.set);
        else
            take_item(row.item);
        row.control->accept_event();
    } else if (ev.button == MouseButton::LEFT) {
        if (row.set)
            pick_set(row.set);
        else
            pick_item(row.item);
        row.control->accept_event();
    }
}

// Gives the list as pairs of kind and value in display order: headers and the empty note with
// their text, rows as "item" or "set" with their id. Children waiting for deletion are passed
// over.
std::vector<std::pair<std::string, std::string>> CatalogWindow::listed() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& child : list_->children()) {
        if (child->is_queued_for_deletion()) continue;
        const std::string kind = child->get_meta("kind");
        if (!kind.empty()) {
            if (auto* l = dynamic_cast<Label*>(child.get())) out.push_back({kind, l->text()});
            continue;
        }
        for (const auto& r : rows_)
            if (r->control == child.get()) out.push_back(r->set ? std::pair{std::string("set"), r->set->id}
                                                                 : std::pair{std::string("item"), r->item->id});
    }
    return out;
}

Control* CatalogWindow::item_row(const std::string& item_id) const {
    // Covers the rows of the current tab and filter. Set rows have a null item and are skipped, so
    // null means that the item is not listed now.
    for (const auto& r : rows_)
        if (r->item && r->item->id == item_id) return r->control;
    return nullptr;
}

BaseButton* CatalogWindow::rarity_button(const std::string& rarity) const {
    for (const auto& [id, b] : rarity_buttons_)
        if (id == rarity) return b;
    return nullptr;
}

// ---- marks

bool CatalogWindow::usable_(const ItemDef& item) const {
    CharacterState* c = character();
    const GameData* d = data();
    // What is not equippable counts as usable, and so does gear when the character or the data is
    // missing, so nothing is marked unusable for lack of an answer.
    if (!item.is_equippable() || !c || !d || !d->progression) return true;
    return c->can_equip(*d->progression, item, 0);
}

// Mirrors the rule in take_copy(): what is not gear counts as common whatever rarity is chosen, so
// the row shows the copy that would be given.
std::string CatalogWindow::row_rarity_(const ItemDef& item) const { return item.is_equippable() ? rarity_ : "common"; }

std::string CatalogWindow::details_(const ItemDef& item) const {
    const GameData* d = data();
    CharacterState* c = character();
    std::vector<std::string> parts;
    // The figures come from a temporary instance made with the row's rarity. It is made at +0, so
    // the upgrade arrows do not change the damage or armour in the list.
    auto instance = ItemInstance::make(d->items.get(item.id), row_rarity_(item), 1, 0);
    if (item.is_weapon())
        parts.push_back(strf(I18n::t("Daño %s–%s"), {ItemTooltip::num(instance->dmg_min(*d->progression)),
                                                      ItemTooltip::num(instance->dmg_max(*d->progression))}));
    else if (item.is_armor() || item.is_shield() || item.is_cape())
        parts.push_back(strf(I18n::t("Armadura %s"), {ItemTooltip::num(instance->armor(*d->progression))}));
    // The block value is a fraction shown as a percentage: 0.25 gives 25 %.
    if (item.is_shield()) parts.push_back(strf(I18n::t("Bloqueo %s %%"), {ItemTooltip::num(item.value("block") * 100.0)}));
    if (item.value("heal_hp") > 0.0) parts.push_back(strf(I18n::t("Cura %s de vida"), {ItemTooltip::num(item.value("heal_hp"))}));
    if (item.value("heal_mp") > 0.0)
        parts.push_back(strf(I18n::t("Recupera %s de maná"), {ItemTooltip::num(item.value("heal_mp"))}));
    const std::string muted = UiTheme::hex(UiTheme::TEXT_MUTED);
    if (item.is_technique())
        if (auto skill = d->skills.get(item.teaches)) {
            parts.push_back(strf(I18n::t("Enseña %s"), {skill->name}));
            const std::string level = strf(I18n::t("nivel %d"), {item.req_level});
            parts.push_back(c && c->level < item.req_level ? UiTheme::coloured(UiTheme::TEXT_BAD, level) : level);
        }
    if (item.is_equippable()) {
        parts.push_back(strf("T%d", {item.tier}));
        const std::string level = strf(I18n::t("nivel %d"), {item.req_level});
        parts.push_back(usable_(item) ? level : UiTheme::coloured(UiTheme::TEXT_BAD, level));
    } else {
        parts.push_back(strf(I18n::t("de a %d"), {item.stack_max}));
    }
    if (item.item_set) parts.push_back(item.item_set->name);
    return "[color=#" + muted + "]" + join(parts, " · ") + "[/color]";
}

void CatalogWindow::style_row_(Row& row) {
    // A picked set takes precedence. Definitions are compared by pointer, so the mark finds its
    // row again after a rebuild. The test of row.item keeps set rows, whose item is null, from
    // matching when nothing is picked.
    const bool selected = picked_set_ ? row.set == picked_set_ : (row.item && row.item == picked_item_);
    const bool hovered = hovered_ == &row;
    auto box = StyleBox::flat(selected || hovered ? Color(1.0f, 0.98f, 0.93f, 0.97f) : Color(0.97f, 0.93f, 0.84f, 0.45f));
    box->set_corner_radius_all(8.0f);
    box->set_content_margin_all(6.0f);
    if (selected) {
        box->border_color = PICKED_BORDER;
        box->set_border_width_all(3.0f);
    } else {
        box->border_color = UiTheme::at_alpha(UiTheme::WOOD, hovered ? 0.95f : 0.45f);
        box->set_border_width_all(1.0f);
    }
    row.control->add_theme_stylebox_override("panel", box);
}

void CatalogWindow::refresh_marks() {
    // Redoes in place what depends on the rarity, the pick or the character. The controls and the
    // hover mark survive, which they would not if show_tab() were called instead.
    for (auto& r : rows_) {
        if (r->item) {
            // show_item() gets a raw pointer to an instance that dies at the end of this step, so
            // the cell must not keep it.
            auto instance = ItemInstance::make(r->item, row_rarity_(*r->item), 1, 0);
            InventoryWindow::show_item(r->cell, instance.get(), usable_(*r->item));
            r->name->set_font_color(rarity_colour(row_rarity_(*r->item)));
            r->details->set_text(details_(*r->item));
        }
        for (auto& [piece, cell] : r->pieces)
            InventoryWindow::show_item(cell, ItemInstance::make(piece, rarity_, 1, 0).get(), usable_(*piece));
        style_row_(*r);
    }
    for (auto& [id, b] : rarity_buttons_) b->set_pressed_no_signal(id == rarity_);
    take_->set_disabled(!picked_item_ && !picked_set_);
}

void CatalogWindow::show_tooltip_(const ItemDef& item) {
    const GameData* d = data();
    // Looked up again by id, because make() is given a shared pointer and the caller passes a
    // plain reference. An unknown id shows nothing.
    auto def = d ? d->items.get(item.id) : nullptr;
    if (!def) return;
    auto instance = ItemInstance::make(def, row_rarity_(item), std::max<int64_t>(def->stack_max, 1), 0);
    const CharacterState none;
    const CharacterState* c = character();
    auto lines = ItemTooltip::describe(*instance, c ? *c : none, false);
    lines.push_back("");
    lines.push_back(UiTheme::coloured(UiTheme::TEXT_MUTED, I18n::t("Clic: probar · Clic derecho: tomar una copia")));
    tooltip_->show_lines(lines);
}

void CatalogWindow::show_item_tooltip(const std::string& item_id) {
    const GameData* d = data();
    auto def = d ? d->items.get(item_id) : nullptr;
    if (!def) return;
    show_tooltip_(*def);
    // Pinned just right of the row when the item is listed; otherwise the tooltip is shown
    // unpinned. Once pinned, it is not hidden when the mouse leaves a row.
    if (Control* row = item_row(item_id)) tooltip_->pin(row->global_position() + glm::vec2(row->size().x + 8.0f, 0.0f));
}

// ---- picks and settings

void CatalogWindow::set_rarity(const std::string& rarity) {
    // Stored first, since both refreshes read it. Rarity changes the rows as well as the preview;
    // set_upgrade() redraws the preview alone, because the rows are computed at +0.
    rarity_ = rarity;
    refresh_marks();
    refresh_preview();
}

void CatalogWindow::set_upgrade(int64_t upgrade) {
    const GameData* d = data();
    // The cap comes from the data, or is 9 without it. With a cap of 9, asking for 12 gives 9 and
    // asking for -1 gives 0.
    const int64_t top = d && d->progression ? d->progression->upgrade_max : 9;
    upgrade_ = std::clamp<int64_t>(upgrade, 0, top);
    upgrade_label_->set_text(strf("+%d", {upgrade_}));
    UiTheme::play("click");
    refresh_preview();
}

void CatalogWindow::pick_item(const std::shared_ptr<ItemDef>& item) {
    // Setting one pick clears the other. refresh_preview(), style_row_() and take_picked() rely on
    // at most one of the two being set.
    picked_item_ = item;
    picked_set_ = nullptr;
    UiTheme::play("click");
    refresh_preview();
    refresh_marks();
}

void CatalogWindow::pick_set(const std::shared_ptr<SetDef>& set) {
    picked_set_ = set;
    picked_item_ = nullptr;
    UiTheme::play("click");
    refresh_preview();
    refresh_marks();
}

std::string CatalogWindow::equipment_key_() const {
    CharacterState* c = character();
    if (!c) return "";
    std::vector<std::string> parts;
    // Builds a text from the slot, id and rarity of the worn items, sorted so that the order of
    // the map does not matter. The handler in ready() compares it with the one refresh_preview()
    // saved, to see whether the preview is out of date.
    for (const auto& [slot, item] : c->inventory.equipped)
        if (item) parts.push_back(strf("%s:%s:%s", {slot, item->id(), item->rarity}));
    std::sort(parts.begin(), parts.end());
    return join(parts, ",");
}

void CatalogWindow::refresh_preview() {
    if (!is_open()) return;
    CharacterState* c = character();
    const GameData* d = data();
    if (!c || !d) return;
    equipment_key_seen_ = equipment_key_();
    CharacterPtr copy = copy_of(*c);
    std::vector<std::shared_ptr<ItemDef>> wear;
    if (picked_set_) {
        for (const auto& id : picked_set_->pieces)
            if (auto p = d->items.get(id)) wear.push_back(p);
    } else if (picked_item_) {
        wear.push_back(picked_item_);
    }
    // Puts the pick over what the character already wears, so the other slots keep the player's
    // own gear. A pick that is not equippable is skipped and changes nothing in the preview.
    for (const auto& def : wear)
        if (def->is_equippable()) copy->inventory.equipped[def->slot] = ItemInstance::make(def, rarity_, 1, upgrade_);
    // Settles a weapon that leaves no room for the off hand. A shield being tried on wins and
    // removes the weapon; in other cases the off hand is cleared and the weapon stays.
    if (!copy->inventory.offhand_allowed()) {
        if (picked_item_ && picked_item_->is_shield())
            copy->inventory.equipped.erase("weapon");
        else
            copy->inventory.equipped.erase("offhand");
    }
    try_on_->show_character(*copy);
    std::string text;
    if (!picked_item_ && !picked_set_) {
        text = UiTheme::coloured(UiTheme::TEXT_MUTED, I18n::t("Elegí algo para probártelo"));
    } else {
        const std::string name = picked_set_ ? picked_set_->name : picked_item_->name;
        const std::string r = picked_item_ && !picked_item_->is_equippable() ? "common" : rarity_;
        text = "[font_size=14][b]" + UiTheme::coloured(rarity_colour(r), name) + "[/b][/font_size]";
        const bool armour = picked_set_ || (picked_item_ && picked_item_->is_armor());
        // Some appearances do not show armour. The note is added for a set or an armour piece,
        // where the preview would otherwise seem not to react to the click.
        if (!try_on_->shows_armor() && armour)
            text += "\n" + UiTheme::coloured(UiTheme::TEXT_MUTED, I18n::t("(esta apariencia solo muestra el arma)"));
    }
    picked_label_->set_text(text);
}

// ---- taking

void CatalogWindow::report_(const std::string& text, bool ok) {
    // Common end of the taking and test actions: text, colour, sound and log. On success it emits
    // inventory_changed, so callers must have changed the character before they report.
    status_->set_text(text);
    status_->set_font_color(ok ? UiTheme::TEXT_GOOD : UiTheme::TEXT_BAD);
    UiTheme::play(ok ? "pickup" : "error");
    log::info("[ui] cofre de muestras: " + text);
    if (ok && EventBus::instance) EventBus::instance->inventory_changed.emit();
}

void CatalogWindow::take_item(const std::shared_ptr<ItemDef>& item) {
    CharacterState* c = character();
    if (!c || !item) return;
    // An item may fit in part: a result above 0 is reported as success with the units placed, and
    // 0 as a full bag.
    const int64_t placed = CatalogLists::take_copy(c->inventory, item, rarity_, upgrade_);
    if (placed <= 0) {
        report_(I18n::t("No hay lugar en la bolsa"), false);
        return;
    }
    std::string text = strf(I18n::t("Tomaste %s"), {item->name});
    if (item->is_equippable() && upgrade_ > 0) text += strf(" +%d", {upgrade_});
    if (placed > 1) text += strf(" ×%d", {placed});
    if (item->is_equippable()) text += " (" + rarity_name(rarity_) + ")";
    report_(text, true);
}

void CatalogWindow::take_set(const std::shared_ptr<SetDef>& set) {
    CharacterState* c = character();
    const GameData* d = data();
    if (!c || !d || !set) return;
    if (!CatalogLists::take_set(c->inventory, *set, d->items, rarity_, upgrade_)) {
        report_(strf(I18n::t("Hacen falta %d lugares libres en la bolsa"), {static_cast<int64_t>(set->pieces.size())}),
                false);
        return;
    }
    std::string text = strf(I18n::t("Tomaste el %s (%s)"), {set->name, rarity_name(rarity_)});
    if (upgrade_ > 0) text += strf(" +%d", {upgrade_});
    report_(text, true);
}

void CatalogWindow::take_picked() {
    if (picked_set_)
        take_set(picked_set_);
    else if (picked_item_)
        take_item(picked_item_);
}

// ---- test buttons

void CatalogWindow::finish_test_(const std::string& text) {
    UiTheme::play("level_up");
    report_(text, true);
    if (EventBus::instance) EventBus::instance->character_changed.emit();
}

void CatalogWindow::learn_all() {
    CharacterState* c = character();
    if (!c) return;
    // The message counts what this press learned, not every technique of the data.
    int64_t learned = 0;
    AdminPanel::learn_all_techniques(*c, &learned);
    log::info(strf("[admin] %d técnicas aprendidas (Cofre de Muestras)", {learned}));
    finish_test_(strf(I18n::t("Aprendiste las %d técnicas: teclas 3 a 5"), {learned}));
}

void CatalogWindow::swear_all() {
    CharacterState* c = character();
    if (!c) return;
    const int64_t given = AdminPanel::swear_all_paths(*c);
    log::info(strf("[admin] %d juramentos puestos (Cofre de Muestras)", {given}));
    // A count of 0 means that this press gave no new oath, and it is told as a success, not as an
    // error.
    finish_test_(given > 0 ? I18n::t("Juraste las cuatro virlas: teclas 1 y 2 de cada una")
                           : I18n::t("Ya habías jurado las cuatro virlas"));
}

void CatalogWindow::level_30() {
    CharacterState* c = character();
    const GameData* d = data();
    if (!c || !d || !d->progression) return;
    // Takes the lower of 30 and the game's own cap: with a cap of 25 the button gives level 25.
    const int64_t wanted = std::min<int64_t>(30, d->progression->max_level);
    // The button does not lower a level. A character already there gets a message reported as
    // success, without the level signals.
    if (c->level >= wanted) {
        report_(strf(I18n::t("Ya estás en nivel %d o más"), {c->level}), true);
        return;
    }
    c->set_level(*d->progression, wanted);
    log::info(strf("[admin] nivel %d (Cofre de Muestras)", {wanted}));
    if (EventBus::instance) {
        EventBus::instance->level_up.emit(wanted);
        EventBus::instance->character_changed.emit();
    }
    report_(strf(I18n::t("Nivel %d: ya podés equipar lo forjado"), {wanted}), true);
}

}  // namespace virla
