/*
 * Turns fight events and mob positions into screen text through two separate flows. The static
 * operations, also bound to CombatText::sink, pass through the active canvas to add_, which queues
 * a text with an age; process ages and drops the texts, and draw_numbers_ works out their lift,
 * size and opacity from that age. Plates are gathered and sorted about ten times a second by
 * collect_plates, laid out again on each update by place_plates, and painted from that layout by
 * draw_plates_. Collecting has to come before placing, because the layout relies on the
 * nearest-first order.
 */
#include "game/hud/world_text.h"

#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "game/camera/game_camera.h"
#include "game/mobs/combat_text.h"
#include "game/mobs/mob.h"
#include "game/mobs/nameplate.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/settings.h"
#include "game/style/hud_style.h"
#include "game/style/ui_theme.h"
#include "game/services/ground_math.h"

namespace virla {

// Fields are life in seconds, scale, rise in pixels and linear rise. The kind strings passed to
// add_ must be keys here, since process and draw_numbers_ look them up with at(), which throws on
// an unknown key. A "gain" climbs evenly, so halfway through its 1.5 s it stands 32 of its 64
// pixels up.
const std::map<std::string, WorldText::Kind> WorldText::KINDS = {
    {"hit", {0.85, 0.78f, 40.0f, false}},
    {"crit", {1.2, 1.1f, 56.0f, false}},
    {"hurt", {0.9, 0.62f, 40.0f, false}},
    {"gain", {1.5, 0.5f, 64.0f, true}},
};

namespace {

// Smoothstep from 0 at a to 1 at b, flat at both ends; a and b must differ because their
// difference is the divisor. With a = 18, b = 26 and x = 22, t is 0.5 and so is the result.
float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}


// The pop of a fresh text: up to 1.45 in 0.09 s, back to 1 over the next 0.13 s.
float pop_at(double age) {
    // Growth starts at 0.3 rather than 0, so the text has a size from its first frame: at 0.045 s
    // the factor is 0.3 + 1.15 * 0.5 = 0.875.
    if (age < 0.09) return 0.3f + (1.45f - 0.3f) * static_cast<float>(age / 0.09);
    if (age < 0.22) return 1.45f + (1.0f - 1.45f) * static_cast<float>((age - 0.09) / 0.13);
    return 1.0f;
}

const Color CRIT_OUTLINE{0.42f, 0.06f, 0.02f, 1.0f};
const Color CRIT_WORD{1.0f, 0.55f, 0.3f, 1.0f};
const Color BADGE_COLOR{0.12f, 0.08f, 0.05f, 0.82f};
const Color SELECTED_NAME{1.0f, 0.88f, 0.55f, 1.0f};

}  // namespace

WorldText::WorldText(std::string name) : Control(std::move(name)) {
    // The control fills the screen, so it has to ignore the mouse or it would take clicks meant
    // for what lies beneath. The full rectangle also matters to the projection, which uses size()
    // as the view size.
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchors_preset(LayoutPreset::FULL_RECT);
}

WorldText::~WorldText() {
    // Clears the shared pointer only if it still names this canvas; another one may have become
    // active since.
    if (active_ == this) active_ = nullptr;
}

// The canvas that entered last receives the texts. The sink holds plain static functions rather
// than this object, so it can outlive the canvas: each function looks up active_ when called and
// returns if it is null.
void WorldText::enter_tree() {
    Control::enter_tree();
    active_ = this;
    // The fight's texts come here (each operation checks for an active canvas).
    CombatText::sink = {&WorldText::damage, &WorldText::block, &WorldText::gain, &WorldText::tick};
}

void WorldText::exit_tree() {
    if (active_ == this) active_ = nullptr;
    numbers_.clear();
    plates_.clear();
    placed_.clear();
    Control::exit_tree();
}

