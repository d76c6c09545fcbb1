/*
 * Drives the talent window: a chooser where a character without a virla swears to one, a page with
 * one tree's nodes and their connectors, and a skills page beside the trees. The controls are
 * built once; after that browsing_, showing_techniques_ and tree_, together with the character's
 * path, decide what refresh shows. A click on a node or a Choose button goes through buy, which
 * asks CharacterState to learn the rank and then announces the change on the event bus, and that
 * brings the window back to refresh. Refresh does nothing while the window is closed, so opening
 * has to come before it. Tooltips are composed from the node and the character each time one is
 * shown.
 */
#include "game/ui/talent_window.h"

#include <algorithm>
#include <cmath>

#include "art/art_registry.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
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
#include "game/services/lang.h"
#include "game/ui/character_window.h"
#include "game/ui/guide_pages.h"
#include "game/style/game_names.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"
#include "game/style/hud_kit.h"

namespace virla {

namespace {

// An empty name gives a null texture without asking the art registry, so a definition with no icon
// builds no path from a blank name.
TexturePtr icon_of(const std::string& name) {
    return name.empty() ? nullptr : art::ArtRegistry::texture(strf(GuidePages::ICONS, {name}));
}

// Centre of a node in canvas coordinates. The oath fills the first ROW of height, the path headers
// take the HEADER band below it, and depth d starts at HEADER + ROW * d, so depth 1 is centred at
// HEADER + 1.5 * ROW. Boxes, depth labels and connectors all rely on this layout and have to move
// together.
glm::vec2 node_centre(const TalentNodeDef& node) {
    if (node.root) return {TalentWindow::ROOT_X, TalentWindow::ROW / 2.0f};
    // The clamp keeps the COLUMN_X index within 0 to 3: a column of 5 in the data lands in the
    // last column instead of reading past the array.
    const float x = TalentWindow::COLUMN_X[static_cast<std::size_t>(std::clamp(node.column, 0, 3))];
    return {x, TalentWindow::HEADER + TalentWindow::ROW * static_cast<float>(node.depth) + TalentWindow::ROW / 2.0f};
}

// Depths count from 1 and the name table from 0, so depth 1 reads entry 0. Anything outside the
// table, such as 0 or a depth beyond its last name, comes back as plain digits.
std::string depth_name(int depth) {
    if (depth < 1 || depth > static_cast<int>(TalentsDef::DEPTH_NAMES.size())) return std::to_string(depth);
    return std::string(TalentsDef::DEPTH_NAMES[static_cast<std::size_t>(depth - 1)]);
}

// A button in the creator's primary look: gold with dark wood text.
void primary_look(Button& b) {
    // Only the normal and hover states are overridden here; the button's other states keep what
    // the theme gives them. Both boxes use the same content margin, so the label does not shift
    // when the mouse enters.
    auto box = UiTheme::panel(UiTheme::GOLD, UiTheme::WOOD_DARK, 8.0f, 2.0f);
    box->set_content_margin_all(6.0f);
    box->shadow_size = 2.0f;
    b.add_theme_stylebox_override("normal", box);
    auto hover = UiTheme::panel(UiTheme::lightened(UiTheme::GOLD, 0.15f), UiTheme::WOOD_DARK, 8.0f, 2.0f);
    hover->set_content_margin_all(6.0f);
    b.add_theme_stylebox_override("hover", hover);
    b.add_theme_color_override("font_color", UiTheme::WOOD_DARK);
    b.add_theme_color_override("font_hover_color", UiTheme::WOOD_DARK);
}

}  // namespace

// Text per effect key, kept as marked source strings and translated with I18n::t when effects_text
// uses them. Each entry takes one %s for the number, except "dmg", which takes a second one for
// the tree's name; effects_text has a branch for that key, so another entry with two placeholders
// needs its own branch too.
const std::map<std::string, std::string> TalentWindow::EFFECT_TEXT = {
    {"str", I18n::mark("+%s de Ataque")},
    {"def", I18n::mark("+%s de Defensa")},
    {"agi", I18n::mark("+%s de Agilidad")},
    {"ene", I18n::mark("+%s de Magia")},
    {"vit", I18n::mark("+%s de Vida")},
    {"dmg", I18n::mark("+%s %% de daño con armas de %s")},
    {"crit", I18n::mark("+%s %% de chance de crítico")},
    {"hp_pct", I18n::mark("+%s %% de vida máxima")},
    {"mp_pct", I18n::mark("+%s %% de maná máximo")},
    {"armor_pct", I18n::mark("+%s %% de armadura")},
    {"move_speed", I18n::mark("+%s %% de velocidad al moverte")},
    {"life_steal", I18n::mark("cada golpe te cura el %s %% del daño")},
    {"companion_dmg", I18n::mark("+%s %% de daño de tu compañero")},
    {"companion_cd", I18n::mark("la habilidad de tu compañero se recarga un %s %% más rápido")},
    {"burn", I18n::mark("tus golpes con báculo queman un %s %% del golpe por segundo")},
    {"dmg_2h", I18n::mark("+%s %% de daño con espadas de dos manos (mandoble, hacha, martillo)")},
    {"barrier", I18n::mark("escudo mágico del %s %% de tu vida")},
    {"pierce", I18n::mark("tus flechas atraviesan %s enemigo(s) más")},
    {"reach", I18n::mark("+%s m de alcance de tus flechas")},
    {"hp_regen", I18n::mark("+%s de vida por segundo")},
    {"mp_regen", I18n::mark("+%s de maná por segundo")},
    {"block", I18n::mark("+%s %% de chance de bloquear con escudo")},
    {"block_dmg", I18n::mark("un bloqueo deja pasar un %s %% menos")},
};

// Effects whose value is a fraction in the data and is multiplied by 100 for display: 0.05 is
// shown as 5. The list has to agree with EFFECT_TEXT, where exactly these keys have a percent sign
// in their wording; a key in only one of the two would be off by a factor of 100 or lack its unit.
const std::set<std::string> TalentWindow::PERCENT_EFFECTS = {
    "dmg", "crit", "hp_pct", "mp_pct", "armor_pct", "move_speed", "life_steal", "companion_dmg",
    "companion_cd", "burn", "dmg_2h", "barrier", "block", "block_dmg"};

// Sentences for what a path unlocks, with %s filled by the path's name. An unlock key without an
// entry here is left out of the tooltip by describe.
const std::map<std::string, std::string> TalentWindow::UNLOCK_TEXTS = {
    {"offhand", I18n::mark("Con un punto en %s podés usar escudo.")},
    {"dual", I18n::mark("Con un punto en %s podés llevar dos espadas.")},
    {"dual_axe", I18n::mark("Con un punto en %s podés llevar dos hachas.")},
    {"companion", I18n::mark("Con un punto en %s te puede acompañar un compañero.")},
    {"far_shot", I18n::mark("Con un punto en %s tus flechas pegan más fuerte cuanto más lejos está el blanco.")},
    {"fell", I18n::mark("Con un punto en %s el último hachazo del combo derriba.")},
    {"fury", I18n::mark("Con un punto en %s, cada golpe que acertás suma furia: más velocidad de ataque y robo de "
                        "vida, hasta que dejás de pegar.")},
};

TalentWindow::TalentWindow() : WindowLayer("TalentWindow", LAYER) { cancel_pass = CancelPass::NONE; }

// Null when there is no registry or it holds no progression config. Callers test the result before
// using it.
const ProgressionConfig* TalentWindow::cfg_() const {
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}

// Looked up again on each use rather than stored, so the window follows whichever character
// GameState holds at that moment; null when there is none.
CharacterState* TalentWindow::character_() const {
    return GameState::instance ? GameState::instance->character.get() : nullptr;
}

// Builds the controls and hides the root before subscribing. The handlers ignore the signal
// arguments because refresh reads the whole state again, and they cost next to nothing while the
// window is closed since refresh returns at once.
void TalentWindow::ready() {
    build_();
    root()->hide();
    // Deferred so that the launch arguments are applied after this setup has finished, including
    // the hide just above, which would otherwise undo an opening.
    call_deferred([this] { apply_launch_args_(); });
    if (EventBus* bus = EventBus::instance) {
        bus->character_changed.connect(this, [this] { refresh(); });
        bus->level_up.connect(this, [this](int64_t) { refresh(); });
        bus->skill_learned.connect(this, [this](const std::string&) { refresh(); });
    }
}

void TalentWindow::apply_launch_args_() {
    // Commas around the list let the search match whole entries only: "bag,talents" becomes
    // ",bag,talents," and matches, while "talents2" does not.
    const std::string open_list = "," + UiTheme::dev_arg("open") + ",";
    if (open_list.find(",talents,") == std::string::npos) return;
    open();
    const std::string tree = UiTheme::dev_arg("tree");
    const DataRegistry* data = DataRegistry::instance;
    if (tree == "techniques") {
        open_skills();
    } else if (!tree.empty() && data && data->talents && data->talents->tree(tree)) {
        CharacterState* c = character_();
        // Without a path the chooser stays up, unless browse=1 asks for the tree to be shown
        // anyway. A character that already has a path goes straight to the requested tree.
        if (UiTheme::dev_arg("browse") == "1" || (c && !c->path.empty())) show_tree(tree);
    }
    const std::string node = UiTheme::dev_arg("tooltip");
    if (node.empty() || !data || !data->talents || !data->talents->node(node)) return;
    // The node's own tree is brought up first, whatever the tree argument said, since only the
    // boxes of the current tree are visible.
    show_tree(data->talents->node(node)->tree);
    show_node_tooltip(node);
    // A frame later, once laid out: pinned beside the node for screenshots.
    if (SceneTree* t = tree_ptr_()) t->after(0.0, this, [this, node] { show_node_tooltip(node, true); });
}

SceneTree* TalentWindow::tree_ptr_() const { return Node::tree(); }

// Places the window at once and again whenever the other window is toggled. The signal's bool is
// ignored because place_ asks the window itself whether it is open. A null window leaves this one
// at the left edge.
void TalentWindow::set_beside(CharacterWindow* window) {
    beside_ = window;
    if (window) window->toggled.connect(this, [this](bool) { place_(); });
    place_();
}

// Moves the panel sideways only: next to the character window while that is open, otherwise at
// EDGE. The height set when the panel was built is kept. Before the build there is no panel and
// the call does nothing.
void TalentWindow::place_() {
    if (!panel_) return;
    CharacterWindow* beside = beside_.get();
    const float x = beside && beside->is_open() ? EDGE + CharacterWindow::WIDTH + GAP : EDGE;
    panel_->set_position(glm::vec2(x, panel_->position().y));
}

// ---- building

void TalentWindow::build_() {
    // Both ready and open call this, so the flag makes the second call harmless; without it each
    // opening would add another set of controls.
    if (built_) return;
    built_ = true;
    Control* r = root();
    auto* panel = UiTheme::window_panel(*r, glm::vec2(EDGE, TOP), WIDTH);
    panel_ = panel;
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);

