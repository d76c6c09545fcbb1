/*
 * Draws a large map over the screen with zone names, interactable marks, other players and an
 * arrow for the local player. ready builds the controls once and leaves them hidden; toggle and
 * close change only the visibility. While the map is open, process periodically calls redraw,
 * which collects marks in picture pixels, and the overlay's draw callback paints that list. Zones
 * and the arrow are instead placed on each draw, all through to_map, so everything shares one
 * scale.
 */
#include "game/hud/world_map.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/util/log.h"
#include "engine/input/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/containers.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "engine/ui/window.h"
#include "game/style/hud_kit.h"
#include "game/player/player.h"
#include "game/services/i18n.h"
#include "game/net/remote_player.h"
#include "game/services/online.h"
#include "game/ui/guide_pages.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"

namespace virla {

// Positions are world x and z, not map pixels; the overlay converts them. Names are marked here
// and translated when drawn.
const std::vector<WorldMap::Zone> WorldMap::ZONES = {
    {I18n::mark("Aldea de Lunaria"), {0.0f, -26.0f}}, {I18n::mark("Pradera"), {33.0f, 33.0f}},
    {I18n::mark("Bosque"), {52.0f, -52.0f}},          {I18n::mark("Bosque Umbrío"), {-71.0f, 71.0f}},
    {I18n::mark("Bosque muerto"), {-82.0f, -82.0f}},
};

namespace {

const Color ZONE_TEXT{1.0f, 0.97f, 0.88f, 1.0f};
const Color TEXT_EDGE{0.1f, 0.07f, 0.04f, 0.9f};
const Color MARK_GOLD{1.0f, 0.86f, 0.4f, 1.0f};

void text_at(Canvas& canvas, const Font& font, glm::vec2 at, const std::string& text, int size, Color color) {
    const float w = font.text_width(text, size);
    // The point given is the centre of the text. Drawing starts at a baseline, so it shifts left
    // by half the width and down by 0.35 of the size, about 5 pixels at size 15.
    const glm::vec2 base(at.x - w * 0.5f, at.y + 0.35f * static_cast<float>(size));
    canvas.draw_string_outline(font, base, text, size, 4, TEXT_EDGE);
    canvas.draw_string(font, base, text, size, color);
}

}  // namespace

WorldMap::WorldMap(TexturePtr ground, float ground_extent)
    : CanvasLayer("WorldMap", 6), ground_(std::move(ground)), ground_extent_(ground_extent) {}

WorldMap::~WorldMap() = default;

// Drops the height and maps -extent..extent to 0..side, with negative z at the top. With extent
// 100 and side 400, x = 50 gives (0.25 + 0.5) * 400 = 300. Nothing is clamped: a place beyond the
// extent lands outside the picture, where its clipping cuts it off.
glm::vec2 WorldMap::to_map(const glm::vec3& at, float side, float extent) {
    return (glm::vec2(at.x, at.z) / (2.0f * extent) + glm::vec2(0.5f)) * side;
}

void WorldMap::ready() {
    set_process_input(true);
    auto* shade = hud::add_full(this, "Shade");
    // The map lives under the minimap's control: top level, it lays out against the screen on its own layer.
    shade->set_top_level(true);
    shade->set_mouse_filter(MouseFilter::STOP);
    shade->draw_callback = [](Control& c, Canvas& canvas) {
        canvas.draw_rect(Rect2(glm::vec2(0.0f), c.size()), Color(0.03f, 0.04f, 0.06f, 0.55f));
    };
    shade->set_theme(UiTheme::theme());
    auto* panel = shade->make_child<PanelContainer>("Panel");
    panel->set_anchors_preset(LayoutPreset::CENTER);
    panel->set_grow_direction(GrowDirection::BOTH, GrowDirection::BOTH);
    auto* box = panel->make_child<VBoxContainer>("Box");
    auto bar = UiTheme::title_bar(I18n::t("Mapa"), "[" + GuidePages::key_name("world_map", "M") + "]", [this] { close(); });
    // The raw pointer is taken before the move, because the box owns the bar afterwards.
    title_ = bar.get();
    box->add_child(std::move(bar));
    picture_ = box->make_child<Control>("Picture");
    picture_->set_custom_minimum_size(glm::vec2(SIDE));
    picture_->set_clip_contents(true);
    picture_->set_mouse_filter(MouseFilter::IGNORE);
    // The region's painting covers ±ground_extent; the picture shows ±EXTENT of it.
    auto* ground = picture_->make_child<TextureRect>("Ground", ground_);
    ground->set_expand(true);
    ground->set_stretch(TextureRect::Stretch::SCALE);
    // Scales the painting so that its ±EXTENT part fills the picture exactly. If it covered 1.5
    // times EXTENT it would be 1.5 * SIDE wide and start at -0.25 * SIDE, with the surplus clipped
    // evenly on all sides.
    const float whole = SIDE * ground_extent_ / EXTENT;
    ground->set_position(glm::vec2((SIDE - whole) * 0.5f));
    ground->set_size(glm::vec2(whole));
    ground->set_mouse_filter(MouseFilter::IGNORE);
    overlay_ = hud::add_full(picture_, "Marks");
    overlay_->draw_callback = [this](Control& c, Canvas& canvas) {
        const FontPtr font = Fonts::get(Fonts::BOLD);
        const float side = c.size().x;
        for (const Zone& z : ZONES)
            text_at(canvas, *font, to_map(glm::vec3(z.at.x, 0.0f, z.at.y), side), I18n::t(z.name), 15, ZONE_TEXT);
        // The text of a mark also selects its look: empty is an ally's dot, a leading @ is an
        // ally's name, and anything else is a symbol on a gold disc. The empty case must come
        // first, since the next test reads the first character.
        for (const auto& [text, at] : marks_) {
            if (text.empty()) {
                canvas.draw_circle(at, 6.5f, Color(1.0f));
                canvas.draw_circle(at, 5.0f, ALLY_COLOR);
                continue;
            }
            if (text[0] == '@') {
                text_at(canvas, *font, at + glm::vec2(0.0f, -10.0f), text.substr(1), 13, ALLY_COLOR);
                continue;
            }
            canvas.draw_circle(at, 8.0f, INK_DARK);
            canvas.draw_circle(at, 6.5f, MARK_GOLD);
            const float w = font->text_width(text, 13);
            canvas.draw_string(*font, at + glm::vec2(-w * 0.5f, 5.0f), text, 13, INK_DARK);
        }
        if (Player* p = player.get()) {
            glm::vec3 fw = p->forward();
            glm::vec2 f(fw.x, fw.z);
            // Looking straight up or down leaves no horizontal direction to normalise, so the
            // arrow then points to the top of the map.
            f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec2(0.0f, -1.0f);
            // A quarter turn from the facing direction: for f = (0, -1), up on the map, this is
            // (1, 0), to the right.
            const glm::vec2 s(-f.y, f.x);
            const glm::vec2 o = to_map(p->global_position(), side);
            auto shape = [&](float tip, float back, float wing, float notch) {
                return std::vector<glm::vec2>{o + f * tip, o - f * back + s * wing, o - f * notch, o - f * back - s * wing};
            };
            // The larger dark arrow goes first and its rim stays visible as an outline around the
            // light one.
            canvas.draw_polygon(shape(13.5f, 8.6f, 8.6f, 3.6f), INK_DARK);
            canvas.draw_polygon(shape(11.0f, 7.0f, 7.0f, 3.0f), Color(1.0f, 0.98f, 0.9f, 1.0f));
        }
    };
    legend_ = box->make_child<Label>("Legend", "");
    legend_->set_font_color(UiTheme::INK_SOFT);
    legend_->set_horizontal_alignment(HAlign::CENTER);
    name_keys_();
    hud::on_keys_changed(this, [this] { name_keys_(); });
    hide();
}

// Runs when the map is built, when key bindings change and at each opening, so the title and
// legend name the keys bound at that moment.
void WorldMap::name_keys_() {
    if (title_ && title_->hint_label()) title_->hint_label()->set_text("[" + GuidePages::key_name("world_map", "M") + "]");
    if (legend_)
        legend_->set_text(KeyNames::in_text(I18n::t("Flecha: vos · celeste: tu compañero · M o Esc: cerrar"),
                                            {{"M", "world_map"}, {"Esc", "ui_cancel"}}));
}

void WorldMap::toggle() {
    set_visible(!is_visible());
    if (is_visible()) {
        name_keys_();
        // Collects the marks at once, so the map does not open with those left from its last use.
        redraw();
        log::info("[ui] mapa grande");
    }
}

void WorldMap::close() { hide(); }

void WorldMap::redraw() {
    marks_.clear();
    // Before the first layout the picture may still have no size, so SIDE is the minimum used to
    // place marks.
    const float side = picture_ ? std::max(picture_->size().x, SIDE) : SIDE;
    if (tree()) {
        for (Node* n : tree()->nodes_in_group(InteractArea::GROUP)) {
            auto* a = dynamic_cast<Node3D*>(n);
            if (!a) continue;
            std::string mark;
            // The goose_spot tag wins over a quest giver's own mark. An empty mark means there is
            // nothing to show, and it must be dropped here because the overlay would draw it as an
            // ally.
            if (n->has_meta("goose_spot")) mark = "?";
            else if (auto* g = dynamic_cast<QuestGiver*>(n)) mark = g->mark();
            if (!mark.empty()) marks_.push_back({mark, to_map(a->global_position(), side)});
        }
        for (Node* n : tree()->nodes_in_group(RemotePlayer::GROUP)) {
            auto* r = dynamic_cast<Node3D*>(n);
            if (!r) continue;
            const glm::vec2 at = to_map(r->global_position(), side);
            auto* remote = dynamic_cast<RemotePlayer*>(n);
            const std::string who = remote && !remote->display_name.empty() ? remote->display_name : r->name();
            // The dot and the name are separate marks at the same point, added in this order so
            // that the name is painted over the dot. A player without a display name is labelled
            // with the node's name.
            marks_.push_back({"", at});
            marks_.push_back({"@" + who, at});
        }
    }
}

// A hidden map skips the search through the groups, and its countdown stands still until it is
// opened again.
void WorldMap::process(double delta) {
    if (!is_visible()) return;
    wait_ -= delta;
    if (wait_ <= 0.0) {
        wait_ = REFRESH;
        redraw();
    }
}

// Takes the cancel action only while the map is open and marks it consumed, so one key press need
// not also act elsewhere. When hidden it leaves the event untouched.
void WorldMap::input(InputEvent& event) {
    if (!is_visible() || !event.is_action_pressed("ui_cancel")) return;
    close();
    event.consumed = true;
}

}  // namespace virla