// The order of rolls matters to a replaced roll: a hit or block draws its drift first, then add_
// draws the x and z jitter. A tick draws the drift alone, and a gain draws nothing.
double WorldText::roll_() {
    if (roll) return roll();
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

// A hit on the player keeps the "hurt" kind even when critical, so it takes the critical colour
// but neither the larger scale nor the extra word, which depend on the "crit" kind. The drift is
// spread over -1 to 1. A missing Settings instance counts as numbers switched on.
void WorldText::damage(Node3D* target, int64_t amount, bool crit, bool on_player) {
    WorldText* w = active_;
    if (!w || !target) return;
    if (Settings::instance && !Settings::instance->get_bool("damage_numbers", true)) return;
    const std::string kind = on_player ? "hurt" : (crit ? "crit" : "hit");
    const std::string text = on_player ? "-" + std::to_string(amount) : std::to_string(amount);
    const Color color = crit ? CRIT_COLOR : (on_player ? HURT_COLOR : HIT_COLOR);
    const float drift = static_cast<float>(w->roll_() * 2.0 - 1.0);
    w->add_(target, text, kind, color, 0.0, drift);
}

void WorldText::block(Node3D* target, int64_t amount) {
    WorldText* w = active_;
    if (!w || !target) return;
    const float drift = static_cast<float>(w->roll_() * 2.0 - 1.0);
    // The number is put in by text replacement instead of using the translation as a format
    // string, so a translation without %d is simply shown as it is.
    std::string text = I18n::t("Bloqueo -%d");
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(amount));
    w->add_(target, text, "hurt", BLOCK_COLOR, 0.0, drift);
}

void WorldText::gain(Node3D* target, const std::string& text, Color color, double delay) {
    WorldText* w = active_;
    if (!w || !target) return;
    w->add_(target, text, "gain", color, delay, 0.0f);
}

// Uses the "gain" kind, so ticks rise evenly, get no position jitter and share the spacing queue
// with gains on the same target. The narrower drift, -0.6 to 0.6, keeps them closer to a column.
void WorldText::tick(Node3D* target, int64_t amount, Color color) {
    WorldText* w = active_;
    if (!w || !target) return;
    const float drift = static_cast<float>(w->roll_() * 1.2 - 0.6);
    w->add_(target, std::to_string(amount), "gain", color, 0.0, drift);
}

// Fixes the world point once, at the moment of the event, so the text stays there if the target
// moves or is freed. The target must be in the tree for its global position to be read.
void WorldText::add_(Node3D* target, const std::string& text, const std::string& kind, Color color, double delay,
                     float drift) {
    if (!target->is_inside_tree()) return;
    float height = 1.9f;
    // A mob's text starts 0.3 below its name plate, so it follows the mob's height; other targets
    // use 1.9.
    if (auto* mob = dynamic_cast<Mob*>(target); mob && mob->nameplate) height = mob->nameplate->position().y - 0.3f;
    glm::vec3 at = target->global_position() + glm::vec3(0.0f, height, 0.0f);
    if (kind != "gain") {
        at.x += static_cast<float>(roll_() * 0.7 - 0.35);
        at.z += static_cast<float>(roll_() * 0.7 - 0.35);
    } else {
        // Spaces gains on one target at least GAIN_GAP apart by delaying the new one. If the last
        // gain has age 0.1, the delay becomes 0.35; a further gain at that same moment sees age
        // -0.35 and waits 0.8. The pointer is only compared, so a freed target does no harm here.
        for (const Number& n : numbers_)
            if (n.kind == "gain" && n.target == target) delay = std::max(delay, GAIN_GAP - n.age);
    }
    Number n;
    n.at = at;
    n.text = text;
    n.kind = kind;
    n.color = color;
    // A negative age is the waiting time: process counts it up with the rest, and drawing skips
    // the text until it reaches 0.
    n.age = -delay;
    n.drift = drift;
    n.target = target;
    // Measured once at the unscaled font size; the pop and the kind's scale are applied later by
    // the transform, so the width stays valid for the text's whole life.
    n.width = Fonts::get(Fonts::BOLD)->text_width(text, NUMBER_FONT);
    numbers_.push_back(std::move(n));
    while (static_cast<int>(numbers_.size()) > MAX_NUMBERS) numbers_.pop_front();
}

// Prefers the player's own camera and otherwise searches the tree by node name. It can return
// null, for instance outside a tree, so callers have to check.
Camera3D* WorldText::camera() const {
    if (Player* p = player.get())
        if (GameCamera* c = p->camera.get()) return c;
    if (!tree()) return nullptr;
    if (auto* c = dynamic_cast<Camera3D*>(tree()->root()->find_child("GameCamera", true))) return c;
    return nullptr;
}

// Delayed texts have a negative age and so survive the removal. The plate timer starts at 0, which
// makes the first update collect at once; placement still runs on each update so that plates
// follow the camera and the mobs between collections.
void WorldText::process(double delta) {
    for (Number& n : numbers_) n.age += delta;
    numbers_.erase(std::remove_if(numbers_.begin(), numbers_.end(),
                                  [](const Number& n) { return n.age >= KINDS.at(n.kind).life; }),
                   numbers_.end());
    refresh_left_ -= delta;
    if (refresh_left_ <= 0.0) {
        refresh_left_ = PLATE_REFRESH;
        if (camera() && player.get()) collect_plates();
    }
    place_plates();
}

