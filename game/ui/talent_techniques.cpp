// The techniques page of the talent window: one row per skill of each tree, the key
// strips, the drag payload of a skill and the key assignment by drop, button or Ctrl.
#include <algorithm>

#include "core/defs/item_def.h"
#include "core/defs/loot_table_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/defs/vendor_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "art/art_registry.h"
#include "game/ui/character_window.h"
#include "game/ui/guide_pages.h"
#include "game/style/skill_text.h"
#include "game/ui/inventory_actions.h"
#include "game/ui/item_tooltip.h"
#include "game/ui/talent_window.h"
#include "game/style/ui_theme.h"
#include "game/world/loot_drop.h"

namespace virla {

namespace {

// A tree without a phrase is shown by its raw id.
std::string weapon_phrase(const std::string& tree) {
    auto it = InventoryActions::WEAPON_IN_HAND.find(tree);
    return it != InventoryActions::WEAPON_IN_HAND.end() ? I18n::t(it->second) : tree;
}

// Dereferences the registry without a check, so callers must run after the data services are up.
const SkillMap& skills() { return DataRegistry::instance->skills; }

// Basic attacks and mastery skills get no row, even when an oath's teaching list names them.
bool has_row(const SkillDef& s) { return !s.is_basic() && s.source != "mastery"; }

// A skill that no item teaches counts as level 99, which sorts it behind the others in the
// technique list.
int req_level_of(const SkillDef& s) {
    auto item = TalentWindow::technique_item(s.id);
    return item ? static_cast<int>(item->req_level) : 99;
}

}  // namespace

// ---- building

void TalentWindow::build_techniques_(VBoxContainer* column) {
    // Creates the controls of all trees up front. Switching trees later creates nothing:
    // refresh_techniques_ shows, hides and reorders what is built here, through the pointers kept
    // in filters_, sections_, heads_ and rows_.
    const DataRegistry* data = DataRegistry::instance;
    auto* page = column->make_child<VBoxContainer>("Techniques");
    page->set_separation(6);
    tech_page_ = page;
    page->add_child(UiTheme::hint_label(
        I18n::t("Arrastrá una técnica hasta su tecla (acá o en la barra de abajo), o con el mouse encima apretá Ctrl y "
                "el número (1 a 5). Cada virla tiene las suyas y cambian con el arma en la mano; las bendiciones y "
                "las curas van con cualquier arma."),
        WIDTH - 24.0f));
    auto* filters = page->make_child<HBoxContainer>("Filters");
    filters->set_separation(4);
    // The shared group makes the filters exclusive, so one tree is chosen at a time.
    auto group = std::make_shared<ButtonGroup>();
    for (const auto& [id, tree] : data->talents->trees) {
        auto* b = filters->make_child<Button>("Filter_" + id, tree->name);
        b->set_toggle_mode(true);
        b->set_button_group(group);
        b->set_focus_mode(FocusMode::NONE);
        b->set_font_size(13);
        b->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        // The handler runs long after the loop, so it captures its own copy of the id and not the
        // loop's binding.
        const std::string tree_id = id;
        b->pressed.connect(this, [this, tree_id] {
            tech_tree_ = tree_id;
            UiTheme::play("click");
            refresh();
        });
        filters_[id] = b;
    }
    auto* scroll = page->make_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size(glm::vec2(WIDTH - 24.0f, 360.0f));
    scroll->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    list_ = scroll->make_child<VBoxContainer>("List");
    list_->set_separation(3);
    list_->set_size_flags_horizontal(SIZE_EXPAND_FILL);

    // Labels are created once and kept by key. Each path that a tree lists needs an entry here,
    // because refresh_techniques_ writes its points into sections_ under the path's id without
    // checking for a missing label.
    auto section = [this](const std::string& key, const std::string& text) {
        auto* label = list_->make_child<Label>("Section_" + key, text);
        label->set_font_size(12);
        label->set_font_color(UiTheme::TEXT_MUTED);
        sections_[key] = label;
    };
    section("bar", I18n::t("En tus teclas"));
    section("oath", I18n::t("Del juramento"));
    for (const auto& [id, path] : data->talents->paths) section(id, path->name);
    section("other", I18n::t("De otras virlas (ya sabidas)"));

    // The technique list: taught by masters or drops, by the level of the teaching item.
    std::vector<const SkillDef*> techniques;
    // These are borrowed pointers that end up in rows_ and the button handlers, so the registry's
    // skills must outlive the window.
    for (const auto& [id, s] : data->skills)
        if (s->source == "master" || s->source == "drop") techniques.push_back(s.get());
    // The stable sort keeps skills of equal level in registry order, so the list does not shuffle
    // between runs.
    std::stable_sort(techniques.begin(), techniques.end(),
                     [](const SkillDef* a, const SkillDef* b) { return req_level_of(*a) < req_level_of(*b); });

    // Counts on across all trees and records the order of creation, which refresh_techniques_ uses
    // to break ties within a section.
    int order = 0;
    for (const auto& [tree_id, tree] : data->talents->trees) {
        auto* head = list_->make_child<HBoxContainer>("Head_" + tree_id);
        head->set_separation(6);
        auto* ticon = head->make_child<TextureRect>(
            "Icon", art::ArtRegistry::texture(strf(GuidePages::ICONS, {tree->icon})));
        ticon->set_expand(true);
        ticon->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
        ticon->set_custom_minimum_size(glm::vec2(22.0f));
        ticon->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        auto* tname = head->make_child<Label>("Name", tree->name);
        tname->set_font_size(15);
        tname->set_font_color(UiTheme::WOOD_DARK);
        tname->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        tname->set_vertical_alignment(VAlign::CENTER);
        Head h{head, {}};
        for (int k = 1; k <= 5; ++k) {
            auto* key_icon = head->make_child<TextureRect>("Key" + std::to_string(k));
            key_icon->set_expand(true);
            key_icon->set_custom_minimum_size(glm::vec2(28.0f));
            // The key must take the mouse itself to receive drops and right clicks; the number
            // label on top ignores it so as not to block them.
            key_icon->set_mouse_filter(MouseFilter::STOP);
            auto* num = key_icon->make_child<Label>("Number", std::to_string(k));
            num->set_font_size(11);
            UiTheme::hud_label(*num, 11);
            num->set_outline(3, UiTheme::HUD_OUTLINE);
            num->set_position(glm::vec2(2.0f, 0.0f));
            num->set_mouse_filter(MouseFilter::IGNORE);
            const std::string tid = tree_id;
            // The test and the handler use the tree of this strip, not the one in the payload. A
            // support skill dragged from one tree's row therefore lands on the bar of the strip it
            // is dropped on.
            key_icon->drop_test = [tid](Control&, glm::vec2, const DragData& d) { return can_drop_skill(d, tid); };
            key_icon->drop_handler = [this, tid, k](Control&, glm::vec2, const DragData& d) {
                const Json* j = d.get<Json>();
                if (!j) return;
                if (auto s = skills().get((*j)["skill"].get<std::string>())) put_skill(k, *s, tid);
            };
            key_icon->gui_event.connect(this, [this, tid, k, key_icon](InputEvent& ev) {
                // Other events pass through untouched; only a right click is accepted, after
                // clearing the key.
                if (!ev.is_button_pressed(MouseButton::RIGHT)) return;
                empty_key(tid, k);
                key_icon->accept_event();
            });
            h.strip[static_cast<std::size_t>(k - 1)] = key_icon;
        }
        // The head is stored by value, so this has to come after the loop that fills its strip.
        heads_[tree_id] = h;

        // Skills taught by the oath come first, then the tree's own techniques by level, then
        // support techniques of other trees. The search in the second step keeps a technique the
        // root also teaches from getting two rows. A support technique gets a row under each tree,
        // so a row is identified by tree and skill together, not by skill alone.
        std::vector<const SkillDef*> list;
        if (tree->root)
            for (const auto& s : tree->root->teaches)
                if (auto skill = data->skills.get(s)) list.push_back(skill.get());
        for (const SkillDef* s : techniques)
            if (s->tree == tree_id && std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
        for (const SkillDef* s : techniques)
            if (s->tree != tree_id && s->is_support()) list.push_back(s);

        for (const SkillDef* s : list) {
            if (!has_row(*s)) continue;
            auto* row = list_->make_child<PanelContainer>("Row_" + tree_id + "_" + s->id);
            auto box = StyleBox::flat(Color(1, 1, 1, 0));
            box->set_content_margin_all(2.0f);
            box->content_margin[SIDE_LEFT] = 14.0f;
            row->add_theme_stylebox_override("panel", box);
            // The row is the single mouse target for hover and drag; its icon and texts ignore the
            // mouse, so moving across them does not count as leaving the row.
            row->set_mouse_filter(MouseFilter::STOP);
            auto* line = row->make_child<HBoxContainer>("Line");
            line->set_separation(6);
            line->set_mouse_filter(MouseFilter::IGNORE);
            auto* icon = line->make_child<TextureRect>("Icon", SkillText::icon_texture(s));
            icon->set_expand(true);
            icon->set_custom_minimum_size(glm::vec2(30.0f));
            icon->set_mouse_filter(MouseFilter::IGNORE);
            auto* texts = line->make_child<VBoxContainer>("Texts");
            texts->set_separation(0);
            texts->set_size_flags_horizontal(SIZE_EXPAND_FILL);
            texts->set_mouse_filter(MouseFilter::IGNORE);
            auto* title = texts->make_child<Label>("Title", s->name);
            title->set_font_size(13);
            title->set_mouse_filter(MouseFilter::IGNORE);
            auto* info = texts->make_child<RichTextLabel>("Info");
            info->set_font_size(11);
            // Without wrapping the info stays on one line, and clipping cuts whatever runs past
            // the label.
            info->set_autowrap(false);
            info->set_mouse_filter(MouseFilter::IGNORE);
            info->set_clip_contents(true);
            // Filled by position, so the values must stay in the order of Row's fields. The empty
            // braces are the key buttons, set in the loop below.
            Row r{s, tree_id, row, icon, title, info, {}, order++};
            for (int k = 1; k <= 5; ++k) {
                auto* b = line->make_child<Button>("K" + std::to_string(k), std::to_string(k));
                // A toggle button flips its own look on a click, whether or not the assignment
                // works. The true state comes from the bar, so each click must end in a refresh.
                b->set_toggle_mode(true);
                b->set_focus_mode(FocusMode::NONE);
                b->set_custom_minimum_size(glm::vec2(26.0f, 0.0f));
                b->set_font_size(12);
                b->set_size_flags_vertical(SIZE_SHRINK_CENTER);
                auto gold = UiTheme::panel(UiTheme::GOLD, UiTheme::WOOD_DARK, 6.0f, 2.0f);
                gold->set_content_margin_all(4.0f);
                gold->shadow_size = 0.0f;
                b->add_theme_stylebox_override("pressed", gold);
                b->add_theme_stylebox_override("hover_pressed", gold);
                b->tooltip_text = strf(I18n::t("Ponerla en la tecla %d (si ya está, sacarla)"), {k});
                const std::string tid = tree_id;
                b->pressed.connect(this, [this, s, tid, k] { key_button(k, *s, tid); });
                r.keys[static_cast<std::size_t>(k - 1)] = b;
            }
            // Stores a copy, so the key buttons must already be in r at this point.
            rows_.push_back(r);
            // The handlers keep an index because rows_ is still growing: a pointer taken now would
            // dangle once the vector reallocates. The address is taken only when the event fires.
            const std::size_t index = rows_.size() - 1;
            row->mouse_entered.connect(this, [this, index] { row_hover_(&rows_[index], true); });
            row->mouse_exited.connect(this, [this, index] { row_hover_(&rows_[index], false); });
            const std::string tid = tree_id;
            const std::string sid = s->id;
            row->drag_source = [this, tid, sid](Control&, glm::vec2) { return drag_row(tid, sid); };
        }
    }
}

// ---- state

void TalentWindow::set_tech_tree(const std::string& tree) {
    // The id must belong to a tree with a head row, since refresh_techniques_ moves that head to
    // the top without checking it.
    tech_tree_ = tree;
    refresh();
}

// Besides driving the tooltip, this records the row under the mouse, which input reads for the
// Ctrl shortcut. Without a character, progression data or tooltip nothing is recorded either.
void TalentWindow::row_hover_(Row* row, bool entered) {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    if (!c || !cfg || !tooltip_) return;
    if (!entered) {
        tooltip_->hide();
        // The leave event of one row may arrive after the enter event of the next, so the record
        // is cleared only if it still names this row. The tree is compared too, as the same
        // support skill has rows in several trees.
        if (hovered_skill_ == row->skill && hovered_tree_ == row->tree) hovered_skill_ = nullptr;
        return;
    }
    hovered_skill_ = row->skill;
    hovered_tree_ = row->tree;
    const SkillDef& s = *row->skill;
    std::vector<std::string> lines;
    lines.push_back(strf("[b][font_size=16][color=#%s]%s[/color][/font_size][/b]", {UiTheme::hex(UiTheme::WOOD_DARK), s.name}));
    for (const auto& l : SkillText::lines(s)) lines.push_back(UiTheme::coloured(UiTheme::INK_SOFT, l));
    lines.push_back("");
    // A known skill gets the key hint; a sealed one gets its source and the requirements of its
    // item. A sealed skill without an item, such as one taught by an oath, shows just its own
    // lines.
    if (c->knows_skill(*cfg, s.id)) {
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_GOOD, strf(I18n::t("La sabés. Los botones 1 a 5 la ponen en esa tecla de la "
                                                                "barra (%s)."),
                                                        {weapon_phrase(s.tree)})));
    } else if (auto item = technique_item(s.id)) {
        lines.push_back(UiTheme::coloured(UiTheme::TEXT_MUTED, strf(I18n::t("Sellada: %s."), {technique_source(s)})));
        for (const auto& l : ItemTooltip::technique_lines(*item, *c)) lines.push_back(l);
    }
    tooltip_->show_lines(lines);
}