    auto* title = column->add_child(UiTheme::title_bar(
        I18n::t("Talentos"), "[" + GuidePages::key_name("talent_window", "T") + "]", [this] { close(); }));
    hud::key_hint_follows(title, "talent_window", "T");
    auto* header = column->make_child<HBoxContainer>("Header");
    header->set_separation(10);
    points_ = header->make_child<Label>("Points");
    points_->set_font_size(15);
    sworn_ = header->make_child<Label>("Sworn");
    sworn_->set_font_size(14);
    sworn_->set_font_color(UiTheme::INK_SOFT);
    sworn_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    sworn_->set_horizontal_alignment(HAlign::RIGHT);
    back_ = header->make_child<Button>("Back", I18n::t("‹ Elegir virla"));
    back_->set_flat(true);
    back_->set_focus_mode(FocusMode::NONE);
    back_->add_theme_color_override("font_color", UiTheme::TEXT_GOOD);
    // Clearing browsing_ is enough to return to the chooser, because refresh shows it when the
    // character has no path and is not browsing. The button is hidden once a path exists, so it
    // cannot lead back there afterwards.
    back_->pressed.connect(this, [this] {
        browsing_ = false;
        UiTheme::play("click");
        refresh();
    });

    const DataRegistry* data = DataRegistry::instance;
    // Without talent data neither page is built and chooser_ stays null. Refresh uses that null as
    // its sign to update the header alone.
    if (data && data->talents) {
        build_chooser_(column);
        build_tree_page_(column);
    }
    // Attached to the root instead of the column, so the container does not lay it out among the
    // rows and it can be placed freely beside a node.
    tooltip_ = r->add_child(std::make_unique<ItemTooltip>());
    place_();
}

