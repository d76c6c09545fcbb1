/*
 * Translates raw touches into the mouse, zoom and pan events the rest of the game can read. A
 * still finger becomes a right click once `process` has counted long enough, while two fingers
 * zoom by their distance and pan by sideways movement. `touches_` holds the last position of each
 * finger down, and the handlers keep it current. `ready` switches the callbacks on only where
 * touch is wanted.
 */
#include "game/services/touch_input.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/input/input.h"
#include "engine/platform/launch_args.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace virla {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

#ifdef __EMSCRIPTEN__
// The tag of the browser the web build runs in, asked once.
const std::string& web_tag() {
    static const std::string tag = [] {
        char* agent = emscripten_run_script_string("(navigator.userAgent || '')");
        const std::string ua = agent ? agent : "";
        const int points = emscripten_run_script_int("(navigator.maxTouchPoints | 0)");
        return TouchInput::phone_browser(ua, points);
    }();
    return tag;
}
#endif

}  // namespace

// A "Macintosh" agent with 5 touch points gives "web_ios"; with 0 it gives "", meaning no phone or
// tablet.
std::string TouchInput::phone_browser(const std::string& ua, int max_touch_points) {
    if (contains(ua, "Android")) return "web_android";
    if (contains(ua, "iPhone") || contains(ua, "iPad") || contains(ua, "iPod")) return "web_ios";
    // iPadOS asks for desktop pages by default and names itself a Mac; no Mac has a touch screen.
    if (contains(ua, "Macintosh") && max_touch_points > 1) return "web_ios";
    return "";
}

std::string TouchInput::browser_tag() {
#ifdef __EMSCRIPTEN__
    return web_tag();
#else
    return "";
#endif
}

bool TouchInput::wanted() {
#if defined(__ANDROID__)
    return true;
#else
    // The launch argument turns touch on where it would otherwise stay off, such as on a desktop.
    if (LaunchArgs::value("touch") == "1") return true;
#ifdef __EMSCRIPTEN__
    return !web_tag().empty();
#else
    return false;
#endif
#endif
}

namespace {
// The events sent here are neither TOUCH nor DRAG, so `unhandled_input` ignores them if they come
// back.
void send(const InputEvent& e) { Input::instance().parse_input_event(e); }
}  // namespace

TouchInput::TouchInput() : Node("TouchInput") {
    set_process(false);
    set_physics_process(false);
    set_process_input(false);
    set_process_unhandled_input(false);
}

void TouchInput::ready() {
    const bool on = wanted();
    set_process(on);
    set_process_unhandled_input(on);
}

float TouchInput::spread() const {
    if (touches_.size() != 2) return 0.0f;
    auto a = touches_.begin();
    auto b = std::next(a);
    return glm::distance(a->second, b->second);
}

glm::vec2 TouchInput::middle_() const {
    glm::vec2 sum(0.0f);
    for (const auto& [i, p] : touches_) sum += p;
    return touches_.empty() ? sum : sum / static_cast<float>(touches_.size());
}

void TouchInput::unhandled_input(InputEvent& e) {
    if (e.type == InputEventType::TOUCH) {
        if (e.pressed)
            finger_down_(e.index, e.position);
        else
            finger_up_(e.index);
    } else if (e.type == InputEventType::DRAG) {
        finger_moved_(e.index, e.position);
    }
}

void TouchInput::finger_down_(int index, glm::vec2 at) {
    touches_[index] = at;
    if (touches_.size() == 1) {
        hold_index_ = index;
        hold_at_ = at;
        hold_time_ = 0.0;
        return;
    }
    // A second finger: no long press, and whatever the first finger began as a left press ends.
    cancel_hold_();
    pinch_ = spread();
    send(InputEvent::mouse_button(MouseButton::LEFT, false, at, 0));
}

void TouchInput::finger_up_(int index) {
    touches_.erase(index);
    if (index == hold_index_) cancel_hold_();
    // When a third finger lifts, the distance is measured afresh, so the zoom doesn't jump to the
    // remaining pair.
    pinch_ = touches_.size() == 2 ? spread() : 0.0f;
}

void TouchInput::finger_moved_(int index, glm::vec2 at) {
    auto it = touches_.find(index);
    // A drag whose press never arrived here has no start position and is ignored.
    if (it == touches_.end()) return;
    const glm::vec2 movement = at - it->second;
    it->second = at;
    // Measured from where the finger landed, not from its last position, so slow drift also ends
    // the hold.
    if (index == hold_index_ && glm::distance(at, hold_at_) > LONG_PRESS_SLACK) cancel_hold_();
    // Each finger reports its own drag, so each counts half: two fingers moving 10 pixels together
    // pan by 10, not 20.
    if (touches_.size() == 2) camera_gesture_(movement * 0.5f);
}

void TouchInput::camera_gesture_(glm::vec2 movement) {
    const float now = spread();
    // A spread going from 100 to 110 pixels sends a factor of 1.1. Changes of one pixel or less
    // send nothing.
    if (pinch_ > 0.0f && now > 0.0f && std::abs(now - pinch_) > 1.0f)
        send(InputEvent::magnify(now / pinch_, middle_()));
    pinch_ = now;
    if (std::abs(movement.x) > std::abs(movement.y))
        send(InputEvent::pan(glm::vec2(-movement.x * PAN_PER_PIXEL, 0.0f), middle_()));
}

void TouchInput::process(double delta) {
    if (hold_index_ < 0) return;
    hold_time_ += delta;
    // The small margin absorbs rounding in the summed frame times.
    if (hold_time_ + 1e-9 < LONG_PRESS) return;
    cancel_hold_();
    // The left press begun by the touch is released before the right click, so the two buttons are
    // never held together.
    send(InputEvent::mouse_button(MouseButton::LEFT, false, hold_at_, 0));
    send(InputEvent::mouse_button(MouseButton::RIGHT, true, hold_at_, mouse_mask(MouseButton::RIGHT)));
    send(InputEvent::mouse_button(MouseButton::RIGHT, false, hold_at_, 0));
}

}  // namespace virla
