/*
 * Paints item and skill icons in code, fills inventory cells with them, and turns items, sets and
 * skills into rich-text lines for a tooltip. Both icon functions draw a picture on first request
 * and keep it in one shared cache, so later requests return the same texture. A cell is built
 * first and then filled by looking up its children by name, which ties the two functions together.
 * The tooltip panel takes finished lines and places itself by the mouse each frame until it is
 * pinned. Two further functions change a character directly, giving it techniques or oaths from
 * the loaded data.
 */
#include "game/ui/talent_stand_ins.h"

#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/set_def.h"
#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/ui_theme.h"

namespace virla::stand_in {

const std::map<std::string, std::string> TREE_NAMES = {
    {"blade", I18n::mark("Virla de la Espada")},
    {"bow", I18n::mark("Virla del Arco")},
    {"staff", I18n::mark("Virla del Báculo")},
    {"axe", I18n::mark("Virla del Hacha")},
};
const char* const NO_PATH = I18n::mark("Sin virla");

const std::map<std::string, std::string> WEAPON_IN_HAND = {
    {"blade", I18n::mark("con espada")},
    {"bow", I18n::mark("con arco")},
    {"staff", I18n::mark("con báculo")},
    {"axe", I18n::mark("con hacha")},
};

namespace {

// Shared by item_icon and skill_icon, whose "item:" and "skill:" prefixes keep a slot and a skill
// of the same name apart. The map is allocated once and not deleted, so its textures are not
// released during static destruction at exit.
std::map<std::string, TexturePtr>& icon_cache() {
    static auto* c = new std::map<std::string, TexturePtr>();
    return *c;
}

Color slot_colour(const std::string& slot) {
    static const std::map<std::string, Color> colours = {
        {"weapon", Color(0.72f, 0.74f, 0.8f, 1)},   {"offhand", Color(0.55f, 0.62f, 0.78f, 1)},
        {"head", Color(0.7f, 0.55f, 0.36f, 1)},     {"chest", Color(0.66f, 0.5f, 0.32f, 1)},
        {"legs", Color(0.6f, 0.46f, 0.3f, 1)},      {"hands", Color(0.74f, 0.58f, 0.4f, 1)},
        {"feet", Color(0.56f, 0.42f, 0.28f, 1)},    {"consumable", Color(0.86f, 0.32f, 0.3f, 1)},
        {"ammo", Color(0.7f, 0.6f, 0.45f, 1)},      {"technique", Color(0.42f, 0.5f, 0.86f, 1)},
        {"jewel", Color(0.36f, 0.8f, 0.74f, 1)},    {"companion", Color(0.9f, 0.66f, 0.34f, 1)},
        {"back", Color(0.66f, 0.3f, 0.36f, 1)},
    };
    // A slot missing from the table gets a neutral grey, so a new slot name still yields a visible
    // gem.
    auto it = colours.find(slot);
    return it != colours.end() ? it->second : Color(0.6f, 0.6f, 0.6f, 1);
}

// A round gem of the slot's colour with a soft highlight: readable until the real icons come.
TexturePtr painted_gem(Color base, float inner) {
    const int S = 40;
    return Texture::generate(S, S, [base, inner](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Opacity falls from 1 at distance 0.395 to 0 at 0.42, a ramp of 0.025, which is one pixel
        // of a 40 pixel picture and smooths the outline.
        const float edge = std::clamp((0.42f - d) * 40.0f, 0.0f, 1.0f);
        const float hl = std::clamp(1.0f - std::hypot(u - 0.38f, v - 0.34f) * 4.0f, 0.0f, 1.0f);
        Color c = color_lerp(color_darkened(base, 0.25f), base, std::clamp(1.0f - d * 1.6f, 0.0f, 1.0f));
        // An inner radius of 0 switches the lighter core off, since a distance is not below 0;
        // item_icon uses that for equippable items and 0.16 for the rest.
        if (d < inner) c = color_lerp(c, color_lightened(base, 0.35f), 0.5f);
        c = color_lerp(c, Color(1, 1, 1, 1), hl * 0.6f);
        const float rim = std::clamp(1.0f - std::abs(d - 0.4f) * 30.0f, 0.0f, 1.0f);
        c = color_lerp(c, Color(0.3f, 0.2f, 0.12f, 1), rim * 0.7f);
        // Alpha is written after all the blends, so that mixing in the opaque highlight and rim
        // colours cannot alter the round cut-out.
        c.a = edge;
        return c;
    });
}

}  // namespace

// The caller owns the cell. The names "Icon" and "Count" are a contract with show_item, which
// finds the children by them; renaming one here would leave that part of the cell blank.
std::unique_ptr<Control> make_slot(float size) {
    auto cell = std::make_unique<Panel>("Slot");
    cell->set_custom_minimum_size(glm::vec2(size));
    cell->add_theme_stylebox_override("panel", UiTheme::slot());
    auto* icon = cell->make_child<TextureRect>("Icon");
    icon->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The insets must follow the preset, which sets offsets as well. In a 44 unit cell they leave
    // the icon 36 by 36, clear of the border.
    icon->set_offset(SIDE_LEFT, 4);
    icon->set_offset(SIDE_TOP, 4);
    icon->set_offset(SIDE_RIGHT, -4);
    icon->set_offset(SIDE_BOTTOM, -4);
    icon->set_expand(true);
    icon->set_stretch(TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    // The children ignore the mouse so that hover and clicks reach the cell itself.
    icon->set_mouse_filter(MouseFilter::IGNORE);
    auto* count = cell->make_child<Label>("Count");
    count->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    count->set_horizontal_alignment(HAlign::RIGHT);
    count->set_vertical_alignment(VAlign::BOTTOM);
    count->set_offset(SIDE_RIGHT, -3);
    count->set_font_size(11);
    UiTheme::hud_label(*count, 11);
    count->set_outline(3, UiTheme::HUD_OUTLINE);
    count->set_mouse_filter(MouseFilter::IGNORE);
    auto* hint = cell->make_child<Label>("Hint");
    hint->hide();
    hint->set_mouse_filter(MouseFilter::IGNORE);
    return cell;
}

// The cache key holds only the slot, so all items of a slot share one picture. Items of one slot
// must therefore agree on is_equippable, because the first one drawn decides whether the gem has a
// core.
TexturePtr item_icon(const ItemDef& def) {
    auto& c = icon_cache();
    const std::string key = "item:" + def.slot;
    if (auto it = c.find(key); it != c.end()) return it->second;
    TexturePtr t = painted_gem(slot_colour(def.slot), def.is_equippable() ? 0.0f : 0.16f);
    c.emplace(key, t);
    return t;
}

// A null item empties the cell: common border, no texture, no count. The stylebox is replaced on
// each call, so a reused cell loses the rarity and warning look of its former item. A rarity
// missing from the tables falls back to a wood border 2 wide.
void show_item(Control* cell, const ItemPtr& item, bool warn) {
    auto* icon = dynamic_cast<TextureRect*>(cell->find_child("Icon"));
    auto* count = dynamic_cast<Label*>(cell->find_child("Count"));
    std::string rarity = item ? item->rarity : "common";
    auto border = UiTheme::RARITY_BORDER.find(rarity);
    auto width = UiTheme::RARITY_BORDER_WIDTH.find(rarity);
    cell->add_theme_stylebox_override(
        "panel", UiTheme::slot(border != UiTheme::RARITY_BORDER.end() ? border->second : UiTheme::WOOD,
                               width != UiTheme::RARITY_BORDER_WIDTH.end() ? width->second : 2, warn));
    if (icon) icon->set_texture(item && item->def ? item_icon(*item->def) : nullptr);
    // A single item shows no number; the text appears from a count of 2.
    if (count) count->set_text(item && item->count > 1 ? std::to_string(item->count) : "");
}

// Before the language service exists, numbers are formatted the Spanish way, still with one
// decimal at most.
std::string num(double value) {
    return Lang::instance ? Lang::instance->num(value, 1) : Lang::format_number(value, 1, "es");
}

// Lines come in a fixed order: name, then damage or armour, then level. Without a definition the
// list is empty; without progression data only the damage or armour line drops out, because those
// values are computed from it.
std::vector<std::string> describe_item(const ItemInstance& item, const CharacterState* character, bool worn) {
    (void)worn;
    std::vector<std::string> lines;
    if (!item.def) return lines;
    const ItemDef& d = *item.def;
    auto colour = UiTheme::RARITY.find(item.rarity);
    lines.push_back(strf("[font_size=16][b][color=#%s]%s[/color][/b][/font_size]",
                         {UiTheme::hex(colour != UiTheme::RARITY.end() ? colour->second : UiTheme::INK),
                          item.display_name()}));
    const ProgressionConfig* cfg =
        DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
    if (cfg && d.is_weapon())
        lines.push_back(strf("[color=#%s]%s[/color]", {UiTheme::hex(UiTheme::TEXT_STAT),
                                                       strf(I18n::t("Daño %s–%s"), {num(item.dmg_min(*cfg)),
                                                                                     num(item.dmg_max(*cfg))})}));
    else if (cfg && (d.is_armor() || d.is_shield() || d.is_cape()))
        lines.push_back(strf("[color=#%s]%s[/color]",
                             {UiTheme::hex(UiTheme::TEXT_STAT), strf(I18n::t("Armadura %s"), {num(item.armor(*cfg))})}));
    if (d.req_level > 0) {
        // With no character to compare against, the level is shown in the neutral colour, not as
        // unmet.
        const bool low = character && character->level < d.req_level;
        lines.push_back(strf("[color=#%s]%s[/color]", {UiTheme::hex(low ? UiTheme::TEXT_BAD : UiTheme::INK_SOFT),
                                                       strf(I18n::t("nivel %d"), {d.req_level})}));
    }
    return lines;
}

std::vector<std::string> technique_requirements(const ItemDef& item, const CharacterState& character) {
    std::vector<std::string> lines;
    const auto colour = [](bool ok) { return UiTheme::hex(ok ? UiTheme::INK_SOFT : UiTheme::TEXT_BAD); };
    lines.push_back(strf("[color=#%s]%s[/color]",
                         {colour(character.level >= item.req_level), strf(I18n::t("nivel %d"), {item.req_level})}));
    // The level line is there even for level 0, while the point requirement appears only when
    // there is one.
    if (item.req_tree_points > 0)
        lines.push_back(strf("[color=#%s]%s[/color]", {colour(character.points_in_tree(item.tree) >= item.req_tree_points),
                                                       strf(I18n::t("%d puntos en la virla"), {item.req_tree_points})}));
    return lines;
}

std::vector<std::string> bonus_lines(const SetDef& set, int count) {
    std::vector<std::string> lines;
    for (const auto& bonus : set.bonuses) {
        std::vector<std::string> parts;
        for (const auto& [key, value] : bonus.values) parts.push_back(key + " +" + num(value));
        // Each bonus is lit on its own threshold: with 3 pieces worn, a bonus for 2 is shown as
        // active and one for 4 stays muted.
        lines.push_back(strf("[color=#%s](%d) %s[/color]",
                             {UiTheme::hex(count >= bonus.pieces ? UiTheme::TEXT_GOOD : UiTheme::TEXT_MUTED),
                              bonus.pieces, join(parts, ", ")}));
    }
    return lines;
}

std::vector<std::string> skill_lines(const SkillDef& skill) {
    std::vector<std::string> lines;
    lines.push_back(strf(I18n::t("%d de maná · %s s de espera"), {skill.mana_cost, num(skill.cooldown)}));
    return lines;
}

TexturePtr skill_icon(const SkillDef* skill) {
    auto& c = icon_cache();
    // The empty key is cached under an id of its own, so a null skill is drawn once like the
    // others.
    const std::string key = skill ? "skill:" + skill->id : "skill:-";
    if (auto it = c.find(key); it != c.end()) return it->second;
    static const std::map<std::string, Color> tree_tints = {
        {"blade", Color(0.86f, 0.36f, 0.26f, 1)}, {"bow", Color(0.36f, 0.66f, 0.3f, 1)},
        {"staff", Color(0.42f, 0.46f, 0.92f, 1)}, {"axe", Color(0.78f, 0.5f, 0.2f, 1)}};
    Color base(0.5f, 0.44f, 0.36f, 1);
    if (skill)
        if (auto it = tree_tints.find(skill->tree); it != tree_tints.end()) base = it->second;
    // A rounded key cap; support skills get a ring, the others a diamond.
    const bool support = skill && skill->is_support();
    const bool empty = skill == nullptr;
    TexturePtr t = Texture::generate(40, 40, [base, support, empty](float u, float v) {
        const float dx = std::abs(u - 0.5f), dy = std::abs(v - 0.5f);
        const float r = 0.12f;
        const float qx = std::max(dx - (0.46f - r), 0.0f), qy = std::max(dy - (0.46f - r), 0.0f);
        // Signed distance to a rounded square: negative inside, 0 on the outline, positive
        // outside. Along an axis the outline lies 0.46 from the centre, and deep inside the value
        // levels off at -0.12.
        const float box = std::sqrt(qx * qx + qy * qy) - r;
        Color c = empty ? Color(0.3f, 0.24f, 0.18f, 0.55f)
                        : color_lerp(color_lightened(base, 0.25f), color_darkened(base, 0.35f), v);
        if (!empty) {
            const float d = std::hypot(u - 0.5f, v - 0.5f);
            // Negative means inside the glyph: for support skills a ring between radii 0.17 and
            // 0.27, for others a diamond reaching 0.24 from the centre.
            const float glyph = support ? std::abs(d - 0.22f) - 0.05f : (dx + dy) - 0.24f;
            if (glyph < 0.0f) c = color_lerp(c, Color(1.0f, 0.97f, 0.88f, 1), 0.85f);
        }
        // The dark border covers the outer 0.04 and is painted after the glyph, so it applies to
        // the empty key too. Alpha follows last and cuts off everything outside the outline.
        if (box > -0.04f) c = Color(0.22f, 0.15f, 0.09f, 1);
        c.a = std::clamp(-box * 60.0f, 0.0f, 1.0f) * (empty ? 0.6f : 1.0f);
        return c;
    });
    c.emplace(key, t);
    return t;
}

int64_t learn_all_techniques(CharacterState& character) {
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->progression) return 0;
    int64_t learned = 0;
    for (const auto& [id, skill] : data->skills) {
        if (!skill->is_technique() || character.knows_skill(*data->progression, id)) continue;
        // The list is searched separately from knows_skill, so an id already stored there is not
        // added twice even if the character does not count as knowing it.
        if (std::find(character.learned_skills.begin(), character.learned_skills.end(), id) ==
            character.learned_skills.end())
            character.learned_skills.push_back(id);
        ++learned;
        // The bar is read afresh for each skill, so a key filled in an earlier round is no longer
        // offered. When no key is free the skill is still learned and counted, just not placed.
        const int key = Techniques::free_key(character.bar_of(skill->tree, data->skills));
        if (key > 0) character.assign_skill(key, skill.get(), skill->tree, data->skills);
    }
    return learned;
}

int64_t swear_all_paths(CharacterState& character) {
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->talents) return 0;
    int64_t given = 0;
    for (const auto& [tree_id, tree] : data->talents->trees) {
        // Trees without a root have no oath to give, and those already sworn are passed over
        // before the path is set. A character without a path therefore gets the first tree newly
        // sworn in map order, not one it had before.
        if (!tree->root || character.talent_rank(tree->root.get()) > 0) continue;
        character.talents[tree_id][tree->root->id] = 1;
        if (character.path.empty()) character.path = tree_id;
        ++given;
    }
    return given;
}