// Adds one card per tree with its icon, role, attribute and the skills its oath teaches. Called
// only when the talent data is loaded, which it relies on without testing again.
void TalentWindow::build_chooser_(VBoxContainer* column) {
    const DataRegistry* data = DataRegistry::instance;
    auto* chooser = column->make_child<VBoxContainer>("Chooser");
    chooser->set_separation(8);
    chooser_ = chooser;
    auto* title = chooser->make_child<Label>("Title", I18n::t("Elegí tu virla"));
    title->set_font_size(22);
    title->set_font_color(UiTheme::WOOD_DARK);
    title->set_horizontal_alignment(HAlign::CENTER);
    chooser->add_child(UiTheme::hint_label(
        I18n::t("Tu primer punto de talento es un juramento: elige tu virla y te enseña sus dos técnicas. Después "
                "podés abrir las otras virlas, pero la tuya queda."),
        WIDTH - 24.0f));
    for (const auto& [id, tree] : data->talents->trees) {
        auto* card = chooser->make_child<PanelContainer>("Card_" + id);
        auto box = UiTheme::panel(UiTheme::PARCHMENT_DARK, UiTheme::WOOD, 8.0f, 2.0f);
        box->shadow_size = 0.0f;
        box->set_content_margin_all(8.0f);
        card->add_theme_stylebox_override("panel", box);
        auto* row = card->make_child<HBoxContainer>("Row");
        row->set_separation(10);
        auto* icon = row->make_child<TextureRect>("Icon", icon_of(tree->icon));
        icon->set_expand(true);
        icon->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
        icon->set_custom_minimum_size(glm::vec2(44.0f));
        icon->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        auto* text = row->make_child<VBoxContainer>("Text");
        text->set_separation(2);
        text->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        auto* name = text->make_child<Label>("Name", tree->title);
        name->set_font_size(16);
        name->set_font_color(UiTheme::WOOD_DARK);
        auto* role = text->make_child<Label>("Role", tree->role);
        role->set_font_size(12);
        role->set_autowrap(true);
        role->set_font_color(UiTheme::INK_SOFT);
        std::vector<std::string> skills;
        // A tree without a root gives an empty skill list, and a skill id the registry does not
        // know is skipped, so the card still gets built.
        if (tree->root)
            for (const auto& s : tree->root->teaches)
                if (auto skill = data->skills.get(s)) skills.push_back(skill->name);
        auto* teaches = text->make_child<RichTextLabel>(
            "Teaches", UiTheme::coloured(UiTheme::TEXT_STAT, CharacterWindow::attr_name(tree->attribute)) + " · " +
                           UiTheme::coloured(UiTheme::INK_SOFT, and_list(skills)));
        teaches->set_font_size(12);
        teaches->set_autowrap(false);
        teaches->set_mouse_filter(MouseFilter::IGNORE);
        auto* buttons = row->make_child<VBoxContainer>("Buttons");
        buttons->set_separation(4);
        buttons->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        auto* choose = buttons->make_child<Button>("Choose", I18n::t("Elegir"));
        primary_look(*choose);
        choose->set_focus_mode(FocusMode::NONE);
        choose->tooltip_text = strf(I18n::t("Juramento de la %s: un punto de talento"), {tree->title});
        // The callbacks run long after the loop has ended, so they hold their own copy of the id.
        const std::string tree_id = id;
        // Choosing a virla is simply buying its root node. It goes through the same checks, cost
        // and messages as a click on the oath in the tree, and the tree is looked up again at the
        // time of the click.
        choose->pressed.connect(this, [this, tree_id] {
            if (auto t = DataRegistry::instance->talents->tree(tree_id); t && t->root) buy(*t->root);
        });
        auto* view = buttons->make_child<Button>("View", I18n::t("Ver árbol"));
        view->set_focus_mode(FocusMode::NONE);
        view->pressed.connect(this, [this, tree_id] { show_tree(tree_id); });
        // Kept by tree id so that choose_button and view_button can hand the buttons out later.
        choose_[id] = choose;
        view_[id] = view;
    }
}