void TalentWindow::hover_row(const std::string& tree, const std::string& skill_id) {
    for (auto& r : rows_)
        if (r.tree == tree && r.skill->id == skill_id) row_hover_(&r, true);
}

// An empty result means there is nothing to drag: the skill is missing or not yet known. This is
// where unlearned skills are held back, because can_drop_skill does not look at what the character
// knows.
DragData TalentWindow::drag_row(const std::string& tree, const std::string& skill_id) {
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    auto s = skills().get(skill_id);
    if (!c || !cfg || !s || !c->knows_skill(*cfg, skill_id)) return {};
    if (tooltip_) tooltip_->hide();
    auto preview = std::make_unique<TextureRect>("Preview", SkillText::icon_texture(s.get()));
    preview->set_expand(true);
    preview->set_size(glm::vec2(40.0f));
    // Half the preview's size of 40, negative, so the icon is centred on the cursor.
    preview->set_position(glm::vec2(-20.0f));
    if (Control* r = row(tree, skill_id)) r->set_drag_preview(std::move(preview));
    return DragData::make(SKILL_DRAG, Json{{"skill", skill_id}, {"tree", tree}});
}

// Null when the tree has no row for the skill.
Control* TalentWindow::row(const std::string& tree, const std::string& skill_id) const {
    for (const auto& r : rows_)
        if (r.tree == tree && r.skill->id == skill_id) return r.control;
    return nullptr;
}