// Text measuring is cached by string because the same names come back at each collection. The
// cached widths hold only for PLATE_FONT.
float WorldText::name_width_(const std::string& name) {
    auto it = name_widths_.find(name);
    if (it != name_widths_.end()) return it->second;
    return name_widths_[name] = Fonts::get(Fonts::BOLD)->text_width(name, PLATE_FONT);
}

float WorldText::level_width_(const std::string& level) {
    auto it = level_widths_.find(level);
    if (it != level_widths_.end()) return it->second;
    return level_widths_[level] = Fonts::get(Fonts::BOLD)->text_width(level, PLATE_FONT - 2);
}

// The colour depends on both the mob's level and the player's, but the cache is keyed by the mob's
// level alone. It is therefore emptied when the player's level changes; the initial -1 differs
// from the default level 1. Without progression data or a known band the normal text colour is
// used.
Color WorldText::level_color_(int64_t level) {
    int64_t mine = 1;
    if (GameState::instance && GameState::instance->character) mine = GameState::instance->character->level;
    if (mine != colors_for_level_) {
        level_colors_.clear();
        colors_for_level_ = mine;
    }
    auto it = level_colors_.find(level);
    if (it != level_colors_.end()) return it->second;
    Color c = UiTheme::HUD_TEXT;
    if (DataRegistry::instance && DataRegistry::instance->progression) {
        const std::string band = Formulas::difficulty(*DataRegistry::instance->progression, level, mine);
        auto b = HudStyle::DIFFICULTY_COLORS.find(band);
        if (b != HudStyle::DIFFICULTY_COLORS.end()) c = b->second;
    }
    return level_colors_[level] = c;
}

void WorldText::collect_plates() {
    plates_.clear();
    Player* me = player.get();
    Camera3D* cam = camera();
    if (!me || !cam || !tree()) return;
    const glm::vec3 here = me->global_position();
    const glm::vec3 eye = cam->global_position();
    for (Node* n : tree()->nodes_in_group(Nameplate::GROUP)) {
        auto* plate = dynamic_cast<Nameplate*>(n);
        if (!plate || !plate->is_visible_in_tree()) continue;
        const glm::vec3 at = plate->global_position();
        // Range and fading are measured from the player, while depth is measured from the camera,
        // as it decides which plate is in front on screen. The selected plate is exempt from the
        // range limit.
        const float d = ground::distance(at, here);
        if (d > PLATE_RANGE && !plate->selected) continue;
        Plate p;
        p.plate = plate;
        p.width = BADGE.x + 4.0f + name_width_(plate->display_name);
        p.depth = glm::length(at - eye);
        // Full opacity up to 18 m, then down to 0.4 at 26 m; at 22 m it is 1 - 0.6 * 0.5 = 0.7.
        // The selected plate stays fully opaque.
        p.opacity = plate->selected ? 1.0f : 1.0f - 0.6f * smooth(PLATE_FADE, PLATE_RANGE, d);
        p.color = level_color_(plate->level);
        plates_.push_back(std::move(p));
    }
    // A stable sort keeps plates of equal depth in group order, so ties don't trade places through
    // the sort itself.
    std::stable_sort(plates_.begin(), plates_.end(), [](const Plate& a, const Plate& b) { return a.depth < b.depth; });
}

// Places the nearest plates first, so they keep their spot and farther ones give way upwards. It
// works on copies, leaving the collected list intact for the next update, and checks visibility
// and the weak references again because a mob may have gone since the collection.
void WorldText::place_plates() {
    placed_.clear();
    Camera3D* cam = camera();
    if (!cam || !player.get()) return;
    std::vector<Rect2> blocked;
    for (const auto& c : covers)
        if (Control* ctl = c.get(); ctl && ctl->is_visible_in_tree()) blocked.push_back(ctl->global_rect());
    const glm::vec2 view = size();
    const glm::vec2 me = global_position();
    std::vector<Rect2> taken;
    for (Plate p : plates_) {
        Nameplate* plate = p.plate.get();
        if (!plate || !plate->is_visible_in_tree()) continue;
        const glm::vec3 at = plate->global_position();
        if (cam->is_position_behind(at)) continue;
        auto* mob = dynamic_cast<Mob*>(plate->parent());
        p.hovered = mob && mob->highlighted();
        p.bar = plate->health < 1.0f || plate->selected || p.hovered;
        const glm::vec2 sp = cam->unproject_position(at, view);
        // The box is centred on the projected point with its top 16 pixels above it. It is 18
        // pixels high, or 28 with the health bar, so the bar's room is reserved too.
        Rect2 r(sp - glm::vec2(p.width * 0.5f, BADGE.y), glm::vec2(p.width, BADGE.y + (p.bar ? 12.0f : 2.0f)));
        // Moving above one box can push the plate into another that was already tested, hence the
        // repeated passes; the limit bounds the work in a crowd. With a taken box at y = 200 and a
        // height of 18, the plate moves to 200 - 1 - 18 = 181.
        for (int pass = 0; pass < PLACE_PASSES; ++pass) {
            bool hit = false;
            for (const Rect2& t : taken) {
                if (!r.intersects(t)) continue;
                hit = true;
                r.position.y = t.position.y - 1.0f - r.size.y;
            }
            if (!hit) break;
        }
        // Boxes are local to this control but covers are in global coordinates, so the offset is
        // added before comparing. A covered plate is dropped before it enters taken and so pushes
        // no other plate.
        const Rect2 on_screen(r.position + me, r.size);
        bool covered = false;
        for (const Rect2& b : blocked) covered = covered || on_screen.intersects(b);
        if (covered) continue;
        p.origin = r.position;
        taken.push_back(r);
        placed_.push_back(std::move(p));
    }
}