// Builds the tabs, one shared canvas and the footer. The nodes of all trees are placed on the same
// canvas at overlapping positions, and refresh_tree_ shows those of the current tree, so switching
// trees creates no controls.
void TalentWindow::build_tree_page_(VBoxContainer* column) {
    const DataRegistry* data = DataRegistry::instance;
    auto* page = column->make_child<VBoxContainer>("TreePage");
    page->set_separation(6);
    tree_page_ = page;
    auto* tabs = page->make_child<HBoxContainer>("Tabs");
    tabs->set_separation(4);
    // One group for the tree tabs and the skills tab, so that a single one of them is pressed at a
    // time.
    auto group = std::make_shared<ButtonGroup>();
    for (const auto& [id, tree] : data->talents->trees) {
        auto* tab = tabs->make_child<Button>("Tab_" + id, tree->name);
        tab->set_toggle_mode(true);
        tab->set_button_group(group);
        tab->set_focus_mode(FocusMode::NONE);
        tab->set_icon(GuidePages::icon_image(tree->icon, 20));
        tab->set_font_size(13);
        tab->tooltip_text = tree->title;
        const std::string tree_id = id;
        tab->pressed.connect(this, [this, tree_id] { show_tree(tree_id); });
        tree_tabs_[id] = tab;
    }
    auto* tech = tabs->make_child<Button>("Tab_techniques", I18n::t("Habilidades"));
    tech->set_toggle_mode(true);
    tech->set_button_group(group);
    tech->set_focus_mode(FocusMode::NONE);
    tech->set_font_size(13);
    tech->tooltip_text = strf(I18n::t("Las 5 teclas de habilidades de cada virla: elegí cuál va en cada una (%s)"),
                              {GuidePages::key_name("toggle_skills", "H")});
    tech->pressed.connect(this, [this] { show_techniques(); });
    tech_tab_ = tech;

    auto* canvas = page->make_child<Control>("Canvas");
    canvas->set_custom_minimum_size(glm::vec2(CANVAS_W, CANVAS_H));
    canvas->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
    canvas->set_mouse_filter(MouseFilter::IGNORE);
    // The lines are worked out anew at each draw from tree_ and the character's ranks; no
    // connector geometry is stored that could go stale.
    canvas->draw_callback = [this](Control&, Canvas& c) { draw_connectors_(c); };
    canvas_ = canvas;
    for (int d = 1; d <= 5; ++d) {
        auto* label = canvas->make_child<Label>("Depth" + std::to_string(d), depth_name(d));
        // Subtracting 18, half of the label's height of 36, centres it on the same line as the
        // nodes of that depth.
        label->set_position(glm::vec2(0.0f, HEADER + ROW * static_cast<float>(d) + ROW / 2.0f - 18.0f));
        label->set_size(glm::vec2(52.0f, 36.0f));
        label->set_custom_minimum_size(glm::vec2(52.0f, 36.0f));
        label->set_font_size(12);
        label->set_horizontal_alignment(HAlign::CENTER);
        label->set_vertical_alignment(VAlign::CENTER);
        label->set_mouse_filter(MouseFilter::IGNORE);
        // Depth 1 is stored at index 0; refresh_tree_ uses the same shift when it fills in the
        // points.
        depth_labels_[static_cast<std::size_t>(d - 1)] = label;
    }
    oath_row_ = canvas->make_child<Label>("OathRow", I18n::t("Jura-\nmento"));
    oath_row_->set_font_size(12);
    oath_row_->set_font_color(UiTheme::TEXT_MUTED);
    // The oath's row is ROW high and starts at 0, so its middle is ROW / 2; 16 is half of the
    // label's 32.
    oath_row_->set_position(glm::vec2(0.0f, ROW / 2.0f - 16.0f));
    oath_row_->set_custom_minimum_size(glm::vec2(52.0f, 32.0f));
    oath_row_->set_horizontal_alignment(HAlign::CENTER);
    oath_row_->set_mouse_filter(MouseFilter::IGNORE);
    for (int i = 0; i < 2; ++i) {
        auto* label = canvas->make_child<Label>("PathHeader" + std::to_string(i));
        // Centres of the two path headers. Each is 190 wide, so they span 56 to 246 and 262 to
        // 452, clear of the depth labels, which end at 52. These are fixed numbers and do not
        // follow COLUMN_X if the columns are moved.
        const float cx = i == 0 ? 151.0f : 357.0f;
        label->set_position(glm::vec2(cx - 95.0f, ROW));
        label->set_custom_minimum_size(glm::vec2(190.0f, HEADER));
        label->set_size(glm::vec2(190.0f, HEADER));
        label->set_font_size(12);
        label->set_horizontal_alignment(HAlign::CENTER);
        label->set_vertical_alignment(VAlign::CENTER);
        label->set_mouse_filter(MouseFilter::PASS);
        headers_[static_cast<std::size_t>(i)] = label;
    }
    for (const auto& [tree_id, tree] : data->talents->trees) {
        for (const auto& node : tree->nodes) {
            auto* box = canvas->add_child(InventoryWindow::make_slot(glm::vec2(NODE)));
            box->set_name("Node_" + node->id);
            box->set_size(glm::vec2(NODE));
            // node_centre gives the middle of the box while a control is positioned by its corner,
            // hence half of NODE is taken off.
            box->set_position(node_centre(*node) - glm::vec2(NODE / 2.0f));
            if (auto* icon = dynamic_cast<TextureRect*>(box->find_child("Icon"))) icon->set_texture(icon_of(node->icon));
            box->set_mouse_filter(MouseFilter::STOP);
            const std::string node_id = node->id;
            box->mouse_entered.connect(this, [this, node_id] { node_hover_(node_id, true); });
            box->mouse_exited.connect(this, [this, node_id] { node_hover_(node_id, false); });
            // The purchase comes before the tooltip so that the tooltip describes the new rank. It
            // is shown after a refusal as well, where its red lines tell what is still needed.
            box->gui_event.connect(this, [this, node_id, box](InputEvent& ev) {
                if (!ev.is_button_pressed(MouseButton::LEFT)) return;
                if (auto n = DataRegistry::instance->talents->node(node_id)) buy(*n);
                show_node_tooltip(node_id);
                box->accept_event();
            });
            nodes_[node->id] = box;
        }
    }
    mastery_ = page->make_child<Label>("Mastery");
    mastery_->set_font_size(13);
    mastery_->set_font_color(UiTheme::TEXT_MUTED);
    mastery_->set_mouse_filter(MouseFilter::STOP);
    // The bonus is stored as a fraction, so 0.02 reads as 2 %. The hint is written once here and
    // refresh only shows or hides it; with no config it reads 0.
    const double bonus = cfg_() ? cfg_()->tree_bonus_per_point * 100.0 : 0.0;
    auto hint = UiTheme::hint_label(
        strf(I18n::t("Clic en un talento: aprendés un rango. Cada punto en una virla suma +%s %% de daño a sus armas."),
             {_num(bonus)}),
        WIDTH - 24.0f);
    hint_ = page->add_child(std::move(hint));
    build_techniques_(page);
}

// ---- opening and closing

void TalentWindow::open() {
    // An open window keeps its page, because the resets below are skipped. That is what lets
    // open_skills call this either to open the window or merely to switch page.
    if (is_open()) return;
    build_();
    browsing_ = false;
    showing_techniques_ = false;
    if (CharacterState* c = character_())
        if (std::string main = c->main_path(); !main.empty()) tree_ = main;
    // Has to come before refresh, which returns without doing anything while the window is closed.
    WindowLayer::open();
    place_();
    UiTheme::play("bag");
    refresh();
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    log::info(strf("[ui] talentos abiertos (virla '%s', %d puntos libres)",
                   {c ? c->path : std::string(), c && cfg ? c->free_talent_points(*cfg) : 0}));
}