// The key runs from 1 to 5 and is not range checked; key 1 is index 0. The same holds for
// strip_icon.
BaseButton* TalentWindow::row_key(const std::string& tree, const std::string& skill_id, int key) const {
    for (const auto& r : rows_)
        if (r.tree == tree && r.skill->id == skill_id) return r.keys[static_cast<std::size_t>(key - 1)];
    return nullptr;
}

TextureRect* TalentWindow::strip_icon(const std::string& tree, int key) const {
    auto it = heads_.find(tree);
    return it != heads_.end() ? it->second.strip[static_cast<std::size_t>(key - 1)] : nullptr;
}

// ---- assignment

std::string TalentWindow::put_skill(int key, const SkillDef& skill, const std::string& tree) {
    CharacterState* c = character_();
    if (!c) return "unknown";
    const std::string code = c->assign_skill(key, &skill, tree, skills());
    // A refusal leaves here silently, with no message, sound or refresh; the caller has to deal
    // with it.
    if (!code.empty()) return code;
    say_(strf(I18n::t("%s en la tecla %d (%s)"), {skill.name, key, weapon_phrase(tree)}));
    UiTheme::play("equip");
    if (EventBus::instance) EventBus::instance->character_changed.emit();
    refresh();
    return "";
}

// Works as a toggle: with a skill on key 2, pressing 2 takes it off, while pressing 3 asks for it
// on key 3.
void TalentWindow::key_button(int key, const SkillDef& skill, const std::string& tree) {
    CharacterState* c = character_();
    if (!c) return;
    if (c->bar_skill(tree, key, skills()) == skill.id) {
        c->assign_skill(key, nullptr, tree, skills());
        say_(strf(I18n::t("%s salió de la tecla %d"), {skill.name, key}));
        UiTheme::play("equip");
        if (EventBus::instance) EventBus::instance->character_changed.emit();
        refresh();
        return;
    }
    // On success put_skill has already refreshed. After a refusal the refresh is needed here, to
    // undo the look the clicked button gave itself.
    if (put_skill(key, skill, tree).empty()) return;
    refresh();
}