void WorldText::draw(Canvas& canvas) {
    // draw_numbers_ uses the camera without testing it, so this check has to stay ahead of it.
    // Numbers are drawn after the plates and lie over them.
    if (!camera() || !player.get()) return;
    draw_plates_(canvas);
    draw_numbers_(canvas);
}

void WorldText::draw_plates_(Canvas& canvas) {
    const FontPtr font = Fonts::get(Fonts::BOLD);
    const Color health = UiTheme::lightened(UiTheme::HP, 0.1f);
    auto fade = [](Color c, float a) { return Color(c.r, c.g, c.b, c.a * a); };
    for (const Plate& p : placed_) {
        Nameplate* plate = p.plate.get();
        if (!plate) continue;
        const glm::vec2 o = p.origin;
        const Rect2 badge(o + glm::vec2(0.0f, 1.0f), BADGE);
        canvas.draw_rect(badge, fade(BADGE_COLOR, p.opacity));
        if (plate->marks > 0) {
            const Color mark = fade(UiTheme::lightened(plate->mark_color, 0.2f), p.opacity);
            canvas.draw_rect(badge.grown(1.0f), mark, false, 2.0f);
            const float cx = badge.center().x;
            const float cy = badge.position.y - 4.0f - 4.0f;
            for (int i = 0; i < plate->marks; ++i) {
                // Centres the row of diamonds on the badge with a 9 pixel step: three marks sit at
                // -9, 0 and 9, two at -4.5 and 4.5.
                const float x = cx + (static_cast<float>(i) - 0.5f * static_cast<float>(plate->marks - 1)) * 9.0f;
                canvas.draw_polygon({{x, cy - 4.0f}, {x + 4.0f, cy}, {x, cy + 4.0f}, {x - 4.0f, cy}}, mark);
            }
        }
        if (p.bar) {
            const Rect2 bar(glm::vec2(o.x + (p.width - BAR.x) * 0.5f, badge.end().y + 4.0f), BAR);
            canvas.draw_rect(bar.grown(1.0f), fade(Color(0.08f, 0.05f, 0.04f, 0.9f), p.opacity));
            // The clamp keeps the fill inside the bar when health lies outside 0 to 1.
            const float w = BAR.x * std::clamp(plate->health, 0.0f, 1.0f);
            canvas.draw_rect(Rect2(bar.position, glm::vec2(w, BAR.y)), fade(health, p.opacity));
            canvas.draw_rect(Rect2(bar.position, glm::vec2(w, 2.0f)),
                             fade(UiTheme::lightened(health, 0.45f), p.opacity));
            if (plate->selected) canvas.draw_rect(bar.grown(2.0f), fade(UiTheme::GOLD, p.opacity), false, 1.0f);
        }
    }
    // Texts: every outline first, then every fill.
    auto name_color = [](const Plate& p, const Nameplate& plate) {
        if (plate.selected) return SELECTED_NAME;
        if (p.hovered) return Color(1.0f);
        if (plate.marks > 0) return UiTheme::lightened(plate.mark_color, 0.45f);
        return UiTheme::HUD_TEXT;
    };
    const float base = BADGE.y * 0.5f + font->ascent(PLATE_FONT) * 0.5f - 1.0f;
    // Outlines go in a pass of their own so that one plate's outline can't cover a neighbour's
    // letters.
    for (const Plate& p : placed_)
        if (Nameplate* plate = p.plate.get())
            canvas.draw_string_outline(*font, p.origin + glm::vec2(BADGE.x + 4.0f, base), plate->display_name,
                                       PLATE_FONT, 4, fade(UiTheme::HUD_OUTLINE, p.opacity));
    for (const Plate& p : placed_) {
        Nameplate* plate = p.plate.get();
        if (!plate) continue;
        const std::string lvl = std::to_string(plate->level);
        const float lw = level_width_(lvl);
        canvas.draw_string(*font,
                           p.origin + glm::vec2((BADGE.x - lw) * 0.5f, 1.0f + BADGE.y * 0.5f +
                                                                           font->ascent(PLATE_FONT - 2) * 0.5f - 1.0f),
                           lvl, PLATE_FONT - 2, fade(p.color, p.opacity));
        canvas.draw_string(*font, p.origin + glm::vec2(BADGE.x + 4.0f, base), plate->display_name, PLATE_FONT,
                           fade(name_color(p, *plate), p.opacity));
    }
}