// The tooltip is hidden whether pinned or not, so that the next opening does not start with an old
// node's text. Closing a closed window plays no sound.
void TalentWindow::close() {
    if (!is_open()) return;
    WindowLayer::close();
    if (tooltip_) tooltip_->hide();
    UiTheme::play("bag");
}

// Opens on the skills page, with the tree of the weapon in hand selected if there is a player with
// combat. The order matters: open clears showing_techniques_, so calling it after show_techniques
// would land on the tree page.
void TalentWindow::open_skills() {
    open();
    if (Player* p = player.get(); p && p->combat) tech_tree_ = p->combat->weapon_tree();
    show_techniques();
}

// Setting browsing_ lets a character without a path look at a tree instead of the chooser; for one
// with a path it changes nothing. An id the data does not know leaves the canvas without nodes.
void TalentWindow::show_tree(const std::string& tree) {
    tree_ = tree;
    browsing_ = true;
    showing_techniques_ = false;
    UiTheme::play("click");
    refresh();
}

// Leaves tree_ alone, so the talent tree selected earlier is still remembered.
void TalentWindow::show_techniques() {
    browsing_ = true;
    showing_techniques_ = true;
    UiTheme::play("click");
    refresh();
}

// Each branch consumes the event it acts on. Cancel is taken only while the window is open, so
// with it closed the key stays available to other handlers, and repeats from a held key are
// ignored.
void TalentWindow::unhandled_input(InputEvent& ev) {
    if (ev.is_action_pressed("talent_window")) {
        toggle();
        ev.consumed = true;
    } else if (ev.is_action_pressed("toggle_skills")) {
        // The skills key closes the window only from the skills page; from a talent tree it
        // switches page instead. The is_open test is needed because showing_techniques_ can still
        // be true from before the last close.
        if (is_open() && showing_techniques_)
            close();
        else
            open_skills();
        ev.consumed = true;
    } else if (is_open() && is_cancel(ev) && ev.pressed && !ev.echo) {
        close();
        ev.consumed = true;
    }
}

// Writes to the log in every case; the text reaches the player's combat messages only if there is
// a player with that component.
void TalentWindow::say_(const std::string& text) {
    log::info("[talent] " + text);
    if (Player* p = player.get(); p && p->combat) p->combat->say(text);
}

// ---- buying

std::string TalentWindow::refusal(const std::string& code, const TalentNodeDef& node) {
    // Turns a code from CharacterState into a sentence for the player. The depth and requirement
    // branches read the talent data directly, so it must be loaded; buy returns early when it is
    // not. A code with no branch of its own gets the general refusal at the end.
    const DataRegistry* data = DataRegistry::instance;
    auto tree = data && data->talents ? data->talents->tree(node.tree) : nullptr;
    const std::string title = tree ? tree->title : node.tree;
    if (code == Talents::ERR_NO_POINTS) return I18n::t("No te quedan puntos de talento: llegan al subir de nivel");
    if (code == Talents::ERR_MAX_RANK) return strf(I18n::t("%s ya está completo"), {node.name});
    if (code == Talents::ERR_ROOT_FIRST) return strf(I18n::t("El primer punto de la %s va en su juramento"), {title});
    if (code == Talents::ERR_DEPTH)
        return strf(I18n::t("La profundidad %s pide %d puntos en la %s"),
                    {depth_name(node.depth), data->talents->depth_points(node.depth), title});
    if (code == Talents::ERR_REQUIRES) {
        auto req = data->talents->node(node.requires_);
        return strf(I18n::t("Primero completá %s"), {req ? req->name : node.requires_});
    }
    return I18n::t("No se puede");
}

// Learns one rank of a node and reports the result. An empty code from learn_talent means success;
// on any other code the method says why, plays the error sound and stops before handing out a
// weapon or emitting a signal.
void TalentWindow::buy(const TalentNodeDef& node) {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    const DataRegistry* data = DataRegistry::instance;
    if (!c || !cfg || !data || !data->talents) return;
    // Read before learning, so that the rest of the method still knows whether the character began
    // without a path, whatever learn_talent does to it.
    const bool choosing = c->path.empty();
    const std::string code = c->learn_talent(*cfg, &node);
    if (!code.empty()) {
        say_(refusal(code, node));
        UiTheme::play("error");
        return;
    }
    UiTheme::play("level_up");
    log::info(strf("[talent] %s %d/%d (%s, %d puntos en el árbol)",
                   {node.name, c->talent_rank(&node), node.max_rank, node.tree, c->points_in_tree(node.tree)}));
    // Only an oath teaches skills through this message and may bring a weapon; other nodes go
    // straight to the change signal.
    if (node.root) {
        std::vector<std::string> names;
        for (const auto& s : node.teaches)
            if (auto skill = data->skills.get(s)) names.push_back(skill->name);
        std::string message = strf(I18n::t("Aprendiste %s"), {and_list(names)});
        // A null result has two meanings, told apart by owns_tree_weapon: the character already
        // has such a weapon and the short message stands, or it has none and the bag was full.
        ItemDefPtr given = GameState::instance ? GameState::instance->give_tree_weapon(node.tree, choosing) : nullptr;
        if (given)
            message = strf(I18n::t("Aprendiste %s · recibiste %s"), {and_list(names), given->name});
        else if (GameState::instance && !GameState::instance->owns_tree_weapon(node.tree))
            message = strf(I18n::t("Aprendiste %s · no hubo lugar en la bolsa para su arma"), {and_list(names)});
        if (choosing) {
            auto tree = data->talents->tree(node.tree);
            // The message so far is placed inside a longer one: "Aprendiste A y B" becomes
            // "Elegiste la X. Aprendiste A y B".
            message = strf(I18n::t("Elegiste la %s. %s"), {tree ? tree->title : node.tree, message});
            browsing_ = false;
            // Makes the tree page open on the virla just sworn to, even if another one had been
            // browsed before.
            tree_ = node.tree;
        }
        say_(message);
        // The oath may have put a weapon on the character or in the bag, so the visible equipment
        // and the inventory listeners are updated.
        if (Player* p = player.get(); p && p->equipment_view) p->equipment_view->refresh(*c);
        if (EventBus::instance) EventBus::instance->inventory_changed.emit();
    }
    // With a bus, the connection made in ready brings this signal back to refresh, so calling
    // refresh as well would do the work twice. Without a bus the window has to update itself.
    if (EventBus::instance)
        EventBus::instance->character_changed.emit();
    else
        refresh();
}