void TalentWindow::empty_key(const std::string& tree, int key) {
    CharacterState* c = character_();
    // A key that is already free ends the call before the sound and the change signal.
    if (!c || c->bar_skill(tree, key, skills()).empty()) return;
    c->assign_skill(key, nullptr, tree, skills());
    UiTheme::play("click");
    if (EventBus::instance) EventBus::instance->character_changed.emit();
    refresh();
}

void TalentWindow::input(InputEvent& ev) {
    WindowLayer::input(ev);
    if (!is_open() || !showing_techniques_ || !hovered_skill_) return;
    // Auto-repeat is skipped, so holding the keys down assigns once.
    if (!ev.is_key() || !ev.pressed || ev.echo || !ev.mods.ctrl) return;
    for (int k = 1; k <= 5; ++k) {
        // Ctrl is held during this shortcut, which may keep the event from matching an action
        // bound to the bare number. It is therefore tested both with its modifiers removed and as
        // it came.
        InputEvent plain = ev;
        plain.mods = {};
        if (!plain.is_action("skill_" + std::to_string(k)) && !ev.is_action("skill_" + std::to_string(k))) continue;
        CharacterState* c = character_();
        const ProgressionConfig* cfg = cfg_();
        if (c && cfg && c->knows_skill(*cfg, hovered_skill_->id)) {
            put_skill(k, *hovered_skill_, hovered_tree_);
        } else {
            say_(strf(I18n::t("%s todavía no la sabés"), {hovered_skill_->name}));
            UiTheme::play("error");
        }
        // Consumed even when the skill is not known yet, so the same press is not left for another
        // handler.
        ev.consumed = true;
        return;
    }
}