void WorldText::draw_numbers_(Canvas& canvas) {
    Camera3D* cam = camera();
    const FontPtr font = Fonts::get(Fonts::BOLD);
    const glm::vec2 view = size();
    // Holds a pointer into numbers_, valid because the queue isn't changed while drawing.
    struct Shown {
        const Number* n;
        glm::vec2 at;
        float scale;
        float alpha;
    };
    std::vector<Shown> shown;
    for (const Number& n : numbers_) {
        if (n.age < 0.0 || cam->is_position_behind(n.at)) continue;
        const Kind& k = KINDS.at(n.kind);
        const float t = static_cast<float>(n.age / k.life);
        // Non-linear kinds start fast and slow down: at t = 0.5 the lift is 1 - 0.25 = 0.75, so a
        // "crit" is already 42 of its 56 pixels up.
        const float lift = k.linear ? t : 1.0f - (1.0f - t) * (1.0f - t);
        glm::vec2 p = cam->unproject_position(n.at, view);
        p.x += n.drift * 22.0f * t;
        p.y -= k.rise * lift;
        // The shake comes from the age rather than from rolls, so drawing uses up no random
        // numbers. It moves up to 3 pixels on each axis.
        if (n.kind == "crit" && n.age < 0.16)
            p += glm::vec2(std::sin(n.age * 140.0), std::cos(n.age * 110.0)) * 3.0f;
        // Opacity holds until 62% of the life, then eases to 0; at t = 0.81 it is 0.5.
        shown.push_back({&n, p, k.scale * pop_at(n.age), 1.0f - smooth(0.62f, 1.0f, t)});
    }
    const float asc = font->ascent(NUMBER_FONT);
    auto frame_of = [](const Shown& s) { return Xform2{s.at, glm::vec2(s.scale)}; };
    // Numbers: outlines, then fills; each in its own scaled frame.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Shown& s : shown) {
            canvas.push_transform(frame_of(s));
            // The frame's origin is the text's projected point, so centring the text on it makes
            // the pop grow evenly to both sides.
            const glm::vec2 base(-s.n->width * 0.5f, asc * 0.5f);
            if (pass == 0) {
                const Color o = s.n->kind == "crit" ? CRIT_OUTLINE : UiTheme::HUD_OUTLINE;
                canvas.draw_string_outline(*font, base, s.n->text, NUMBER_FONT, 9, Color(o.r, o.g, o.b, o.a * s.alpha));
            } else {
                canvas.draw_string(*font, base, s.n->text, NUMBER_FONT,
                                   Color(s.n->color.r, s.n->color.g, s.n->color.b, s.n->color.a * s.alpha));
            }
            canvas.pop_transform();
        }
    }
    // The critical-hit words last, over all numbers.
    const std::string word = I18n::t("¡Crítico!");
    const float ww = font->text_width(word, CRIT_FONT);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Shown& s : shown) {
            if (s.n->kind != "crit") continue;
            canvas.push_transform(frame_of(s));
            // The offset of -30 lies inside the scaled frame, so the word moves and grows together
            // with its number.
            const glm::vec2 base(-ww * 0.5f, -30.0f + font->ascent(CRIT_FONT) * 0.5f);
            if (pass == 0)
                canvas.draw_string_outline(*font, base, word, CRIT_FONT, 5, Color(CRIT_WORD.r, CRIT_WORD.g, CRIT_WORD.b, s.alpha));
            else
                canvas.draw_string(*font, base, word, CRIT_FONT, Color(1.0f, 0.97f, 0.85f, s.alpha));
            canvas.pop_transform();
        }
    }
}

}  // namespace virla