// ---- refresh

void TalentWindow::refresh() {
    // The single entry point for redrawing state. It can be called at any time: closed, not yet
    // built, or without character or config, it leaves everything as it is.
    if (!is_open() || !built_) return;
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    if (!c || !cfg) return;
    const int64_t free = c->free_talent_points(*cfg);
    points_->set_text(strf(I18n::t("Puntos de talento: %d"), {free}));
    points_->set_font_color(free > 0 ? UiTheme::TEXT_GOLD : UiTheme::TEXT_MUTED);
    auto name = GameNames::TREES.find(c->path);
    // A path missing from the name table, such as the empty one of a new character, falls back to
    // NO_TREE.
    sworn_->set_text(name != GameNames::TREES.end() ? I18n::t(name->second) : I18n::t(GameNames::NO_TREE));
    if (!chooser_) {
        back_->hide();
        return;
    }
    // The chooser needs both no path and no browsing. With no path but browsing_ true, the tree
    // page appears with the Back button; with a path, the tree page appears without it.
    const bool choosing = c->path.empty() && !browsing_;
    chooser_->set_visible(choosing);
    tree_page_->set_visible(!choosing);
    back_->set_visible(c->path.empty() && !choosing);
    // The Back button and the sworn label take turns in the header: exactly one of them is
    // visible. This line reads the state set just before it, so the two must stay in this order.
    sworn_->set_visible(!back_->is_visible());
    if (choosing) {
        // The node under the tooltip goes away with the tree page, so the tooltip must not stay
        // behind.
        if (tooltip_) tooltip_->hide();
        return;
    }
    refresh_tree_();
}

// Fills in the tree page for tree_. It relies on refresh having checked the character and config,
// and on the pages having been built, which needs the talent data.
void TalentWindow::refresh_tree_() {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    const DataRegistry* data = DataRegistry::instance;
    for (const auto& [id, tree] : data->talents->trees)
        if (auto* tab = tree_tabs_[id]) {
            static_cast<Button*>(tab)->set_text(strf("%s · %d", {tree->name, c->points_in_tree(id)}));
            // Set without a signal: a tab's pressed handler calls show_tree, which calls refresh,
            // so emitting here would lead back into this method. The test on the flag leaves all
            // tree tabs unpressed while the skills tab is active.
            tab->set_pressed_no_signal(id == tree_ && !showing_techniques_);
        }
    tech_tab_->set_pressed_no_signal(showing_techniques_);
    canvas_->set_visible(!showing_techniques_);
    mastery_->set_visible(!showing_techniques_);
    hint_->set_visible(!showing_techniques_);
    tech_page_->set_visible(showing_techniques_);
    // The rest of the method concerns the canvas, which is hidden on the skills page.
    if (showing_techniques_) {
        refresh_techniques_();
        return;
    }
    auto tree = data->talents->tree(tree_);
    // Runs before the test for a missing tree, so an unknown tree_ hides every node instead of
    // leaving the last tree's boxes on screen.
    for (const auto& [id, box] : nodes_) {
        auto node = data->talents->node(id);
        box->set_visible(node && node->tree == tree_);
    }
    if (!tree) return;
    for (const auto& node : tree->nodes) {
        Control* box = nodes_[node->id];
        const int64_t r = c->talent_rank(node.get());
        // Asks whether a rank could be bought without buying it; empty means yes, otherwise it is
        // the same kind of code that refusal explains.
        const std::string code = c->can_learn_talent(*cfg, node.get());
        StyleBoxPtr style;
        // A learned node keeps the learned colour even if another rank can be bought. With a
        // maximum of 3, ranks 1 and 2 pass 2 to slot and rank 3 passes 3, which sets the completed
        // node apart.
        if (r > 0)
            style = UiTheme::slot(LEARNED, r >= node->max_rank ? 3 : 2);
        else if (code.empty())
            style = UiTheme::slot(AVAILABLE, 2);
        else
            style = UiTheme::slot(UiTheme::RARITY_BORDER.at("common"), 2);
        box->add_theme_stylebox_override("panel", style);
        // A node refused for lack of points keeps its bright icon but gets the plain border, which
        // separates it from nodes refused for another reason; those are dimmed.
        const bool full = r > 0 || code.empty() || code == Talents::ERR_NO_POINTS;
        if (auto* icon = dynamic_cast<Control*>(box->find_child("Icon"))) icon->set_modulate(full ? Color(1.0f) : DIMMED);
        if (auto* count = dynamic_cast<Label*>(box->find_child("Count")))
            count->set_text(strf("%d/%d", {r, node->max_rank}));
    }
    for (int i = 0; i < 2; ++i) {
        Label* header = headers_[static_cast<std::size_t>(i)];
        // There are two headers on the canvas; a tree with one path hides the second, and one with
        // none hides both.
        const bool has = static_cast<int>(tree->paths.size()) > i;
        header->set_visible(has);
        if (!has) continue;
        const auto& path = tree->paths[static_cast<std::size_t>(i)];
        const int64_t pts = c->points_in_path(*cfg, path->id);
        header->set_text(strf("%s\n%s · %d pts", {path->name, path->role, pts}));
        header->tooltip_text = path->text;
        header->set_font_color(pts > 0 ? UiTheme::WOOD_DARK : UiTheme::TEXT_MUTED);
    }
    const int64_t in_tree = c->points_in_tree(tree_);
    for (int d = 1; d <= 5; ++d) {
        Label* label = depth_labels_[static_cast<std::size_t>(d - 1)];
        const int n = data->talents->depth_points(d);
        // A depth that needs no points shows its name alone instead of a "0 pts" line.
        label->set_text(n == 0 ? depth_name(d) : strf("%s\n%d pts", {depth_name(d), n}));
        // The second test matters where n is 0: with no points in the tree 0 >= 0 already holds,
        // and the row would look open before the oath is taken.
        label->set_font_color(in_tree >= n && in_tree > 0 ? UiTheme::WOOD_DARK : UiTheme::TEXT_MUTED);
    }
    // Information only. The wording says sealed for any number of points, which holds as long as
    // the level cap stays below mastery_points; raising the cap means changing both this text and
    // its tooltip.
    mastery_->set_text(strf(I18n::t("Maestría · %d puntos en %s: %s (sellada)"),
                            {data->talents->mastery_points, tree->name, tree->mastery_name}));
    mastery_->tooltip_text =
        strf(I18n::t("%s\nSe abre con %d puntos en la %s (el tope de nivel de hoy no llega)."),
             {tree->mastery_text, data->talents->mastery_points, tree->title});
}