// ---- refresh

void TalentWindow::refresh_techniques_() {
    // Uses the character, the progression data and the registry without checks, so all three must
    // exist. Strips are updated first, then the rows are sorted into sections, and last the
    // children of the list are put in that order.
    CharacterState* c = character_();
    const ProgressionConfig* cfg = cfg_();
    const DataRegistry* data = DataRegistry::instance;
    // Set without a signal because the pressed handler calls refresh, which would lead back here.
    for (auto& [id, b] : filters_) b->set_pressed_no_signal(id == tech_tree_);
    for (auto& [id, h] : heads_) {
        h.head->set_visible(id == tech_tree_);
        for (int k = 1; k <= 5; ++k) {
            TextureRect* icon = h.strip[static_cast<std::size_t>(k - 1)];
            const std::string sid = c->bar_skill(id, k, data->skills);
            auto s = sid.empty() ? nullptr : data->skills.get(sid);
            icon->set_texture(SkillText::icon_texture(s.get()));
            // A skill can sit on a key without being known; it is then dimmed, not removed.
            icon->set_modulate(s && !c->knows_skill(*cfg, sid) ? TalentWindow::DIMMED : Color(1.0f));
            icon->tooltip_text = s ? strf(I18n::t("Tecla %d %s: %s.\nClic derecho: dejarla libre."),
                                          {k, weapon_phrase(id), s->name})
                                   : strf(I18n::t("Tecla %d %s: libre."), {k, weapon_phrase(id)});
        }
    }
    const std::vector<std::string> bar = c->bar_of(tech_tree_, data->skills);
    auto tree = data->talents->tree(tech_tree_);
    // This is the order of the sections from top to bottom: keys, oath, the tree's paths, other
    // trees.
    std::vector<std::string> keys = {"bar", "oath"};
    if (tree)
        for (const auto& p : tree->paths) {
            keys.push_back(p->id);
            sections_[p->id]->set_text(strf("%s · %s · %d pts", {p->name, p->role, c->points_in_path(*cfg, p->id)}));
        }
    keys.push_back("other");
    std::map<std::string, std::vector<std::pair<std::pair<int, int>, Row*>>> groups;
    for (auto& r : rows_) {
        const bool known = c->knows_skill(*cfg, r.skill->id);
        // Rows of the chosen tree show even while sealed, whereas support skills borrowed from
        // other trees show only once known.
        const bool visible = r.tree == tech_tree_ && (r.skill->tree == tech_tree_ || known);
        r.control->set_visible(visible);
        if (!visible) continue;
        r.icon->set_modulate(known ? Color(1.0f) : TalentWindow::DIMMED);
        r.title->set_font_color(known ? UiTheme::WOOD_DARK : UiTheme::TEXT_MUTED);
        r.info->set_text(technique_info(*r.skill, *c, r.tree));
        for (int k = 1; k <= 5; ++k) {
            BaseButton* b = r.keys[static_cast<std::size_t>(k - 1)];
            b->set_visible(known);
            b->set_pressed_no_signal(c->bar_skill(r.tree, k, data->skills) == r.skill->id);
        }
        auto on_bar = std::find(bar.begin(), bar.end(), r.skill->id);
        std::string group;
        // On the bar the rank is the key position, so key 1 gives 0 and key 3 gives 2. Elsewhere
        // known skills rank 0 and sealed ones 1, which puts the known ones first; the creation
        // order settles ties.
        int rank = known ? 0 : 1;
        // The bar is tested first, so a skill on a key appears in that section alone, even if it
        // belongs to another tree.
        if (on_bar != bar.end()) {
            group = "bar";
            rank = static_cast<int>(on_bar - bar.begin());
        } else if (r.skill->tree != tech_tree_) {
            group = "other";
        } else if (r.skill->path.empty()) {
            group = "oath";
        } else {
            group = r.skill->path;
        }
        // The pointer stays valid because rows_ does not change during a refresh.
        groups[group].push_back({{rank, r.order}, &r});
    }
    // All labels are hidden first and only those with rows shown again, so no empty section from
    // the previous tree remains.
    for (auto& [key, label] : sections_) label->hide();
    // A running child index places the head, then each label followed by its rows. With two skills
    // on keys and one from the oath: head 0, label 1, rows 2 and 3, label 4, row 5. Hidden
    // controls end up behind them.
    int at = 0;
    list_->move_child(heads_[tech_tree_].head, at++);
    for (const auto& key : keys) {
        auto g = groups.find(key);
        if (g == groups.end() || g->second.empty()) continue;
        std::stable_sort(g->second.begin(), g->second.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Label* label = sections_[key];
        label->show();
        list_->move_child(label, at++);
        for (auto& [rank, r] : g->second) list_->move_child(r->control, at++);
    }
}

// Reads back what the list shows, top to bottom, as pairs: a section key with its text, "row" with
// a skill id, or "head" with a tree id. It relies on the name prefixes given in build_techniques_.
std::vector<std::pair<std::string, std::string>> TalentWindow::visible_list() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!list_) return out;
    for (const auto& child : list_->children()) {
        auto* control = dynamic_cast<Control*>(child.get());
        if (!control || !control->is_visible()) continue;
        const std::string& name = control->name();
        if (name.rfind("Section_", 0) == 0) {
            out.push_back({name.substr(8), static_cast<Label*>(control)->text()});
        } else if (name.rfind("Row_", 0) == 0) {
            // The row is matched by its control and not by splitting its name, since ids may
            // themselves contain underscores.
            for (const auto& r : rows_)
                if (r.control == control) out.push_back({"row", r.skill->id});
        } else if (name.rfind("Head_", 0) == 0) {
            out.push_back({"head", name.substr(5)});
        }
    }
    return out;
}

