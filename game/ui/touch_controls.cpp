/*
 * Draws a touch joystick and three round buttons and turns finger events on them into named input
 * actions. Touches on the stick become a vector, which move_stick_ splits into four directional
 * strengths plus a run flag, sending only what changed since the last call. Dodge and interact go
 * out through the replaceable send callback, while attack sends no action and instead gives the
 * player a target. ready() builds the controls, process() repeats targeting while attack is held
 * and covers the screen in portrait, and exit_tree() releases the movement actions.
 */
#include "game/ui/touch_controls.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/platform/launch_args.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/services/touch_input.h"
#include "game/services/i18n.h"
#include "game/style/ui_theme.h"

namespace virla {

// Unit directions with y pointing down, as on screen, so pushing the stick up gives negative y and
// means forward.
const std::vector<std::pair<std::string, glm::vec2>> TouchControls::MOVE_ACTIONS = {
    {"move_left", {-1.0f, 0.0f}},
    {"move_right", {1.0f, 0.0f}},
    {"move_forward", {0.0f, -1.0f}},
    {"move_back", {0.0f, 1.0f}},
};

// Needs an entry for each action in BUTTONS: ready() looks labels up with at(), which throws on a
// missing key.
const std::map<std::string, std::string> TouchControls::LABELS = {
    {"attack", I18n::mark("Atacar")},
    {"dodge", I18n::mark("Esquivar")},
    {"interact", I18n::mark("Juntar")},
};

namespace {

const Color BASE{0.12f, 0.08f, 0.05f, 0.38f};
const Color RIM{0.96f, 0.87f, 0.62f, 0.55f};
const Color KNOB{0.95f, 0.78f, 0.38f, 0.85f};

struct ButtonPlace {
    const char* action;
    float radius;
    // Distance of the button's centre from the bottom right corner, positive leftwards and
    // upwards; ready() negates both parts to get offsets.
    glm::vec2 from_corner;
    int label_size;
};
const ButtonPlace BUTTONS[] = {
    {"attack", TouchControls::ATTACK_RADIUS, {150.0f, 250.0f}, 18},
    {"dodge", TouchControls::BUTTON_RADIUS, {290.0f, 170.0f}, 15},
    {"interact", TouchControls::BUTTON_RADIUS, {110.0f, 372.0f}, 15},
};

std::string capital(const std::string& s) {
    std::string out = s;
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

}  // namespace

bool TouchControls::wanted() { return TouchInput::wanted(); }

// How far the buttons extend from the right edge, counting only those whose top is higher than
// from_bottom. Above all the buttons the result is 0.
float TouchControls::buttons_reach_left(float from_bottom) {
    float reach = 0.0f;
    for (const ButtonPlace& b : BUTTONS)
        if (b.from_corner.y + b.radius > from_bottom) reach = std::max(reach, b.from_corner.x + b.radius);
    return reach;
}

// Rescales the length so that output starts at 0 at the dead zone's edge instead of jumping. With
// radius 100 and dead zone 0.2, an offset of (60, 0) gives (0.6 - 0.2) / 0.8 = 0.5, and (300, 0)
// is capped at 1. The radius must not be 0 and the dead zone must stay below 1.
glm::vec2 TouchControls::stick_vector(glm::vec2 offset, float radius, float dead_zone) {
    const glm::vec2 raw = offset / radius;
    const float raw_len = glm::length(raw);
    const float len = std::min(raw_len, 1.0f);
    if (len <= dead_zone || raw_len <= 0.0f) return glm::vec2(0.0f);
    return raw / raw_len * ((len - dead_zone) / (1.0f - dead_zone));
}

TouchControls::TouchControls(std::string name) : CanvasLayer(std::move(name), 3) {
    // Default sink, the global Input. Assigning another callable to send redirects the actions.
    send = [](const std::string& action, bool pressed, float strength) {
        if (pressed) Input::instance().press_action(action, strength);
        else Input::instance().release_action(action);
    };
}

TouchControls::~TouchControls() = default;

Control* TouchControls::button(const std::string& action) const {
    auto it = buttons_.find(action);
    return it == buttons_.end() ? nullptr : it->second;
}

void TouchControls::ready() {
    if (LaunchArgs::value("touch") == "1") Input::instance().set_emulate_touch_from_mouse(true);
    root_ = make_child<Control>("Root");
    root_->set_anchors_preset(LayoutPreset::FULL_RECT);
    root_->set_mouse_filter(MouseFilter::IGNORE);
    root_->set_theme(UiTheme::theme());

    joystick_ = root_->make_child<Control>("Joystick");
    // Both vertical anchors sit on the bottom edge, so the 172 unit square keeps its place there
    // at any screen height, its centre 172 above the edge.
    joystick_->set_anchor(SIDE_TOP, 1.0f);
    joystick_->set_anchor(SIDE_BOTTOM, 1.0f);
    joystick_->set_offset(SIDE_LEFT, 134.0f - 86.0f);
    joystick_->set_offset(SIDE_RIGHT, 134.0f + 86.0f);
    joystick_->set_offset(SIDE_TOP, -172.0f - 86.0f);
    joystick_->set_offset(SIDE_BOTTOM, -172.0f + 86.0f);
    joystick_->set_mouse_filter(MouseFilter::STOP);
    joystick_->draw_callback = [this](Control& c, Canvas& canvas) {
        const glm::vec2 centre = c.size() * 0.5f;
        canvas.draw_circle(centre, JOYSTICK_RADIUS, BASE);
        canvas.draw_ring(centre, JOYSTICK_RADIUS - 2.0f, 3.0f, RIM);
        canvas.draw_circle(centre + stick_ * (JOYSTICK_RADIUS - KNOB_RADIUS), KNOB_RADIUS, KNOB);
        canvas.draw_ring(centre + stick_ * (JOYSTICK_RADIUS - KNOB_RADIUS), KNOB_RADIUS, 2.0f,
                         Color(1.0f, 0.95f, 0.8f, 0.7f));
    };
    joystick_->gui_event.connect(this, [this](InputEvent& ev) {
        const glm::vec2 centre = joystick_->size() * 0.5f;
        if (ev.is_touch()) {
            // stick_vector measures from the stick's middle, so the position is shifted to make
            // the centre (0, 0).
            joystick_touch(ev.index, ev.pressed, ev.position - centre);
            joystick_->accept_event();
        } else if (ev.is_drag()) {
            joystick_drag(ev.index, ev.position - centre);
            joystick_->accept_event();
        }
    });

    for (const ButtonPlace& b : BUTTONS) {
        const std::string action = b.action;
        auto* c = root_->make_child<Control>(capital(action));
        c->set_anchors_preset(LayoutPreset::BOTTOM_RIGHT);
        c->set_anchor(SIDE_LEFT, 1.0f);
        c->set_anchor(SIDE_TOP, 1.0f);
        c->set_anchor(SIDE_RIGHT, 1.0f);
        c->set_anchor(SIDE_BOTTOM, 1.0f);
        // With all four anchors on the corner, the offsets span one diameter around the centre:
        // attack runs from -150 - radius to -150 + radius horizontally.
        c->set_offset(SIDE_LEFT, -b.from_corner.x - b.radius);
        c->set_offset(SIDE_RIGHT, -b.from_corner.x + b.radius);
        c->set_offset(SIDE_TOP, -b.from_corner.y - b.radius);
        c->set_offset(SIDE_BOTTOM, -b.from_corner.y + b.radius);
        c->set_mouse_filter(MouseFilter::STOP);
        const float radius = b.radius;
        c->draw_callback = [this, action, radius](Control& self, Canvas& canvas) {
            const bool held = held_[action];
            const glm::vec2 centre = self.size() * 0.5f;
            canvas.draw_circle(centre, radius, held ? Color(BASE.r, BASE.g, BASE.b, 0.62f) : BASE);
            canvas.draw_ring(centre, radius - 2.0f, 3.0f, held ? KNOB : RIM);
        };
        auto* label = c->make_child<Label>("Label", I18n::t(LABELS.at(action)));
        UiTheme::hud_label(*label, b.label_size);
        label->set_anchors_preset(LayoutPreset::FULL_RECT);
        label->set_horizontal_alignment(HAlign::CENTER);
        label->set_vertical_alignment(VAlign::CENTER);
        // The label fills the whole button, so it must ignore the pointer for touches to reach the
        // control beneath.
        label->set_mouse_filter(MouseFilter::IGNORE);
        c->gui_event.connect(this, [this, action, c](InputEvent& ev) {
            if (!ev.is_touch()) return;
            press_button(action, ev.pressed);
            c->accept_event();
        });
        buttons_[action] = c;
    }

    cover_ = root_->make_child<Control>("PortraitCover");
    cover_->set_anchors_preset(LayoutPreset::FULL_RECT);
    // While shown, the cover stops touches from reaching the controls under it.
    cover_->set_mouse_filter(MouseFilter::STOP);
    cover_->draw_callback = [](Control& c, Canvas& canvas) {
        canvas.draw_rect(Rect2(glm::vec2(0.0f), c.size()), Color(0.05f, 0.03f, 0.02f, 0.92f));
    };
    auto* turn = cover_->make_child<Label>("Text", I18n::t("Girá el celu para jugar"));
    UiTheme::hud_label(*turn, 44);
    turn->set_anchors_preset(LayoutPreset::FULL_RECT);
    turn->set_horizontal_alignment(HAlign::CENTER);
    turn->set_vertical_alignment(VAlign::CENTER);
    turn->set_autowrap(true);
    cover_->hide();
}

void TouchControls::send_(const std::string& action, bool pressed, float strength) {
    if (send) send(action, pressed, strength);
}

// Projects the stick on each direction and clamps negatives to 0, so (0.6, -0.8) gives move_right
// 0.6, move_forward 0.8 and 0 for the other two. Opposite directions are therefore never held
// together.
void TouchControls::move_stick_(glm::vec2 v) {
    stick_ = v;
    for (const auto& [action, dir] : MOVE_ACTIONS) {
        const float s = std::max(0.0f, glm::dot(stick_, dir));
        // An action not yet in sent_ reads as 0, which means released.
        const float before = sent_[action];
        if (s > 0.0f) {
            // Changes of 1e-5 or less are not sent, so a still finger does not repeat the press.
            if (std::abs(s - before) > 1e-5f) send_(action, true, s);
        } else if (before > 0.0f) {
            send_(action, false);
        }
        sent_[action] = s;
    }
    // Run is on or off, decided by the rescaled stick length and sent only when it flips.
    const float run = glm::length(stick_) >= RUN_FROM ? 1.0f : 0.0f;
    if (run != sent_["run"]) send_("run", run > 0.0f);
    sent_["run"] = run;
}

// The first finger down owns the stick until it lifts; presses and releases by other fingers are
// ignored. A finger_ of -1 means nobody holds it.
void TouchControls::joystick_touch(int finger, bool pressed, glm::vec2 at) {
    if (pressed) {
        if (finger_ >= 0) return;
        finger_ = finger;
        move_stick_(stick_vector(at));
    } else if (finger == finger_) {
        finger_ = -1;
        move_stick_(glm::vec2(0.0f));
    }
}

void TouchControls::joystick_drag(int finger, glm::vec2 at) {
    if (finger != finger_) return;
    move_stick_(stick_vector(at));
}

void TouchControls::press_button(const std::string& action, bool pressed) {
    held_[action] = pressed;
    // Returns before send_, so an attack press reaches neither Input nor a replaced callback. A
    // target the player already has is kept.
    if (action == "attack") {
        attack_held_ = pressed;
        Player* p = player.get();
        if (pressed && p && !p->target.get()) p->target_nearest(ATTACK_RANGE);
        return;
    }
    send_(action, pressed);
}

void TouchControls::process(double) {
    if (root_ && cover_) {
        const glm::vec2 s = root_->size();
        // Checked each frame, so rotating the device shows or hides the cover without an event. A
        // square screen counts as landscape.
        cover_->set_visible(s.y > s.x);
    }
    Player* p = player.get();
    // Holding attack picks the next target as soon as the current one is gone, without a new
    // press.
    if (attack_held_ && p && !p->target.get()) p->target_nearest(ATTACK_RANGE);
}

// Without these releases a direction held at removal would stay pressed in Input. Clearing sent_
// along with the stick makes the next push count as a fresh press.
void TouchControls::exit_tree() {
    finger_ = -1;
    for (const auto& [action, dir] : MOVE_ACTIONS) send_(action, false);
    send_("run", false);
    sent_.clear();
    stick_ = glm::vec2(0.0f);
    CanvasLayer::exit_tree();
}

}  // namespace virla