// Draws the lines of the current tree. It makes its own null checks because it is called by the
// canvas when drawing and not through refresh.
void TalentWindow::draw_connectors_(Canvas& canvas) {
    const DataRegistry* data = DataRegistry::instance;
    CharacterState* c = character_();
    if (!data || !data->talents || !c) return;
    auto tree = data->talents->tree(tree_);
    if (!tree || !tree->root) return;
    // One rank in the oath lights the brackets to the paths, while the lines into the first depth
    // wait for the oath to be complete. With a single-rank oath both light up together.
    const bool oath = c->talent_rank(tree->root.get()) > 0;
    const bool oath_full = c->talent_rank(tree->root.get()) >= tree->root->max_rank;
    const float half = NODE / 2.0f;
    auto line = [&canvas](std::vector<glm::vec2> pts, bool on) {
        canvas.draw_polyline(pts, on ? LINE_ON : LINE_OFF, 3.0f, true);
    };
    for (const auto& path : tree->paths) {
        // A path covers two neighbouring columns, so the bracket ends halfway between them:
        // columns at 100 and 200 would give 150.
        const float x = (COLUMN_X[static_cast<std::size_t>(path->first_column())] +
                         COLUMN_X[static_cast<std::size_t>(path->first_column() + 1)]) / 2.0f;
        // Runs level at y 36 with a short end down to 42 on both sides. The heights are fixed
        // numbers and do not follow ROW or NODE.
        line({{ROOT_X, 42.0f}, {ROOT_X, 36.0f}, {x, 36.0f}, {x, 42.0f}}, oath);
    }
    for (const auto& node : tree->nodes) {
        if (node->root) continue;
        const glm::vec2 at = node_centre(*node);
        // A prerequisite decides the line first: it goes from the bottom of the required node to
        // the top of this one and lights when that node is at its maximum rank. A requirement the
        // data does not contain draws nothing.
        if (!node->requires_.empty()) {
            auto req = data->talents->node(node->requires_);
            if (!req) continue;
            const glm::vec2 from = node_centre(*req) + glm::vec2(0.0f, half);
            line({from, at - glm::vec2(0.0f, half)}, c->talent_rank(req.get()) >= req->max_rank);
        } else if (node->depth == 1) {
            // First-depth nodes hang from the oath itself when they belong to no path, otherwise
            // from a point straight above them at y 88, so those lines are vertical. Deeper nodes
            // without a prerequisite get no line.
            const glm::vec2 from = node->path.empty() ? node_centre(*tree->root) + glm::vec2(0.0f, half)
                                                      : glm::vec2(at.x, 88.0f);
            line({from, at - glm::vec2(0.0f, half)}, oath_full);
        }
    }
}

// ---- tooltips

void TalentWindow::node_hover_(const std::string& node_id, bool entered) {
    // Leaving a node does not hide a pinned tooltip, so one pinned by a launch argument survives
    // mouse movement.
    if (entered)
        show_node_tooltip(node_id);
    else if (tooltip_ && !tooltip_->pinned())
        tooltip_->hide();
}

// Rebuilds the text on every call, which is how a click updates a tooltip already on screen.
// Pinning reads the box's global position, so it only lands in the right place after the layout
// has run; that is why the launch arguments pin in a second, later call.
void TalentWindow::show_node_tooltip(const std::string& node_id, bool pin) {
    const DataRegistry* data = DataRegistry::instance;
    CharacterState* c = character_();
    if (!data || !data->talents || !c || !tooltip_) return;
    auto node = data->talents->node(node_id);
    if (!node) return;
    tooltip_->show_lines(describe(*node, *c));
    if (pin)
        if (Control* box = node_box(node_id)) tooltip_->pin(box->global_position() + glm::vec2(54.0f, -6.0f));
}

// Null for an id without a box, which is also the answer before the window is built. The tooltip
// is then shown but not pinned.
Control* TalentWindow::node_box(const std::string& node_id) const {
    auto it = nodes_.find(node_id);
    return it != nodes_.end() ? it->second : nullptr;
}

// Uses find rather than the subscript operator, so asking for an unknown tree returns null and
// adds no empty entry to the map.
Button* TalentWindow::choose_button(const std::string& tree) const {
    auto it = choose_.find(tree);
    return it != choose_.end() ? it->second : nullptr;
}

Button* TalentWindow::view_button(const std::string& tree) const {
    auto it = view_.find(tree);
    return it != view_.end() ? it->second : nullptr;
}