// ---- static texts

bool TalentWindow::can_drop_skill(const Json& data, const std::string& tree) {
    // Accepts a skill that exists and either belongs to the strip's tree or is a support skill,
    // which fits any tree. Without a registry nothing can be dropped.
    if (!data.is_object() || !data.contains("skill")) return false;
    const Json& id = data["skill"];
    // An id that is not a string is compared by its JSON text, so the number 7 is looked up as "7"
    // and no type error is thrown.
    const std::string text = id.is_string() ? id.get<std::string>() : id.dump();
    if (!DataRegistry::instance) return false;
    auto s = DataRegistry::instance->skills.get(text);
    return s && (s->tree == tree || s->is_support());
}

bool TalentWindow::can_drop_skill(const DragData& data, const std::string& tree) {
    const Json* j = data.get<Json>();
    return j && can_drop_skill(*j, tree);
}

std::string TalentWindow::technique_info(const SkillDef& skill, const CharacterState& character, const std::string& tree) {
    const DataRegistry* data = DataRegistry::instance;
    const ProgressionConfig& cfg = *data->progression;
    const std::string scaling = " · " + UiTheme::coloured(UiTheme::TEXT_STAT, CharacterWindow::attr_name(skill.scales));
    // An empty tree means the skill's own; rows pass theirs, so a support skill reports its key on
    // the bar being viewed.
    const std::string bar_tree = tree.empty() ? skill.tree : tree;
    if (character.knows_skill(cfg, skill.id)) {
        const std::vector<std::string> bar = character.bar_of(bar_tree, data->skills);
        // The position on the bar is one less than the key, so index 2 reads as key 3. Scaling is
        // shown for learned skills only.
        auto at = std::find(bar.begin(), bar.end(), skill.id);
        if (at != bar.end())
            return UiTheme::coloured(UiTheme::TEXT_GOOD,
                          strf(I18n::t("Aprendida · en la tecla %d"), {static_cast<int>(at - bar.begin()) + 1})) +
                   scaling;
        return UiTheme::coloured(UiTheme::TEXT_GOOD, I18n::t("Aprendida")) + scaling + " · " +
               UiTheme::coloured(UiTheme::TEXT_MUTED, I18n::t("elegí su tecla →"));
    }
    // A sealed skill that is not a technique comes from an oath, so there is no item whose source
    // could be named.
    if (!skill.is_technique())
        return UiTheme::coloured(UiTheme::TEXT_MUTED, I18n::t("Sellada · la enseña el juramento de la virla (T)"));
    return UiTheme::coloured(UiTheme::TEXT_MUTED, strf(I18n::t("Sellada · %s"), {technique_source(skill)}));
}