TooltipPanel::TooltipPanel() : PanelContainer("Tooltip") {
    // Top level frees the panel from its parent's layout, so follow can place it in screen units.
    // Ignoring the mouse keeps it from taking the hover away from the control it describes.
    set_top_level(true);
    set_mouse_filter(MouseFilter::IGNORE);
    auto box = UiTheme::panel(Color(0.99f, 0.97f, 0.9f, 0.98f), UiTheme::WOOD_DARK, 8.0f, 2.0f);
    box->set_content_margin_all(10.0f);
    add_theme_stylebox_override("panel", box);
    text_ = make_child<RichTextLabel>("Text");
    text_->set_autowrap(false);
    text_->set_font_size(13);
    text_->add_theme_color_override("default_color", UiTheme::INK);
    text_->set_mouse_filter(MouseFilter::IGNORE);
    hide();
}

void TooltipPanel::show_lines(const std::vector<std::string>& lines) {
    text_->set_text(join(lines, "\n"));
    // Asking for zero size lets the panel shrink to its new minimum; otherwise a short text could
    // keep the size of a longer one shown before.
    set_size(glm::vec2(0.0f));
    show();
}

// The class has no way to unpin: from here on follow returns at once and process leaves the
// position alone.
void TooltipPanel::pin(glm::vec2 at) {
    pinned_ = true;
    set_position(at);
}

// Expects the mouse in scaled GUI units, as process passes it. Near the right edge the panel flips
// to the left of the cursor; near the bottom it slides up. On a 1280 by 720 screen a 200 by 100
// panel with the mouse at (1200, 700) goes to (988, 620). Without a Gui it is placed with no edge
// check.
void TooltipPanel::follow(glm::vec2 mouse) {
    if (pinned_) return;
    glm::vec2 at = mouse + glm::vec2(18.0f, 14.0f);
    if (Gui* g = gui()) {
        const glm::vec2 screen = g->screen_size() / g->scale();
        // The minimum size is used because the current size may still be the zero set by
        // show_lines.
        const glm::vec2 s = combined_minimum_size();
        if (at.x + s.x > screen.x) at.x = mouse.x - s.x - 12.0f;
        if (at.y + s.y > screen.y) at.y = std::max(0.0f, screen.y - s.y);
    }
    set_position(at);
}

void TooltipPanel::process(double) {
    if (is_visible() && !pinned_)
        if (Gui* g = gui()) follow(g->mouse_position() / g->scale());
}

}  // namespace virla::stand_in
