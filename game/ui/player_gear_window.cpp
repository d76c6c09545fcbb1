/*
 * Builds a read-only paper doll from a character record and keeps one window per scene for it.
 * Both show_for forms end in build_for, which throws away the old panel, lays out the cells and
 * the summary and then opens the window. The cells are filled at build time, while tooltips look
 * the item up in the stored record when the pointer enters a cell. Closing only hides the window,
 * so the next show_for reuses it with its tooltip.
 */
#include "game/ui/player_gear_window.h"

#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/rich_text.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/net/remote_player.h"
#include "game/services/online.h"
#include "game/ui/character_window.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {
// Holds no ownership: the scene tree owns the window, so users test for null and for being inside
// the tree.
WeakRef<InspectWindow> g_window;
}

InspectWindow* InspectWindow::instance() { return g_window.get(); }

InspectWindow::InspectWindow() : WindowLayer("InspectWindow", LAYER) { cancel_pass = CancelPass::NONE; }

// A window already in the tree keeps its place; a second one added to the scene does not take over
// the reference.
void InspectWindow::enter_tree() {
    WindowLayer::enter_tree();
    if (InspectWindow* w = g_window.get(); !w || !w->is_inside_tree()) g_window = this;
}

// Reuses the window while it is still in a tree, otherwise adds a new one under the current scene,
// or under the root when there is none. The new or reused window is refilled in either case, so
// showing a second player replaces the first one's gear.
InspectWindow* InspectWindow::show_for(Node* near, const std::string& shown_name, const CharacterPtr& character) {
    if (!character) return nullptr;
    InspectWindow* w = g_window.get();
    if (!w || !w->is_inside_tree()) {
        SceneTree* tree = near ? near->tree() : SceneTree::current();
        if (!tree) return nullptr;
        Node* parent = tree->current_scene() ? tree->current_scene() : tree->root();
        w = parent->add_child(std::make_unique<InspectWindow>());
        g_window = w;
    }
    w->build_for(shown_name, character);
    return w;
}

InspectWindow* InspectWindow::show_for(RemotePlayer* remote, const CharacterPtr& character) {
    if (!remote) return nullptr;
    return show_for(remote, remote->display_name, character);
}

// Joins level, attributes and talent paths as three lines. Without a data registry the attributes
// read 0 and the third line falls back to its "none yet" text.
std::string InspectWindow::summary_text(const CharacterState& c) {
    const DataRegistry* data = DataRegistry::instance;
    std::vector<std::string> lines{strf(I18n::t("Nivel %d"), {c.level})};
    std::vector<std::string> attrs;
    for (const std::string& attr : ItemTooltip::ATTRIBUTE_ORDER)
        attrs.push_back(CharacterWindow::attr_name(attr) + " " +
                        std::to_string(data ? c.attribute(*data->progression, attr) : 0));
    lines.push_back(join(attrs, " · "));
    std::vector<std::string> paths;
    if (data && data->talents) {
        for (const auto& [tree_id, tree] : data->talents->trees)
            for (const auto& path : tree->paths) {
                // Paths without points are left out: with points 3, 0 and 1 on three paths, the
                // line names the first and the third.
                const int64_t points = c.points_in_path(*data->progression, path->id);
                if (points > 0) paths.push_back(path->name + " " + std::to_string(points));
            }
    }
    lines.push_back(ItemTooltip::note(UiTheme::TEXT_STAT, paths.empty() ? I18n::t("Sin virla todavía") : join(paths, " · ")));
    return join(lines, "\n");
}

void InspectWindow::build_for(const std::string& shown_name, const CharacterPtr& character) {
    character_ = character;
    name_ = shown_name;
    Control* r = root();
    r->set_theme(UiTheme::theme());
    // The cells live under the old panel, so the map is emptied along with it to leave no dangling
    // pointers. The old summary dies there too and is replaced further down.
    if (panel_) {
        panel_->free_now();
        cells_.clear();
    }
    auto* panel = r->make_child<PanelContainer>("Panel");
    panel_ = panel;
    panel->set_top_level(true);
    panel->set_anchors_preset(LayoutPreset::CENTER);
    panel->set_grow_direction(GrowDirection::BOTH, GrowDirection::BOTH);
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    column->add_child(UiTheme::title_bar(strf(I18n::t("Equipo de %s"), {shown_name}), "", [this] { close_view(); }));
    auto* doll = column->make_child<Control>("Doll");
    doll->set_custom_minimum_size({InventoryWindow::WIDTH - 24.0f, InventoryWindow::EQUIP_HEIGHT});
    doll->set_mouse_filter(MouseFilter::IGNORE);
    doll->draw_callback = [](Control& c, Canvas& canvas) {
        auto box = UiTheme::panel(Color(1.0f, 0.98f, 0.92f, 0.55f), UiTheme::at_alpha(UiTheme::WOOD, 0.5f), 12.0f, 1.0f);
        canvas.draw_style_box(*box, Rect2(glm::vec2(0.0f), c.size()));
    };
    for (const auto& place : InventoryWindow::EQUIP_LAYOUT) {
        auto cell = InventoryWindow::make_slot(place.size, ItemTooltip::name_in(ItemTooltip::SLOT_NAMES, place.slot));
        cell->set_name(std::string("Slot_") + place.slot);
        cell->set_position(place.position);
        Control* c = doll->add_child(std::move(cell));
        // The handler keeps its own copy of the slot name, because it runs long after this loop.
        const std::string slot = place.slot;
        ItemPtr item = character->inventory.equipped_item(slot);
        InventoryWindow::show_item(c, item.get(), true);
        c->mouse_entered.connect(this, [this, slot] { show_tooltip(slot); });
        c->mouse_exited.connect(this, [this] { tooltip_->hide(); });
        cells_[slot] = c;
    }
    summary_ = column->make_child<RichTextLabel>("Summary", summary_text(*character));
    summary_->set_custom_minimum_size({InventoryWindow::WIDTH - 24.0f, 0.0f});
    summary_->set_font_size(13);
    summary_->add_theme_color_override("default_color", UiTheme::INK);
    // The tooltip is a sibling of the panel, so it survives a rebuild. The new panel was added
    // after it, and moving the tooltip back to the last place keeps it drawn on top.
    if (!tooltip_) tooltip_ = r->add_child(std::make_unique<ItemTooltip>());
    else r->move_child(tooltip_, r->child_count() - 1);
    tooltip_->hide();
    open();
    log::info(strf("[online] ver equipo de %s", {shown_name}));
}

Control* InspectWindow::cell(const std::string& slot) const {
    auto it = cells_.find(slot);
    return it == cells_.end() ? nullptr : it->second;
}

// Empty slots and items without a definition hide the tooltip, so the text of the last cell does
// not linger.
void InspectWindow::show_tooltip(const std::string& slot) {
    ItemPtr item = character_ ? character_->inventory.equipped_item(slot) : nullptr;
    if (!item || !item->def) {
        tooltip_->hide();
        return;
    }
    tooltip_->show_lines(ItemTooltip::describe(*item, *character_, true));
}

// The tooltip is hidden here as well, without relying on a cell's mouse_exited signal.
void InspectWindow::close_view() {
    close();
    if (tooltip_) tooltip_->hide();
}

// Marks the key press as handled, so the same cancel does not go on to close or open something
// else.
void InspectWindow::unhandled_input(InputEvent& event) {
    if (is_open() && is_cancel(event) && event.pressed) {
        close_view();
        if (tree()) tree()->set_input_as_handled();
    }
}

}  // namespace virla