// Scans all items on each call and returns the first that teaches the skill, or null if there is
// none or no registry.
std::shared_ptr<ItemDef> TalentWindow::technique_item(const std::string& skill_id) {
    if (!DataRegistry::instance) return nullptr;
    for (const auto& [id, item] : DataRegistry::instance->items)
        if (item->is_technique() && item->teaches == skill_id) return item;
    return nullptr;
}

// Picks the Spanish article by the first word alone: a name starting with "Bruja" gets "de la",
// one starting with "Lobo" gets "del". A name without a space is taken whole.
std::string TalentWindow::of_mob(const std::string& name) {
    const std::string first = name.substr(0, name.find(' '));
    return strf(first == "Bruja" || first == "Sombra" ? I18n::t("de la %s") : I18n::t("del %s"), {name});
}

std::string TalentWindow::technique_source(const SkillDef& skill) {
    const DataRegistry* data = DataRegistry::instance;
    auto item = technique_item(skill.id);
    if (!data || !item) return I18n::t("todavía no se consigue");
    // Vendors come first: if anyone sells the item, its drops are not mentioned.
    std::vector<std::string> masters;
    for (const auto& [id, vendor] : data->vendors)
        if (std::find(vendor->stock.begin(), vendor->stock.end(), item->id) != vendor->stock.end())
            masters.push_back(vendor->name.substr(0, vendor->name.find(',')));
    if (!masters.empty())
        return strf(I18n::t("la enseña %s · %d de oro · nivel %d"), {and_list(masters), item->price, item->req_level});
    std::vector<std::string> mobs;
    for (const auto& [tid, table] : data->loot_tables) {
        const bool drops = std::any_of(table->technique_drops.begin(), table->technique_drops.end(),
                                       [&item](const auto& d) { return d.item == item->id; });
        if (!drops) continue;
        for (const auto& [mid, mob] : data->mobs)
            if (mob->loot_table == tid && std::find(mobs.begin(), mobs.end(), mob->name) == mobs.end())
                mobs.push_back(mob->name);
    }
    auto obj = world::LootDrop::TECHNIQUE_OBJECTS.find(skill.tree);
    std::string object = obj != world::LootDrop::TECHNIQUE_OBJECTS.end() ? I18n::t(obj->second) : I18n::t("un objeto");
    // Drops the leading article, turning "un objeto" into "objeto", because the sentence below
    // reads "cae como" plus the bare noun. A translation without a space is kept as it is.
    if (auto blank = object.find(' '); blank != std::string::npos) object = object.substr(blank + 1);
    // Also reached when a table holds the item but no mob uses that table; the text then speaks of
    // enemies in general.
    if (mobs.empty()) return strf(I18n::t("cae como %s de los enemigos · nivel %d"), {object, item->req_level});
    std::vector<std::string> phrases;
    for (const auto& m : mobs) phrases.push_back(of_mob(m));
    return strf(I18n::t("cae como %s %s · nivel %d"), {object, and_list(phrases), item->req_level});
}

}  // namespace virla