// Composes the tooltip from top to bottom: title and rank, place in the tree, unlocks, skills,
// effects, requirements and last what a click would do. It only reads the character, so it can run
// on every hover. Without talent or progression data the result is empty.
std::vector<std::string> TalentWindow::describe(const TalentNodeDef& node, const CharacterState& character) {
    std::vector<std::string> lines;
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->talents || !data->progression) return lines;
    const ProgressionConfig& cfg = *data->progression;
    auto tree = data->talents->tree(node.tree);
    auto path = node.path.empty() ? nullptr : data->talents->path(node.path);
    const std::string title = tree ? tree->title : node.tree;
    const int64_t rank = character.talent_rank(&node);
    lines.push_back(strf("[b][font_size=16][color=#%s]%s[/color][/font_size][/b]  %d/%d",
                         {UiTheme::hex(UiTheme::WOOD_DARK), node.name, rank, node.max_rank}));
    const std::string where = path ? strf("%s · %s (%s)", {title, path->name, path->role}) : title;
    const std::string what = node.root ? I18n::t("juramento") : strf(I18n::t("profundidad %s"), {depth_name(node.depth)});
    lines.push_back(UiTheme::coloured(UiTheme::TEXT_MUTED, where + " · " + what));
    if (!node.text.empty()) lines.push_back("[i]" + UiTheme::coloured(UiTheme::INK_SOFT, node.text) + "[/i]");
    // Every node of a path repeats the path's unlocks, not just its first one.
    if (path)
        for (const auto& unlock : path->unlocks)
            if (auto t = UNLOCK_TEXTS.find(unlock); t != UNLOCK_TEXTS.end())
                lines.push_back(UiTheme::coloured(UiTheme::TEXT_STAT, strf(I18n::t(t->second), {path->name})));
    if (!node.teaches.empty()) {
        std::vector<std::string> names;
        for (const auto& s : node.teaches)
            if (auto skill = data->skills.get(s))
                names.push_back(strf(I18n::t("%s (tecla %d)"), {skill->name, skill->key}));
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_STAT, strf(I18n::t("Enseña %s."), {and_list(names)})));
        // The starter weapon is mentioned only on the oath, since buy hands one out only for a
        // root. If the item is not in the registry its id is shown in place of a name.
        if (node.root && tree) {
            auto weapon = data->items.get(tree->starter_weapon);
            lines.push_back(UiTheme::coloured(UiTheme::TEXT_MUTED, strf(I18n::t("Si no tenés un arma de esta virla, te da %s."),
                                                             {weapon ? weapon->name : tree->starter_weapon})));
        }
    }
    if (!node.effects.empty()) {
        // Up to three lines: the value at rank 1, the present one and the next. With a maximum of
        // 3, rank 0 shows only the first, rank 2 shows the values for 1, 2 and 3, and rank 3
        // leaves out the next one.
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_STAT, strf(I18n::t("Por rango: %s"), {effects_text(node, 1)})));
        if (rank > 0)
            lines.push_back(UiTheme::coloured(UiTheme::TEXT_GOOD,
                                   strf(I18n::t("Ahora: %s"), {effects_text(node, static_cast<int>(rank))})));
        if (rank > 0 && rank < node.max_rank)
            lines.push_back(UiTheme::coloured(UiTheme::INK_SOFT, strf(I18n::t("Próximo rango: %s"),
                                                           {effects_text(node, static_cast<int>(rank) + 1)})));
    }
    const int64_t in_tree = character.points_in_tree(node.tree);
    // The point requirement is listed from the second depth on. With a need of 5 and 3 points
    // spent the line is red; from 5 on it turns to the soft ink colour but stays visible.
    if (node.depth >= 2 && !node.root) {
        const int need = data->talents->depth_points(node.depth);
        lines.push_back(UiTheme::coloured(in_tree >= need ? UiTheme::INK_SOFT : UiTheme::TEXT_BAD,
                               strf(I18n::t("Requiere %d puntos en la %s (tenés %d)"), {need, title, in_tree})));
    }
    if (!node.requires_.empty())
        if (auto req = data->talents->node(node.requires_)) {
            const int64_t rr = character.talent_rank(req.get());
            lines.push_back(UiTheme::coloured(rr >= req->max_rank ? UiTheme::INK_SOFT : UiTheme::TEXT_BAD,
                                   strf(I18n::t("Requiere %s completo (%d/%d)"), {req->name, rr, req->max_rank})));
        }
    // The first point in a tree has to go into its oath, so a total of zero means the oath has not
    // been taken.
    if (!node.root && in_tree == 0)
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_BAD, I18n::t("Primero, el juramento de la virla")));
    lines.push_back("");
    const std::string code = character.can_learn_talent(cfg, &node);
    // The maximum rank is tested before the code, so a finished node reads as complete and not as
    // refused. Refusals other than missing points add no line here, because the requirement lines
    // above already explain them in red.
    if (rank >= node.max_rank)
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_GOLD, I18n::t("Completo")));
    else if (code.empty())
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_GOOD, node.root && character.path.empty()
                                                       ? I18n::t("Clic: elegir esta virla (1 punto)")
                                                       : I18n::t("Clic: aprender un rango (1 punto)")));
    else if (code == Talents::ERR_NO_POINTS)
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_BAD, I18n::t("Sin puntos de talento: llegan al subir de nivel")));
    return lines;
}

// Joins the node's effects at the given rank into one comma-separated phrase, in the order of
// node.effects. If effect_at gives 0.06 for "crit", the value becomes 6 and goes into the critical
// chance sentence.
std::string TalentWindow::effects_text(const TalentNodeDef& node, int rank) {
    const DataRegistry* data = DataRegistry::instance;
    auto tree = data && data->talents ? data->talents->tree(node.tree) : nullptr;
    std::vector<std::string> parts;
    for (const auto& [key, per_rank] : node.effects) {
        double value = node.effect_at(key, rank);
        if (PERCENT_EFFECTS.count(key)) value *= 100.0;
        auto text = EFFECT_TEXT.find(key);
        if (text == EFFECT_TEXT.end()) {
            // A key without a text is printed raw with its number, so a new effect in the data
            // still appears in the tooltip; it is multiplied by 100 only if PERCENT_EFFECTS lists
            // it.
            parts.push_back(key + " " + _num(value));
            continue;
        }
        // The damage text names the weapons' tree as well as the number, so it needs the second
        // argument.
        if (key == "dmg")
            parts.push_back(strf(I18n::t(text->second), {_num(value), tree ? tree->name : node.tree}));
        else
            parts.push_back(strf(I18n::t(text->second), {_num(value)}));
    }
    return join(parts, ", ");
}

// Formats with the active language, or by Spanish rules when no Lang service exists. Both branches
// pass the same precision of 2 and should be changed together.
std::string TalentWindow::_num(double value) {
    return Lang::instance ? Lang::instance->num(value, 2) : Lang::format_number(value, 2, "es");
}

// Joins from the left with the translated "and": three names A, B, C become "A y B" and then "A y
// B y C". A single name comes back unchanged and an empty list gives an empty string.
std::string TalentWindow::and_list(const std::vector<std::string>& parts) {
    if (parts.empty()) return "";
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) out = strf(I18n::t("%s y %s"), {out, parts[i]});
    return out;
}

}  // namespace virla
