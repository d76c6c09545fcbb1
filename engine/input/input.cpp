/*
 * Turns a queue of input events into held state that game code can poll, and passes each event on
 * to a dispatch callback. Events wait in the queue until flush, which updates keys, buttons,
 * touches and actions and adds emulated touch or mouse events. Actions are stamped with the
 * current frame number when they go down or up, and the "just" queries compare that stamp with the
 * frame, so begin_frame has to run before the flush of the same frame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <limits>

namespace virla {

namespace {
// Stamp for a press or release that has not happened yet; 0 would read as "just pressed" in frame
// 0.
constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();
// The kind of device sits above bit 31 and the key or button code below it, so key 1 and mouse
// button 1 count as different holders of an action.
constexpr std::int64_t SOURCE_KEY = 1LL << 32;
constexpr std::int64_t SOURCE_MOUSE = 2LL << 32;
constexpr std::int64_t SOURCE_ACTION = 3LL << 32;
}  // namespace

Input& Input::instance() {
    static Input input(&InputMap::instance());
    return input;
}

Input::Input(InputMap* map) : map_(map ? map : &InputMap::instance()) {}

void Input::parse_input_event(const InputEvent& event) { queue_.push_back(event); }

void Input::press_action(std::string_view action, float strength) {
    queue_.push_back(InputEvent::action_event(std::string(action), true, strength));
}

void Input::release_action(std::string_view action) {
    queue_.push_back(InputEvent::action_event(std::string(action), false));
}

// Both events normally land in one flush, so both stamps get the same frame while the action ends
// up not held, unless another source still holds it.
void Input::tap_action(std::string_view action) {
    press_action(action);
    release_action(action);
}

void Input::begin_frame(std::uint64_t frame) { frame_ = frame; }

void Input::flush(const std::function<void(InputEvent&)>& dispatch) {
    // Each round handles what the previous one queued. The limit of 64 ends the loop when a
    // handler queues a new event every time; what remains waits for the next flush.
    for (int round = 0; round < 64 && !queue_.empty(); ++round) {
        // Handlers may push to queue_ during dispatch; iterating over a separate vector keeps the
        // reference to the current event valid.
        flushing_.swap(queue_);
        for (std::size_t i = 0; i < flushing_.size(); ++i) {
            extra_.clear();
            InputEvent& e = flushing_[i];
            // Built before the event is applied or dispatched, so the copies start from the
            // earlier button mask and from an event no handler has changed.
            emulated_for_(e, extra_);
            // A key press reaches the actions only when nothing took it on the way
            // (a focused text field types it instead).
            const bool key_press = e.type == InputEventType::KEY && e.pressed && !e.echo && dispatch;
            if (key_press) {
                // Held keys and modifiers are updated first, so handlers can already poll them,
                // while the actions bound to this press change only after dispatch. Releases take
                // the other branch and let go of their actions even if a handler consumes them.
                apply_key_(e, true, false);
                dispatch(e);
                if (!e.consumed) apply_key_(e, false, true);
            } else {
                apply(e);
                if (dispatch) dispatch(e);
            }
            for (auto& e : extra_) {
                apply(e);
                if (dispatch) dispatch(e);
            }
        }
        flushing_.clear();
    }
}

void Input::emulated_for_(const InputEvent& e, std::vector<InputEvent>& out) const {
    // An emulated event produces no further one, so with both switches on a touch does not come
    // back as a second touch.
    if (e.emulated) return;
    if (mouse_from_touch_ && e.index == 0) {
        if (e.type == InputEventType::TOUCH) {
            // mouse_mask_ changes only when the emulated event is applied, so the left bit is set
            // or cleared here by hand.
            int mask = e.pressed ? (mouse_mask_ | mouse_mask(MouseButton::LEFT)) : (mouse_mask_ & ~mouse_mask(MouseButton::LEFT));
            InputEvent m = InputEvent::mouse_button(MouseButton::LEFT, e.pressed, e.position, mask);
            m.global_position = e.global_position;
            m.emulated = true;
            out.push_back(std::move(m));
        } else if (e.type == InputEventType::DRAG) {
            InputEvent m = InputEvent::mouse_motion(e.position, e.relative, mouse_mask_);
            m.global_position = e.global_position;
            m.emulated = true;
            out.push_back(std::move(m));
        }
    }
    if (touch_from_mouse_) {
        if (e.type == InputEventType::MOUSE_BUTTON && e.button == MouseButton::LEFT) {
            InputEvent t = InputEvent::touch(0, e.pressed, e.position);
            t.global_position = e.global_position;
            t.emulated = true;
            out.push_back(std::move(t));
        } else if (e.type == InputEventType::MOUSE_MOTION && (mouse_mask_ & mouse_mask(MouseButton::LEFT))) {
            InputEvent t = InputEvent::drag(0, e.position, e.relative);
            t.global_position = e.global_position;
            t.emulated = true;
            out.push_back(std::move(t));
        }
    }
}

// Counts an action as held while at least one source holds it. With two bound keys down, letting
// go of the first leaves one source and the action stays pressed; letting go of the second stamps
// the release. A release for an action without an entry is ignored.
void Input::set_action_(const std::string& action, std::int64_t source, bool pressed, float strength) {
    auto it = actions_.find(action);
    if (it == actions_.end()) {
        if (!pressed) return;
        it = actions_.emplace(action, ActionState{}).first;
        it->second.pressed_frame = it->second.released_frame = NEVER;
    }
    ActionState& s = it->second;
    if (pressed) {
        // Listed once per source, so repeated presses from one source need a single release.
        if (std::find(s.sources.begin(), s.sources.end(), source) == s.sources.end()) s.sources.push_back(source);
        // A second source joining a held action does not make it "just pressed" again.
        if (!s.pressed) {
            s.pressed = true;
            s.pressed_frame = frame_;
        }
        // Keeps the strongest press until every source is gone: 0.4 from code and then 1.0 from a
        // key gives 1.0, even after the key is let go first.
        s.strength = std::max(s.strength, strength);
    } else {
        s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), source), s.sources.end());
        if (s.sources.empty() && s.pressed) {
            s.pressed = false;
            s.released_frame = frame_;
            s.strength = 0.0f;
        }
    }
}

void Input::apply_key_(const InputEvent& e, bool device, bool actions) {
    if (e.echo) return;
    if (device) {
        if (e.physical > 0 && e.physical < key::COUNT) keys_.set(static_cast<std::size_t>(e.physical), e.pressed);
        mods_.shift = e.mods.shift || keys_.test(key::LSHIFT) || keys_.test(key::RSHIFT);
        mods_.ctrl = e.mods.ctrl || keys_.test(key::LCTRL) || keys_.test(key::RCTRL);
        mods_.alt = e.mods.alt || keys_.test(key::LALT) || keys_.test(key::RALT);
        mods_.meta = e.mods.meta || keys_.test(key::LMETA) || keys_.test(key::RMETA);
        if (e.is_key() && is_modifier_key(e.physical) && !e.pressed) {
            // The event's own flags may still name the key being let go.
            mods_.shift = keys_.test(key::LSHIFT) || keys_.test(key::RSHIFT);
            mods_.ctrl = keys_.test(key::LCTRL) || keys_.test(key::RCTRL);
            mods_.alt = keys_.test(key::LALT) || keys_.test(key::RALT);
            mods_.meta = keys_.test(key::LMETA) || keys_.test(key::RMETA);
        }
    }
    if (!actions) return;
    // Uses the logical code when there is no physical one; bit 31 keeps logical 65 apart from
    // physical 65. Press and release must give the same value, or the action would stay held.
    const std::int64_t source = SOURCE_KEY | (e.physical != 0 ? e.physical : (e.keycode & 0xffffffLL) | (1LL << 31));
    for (std::size_t i = 0; i < map_->action_count(); ++i)
        if (map_->event_is_action_at(e, i, !e.pressed)) set_action_(map_->action_at(i), source, e.pressed, 1.0f);
}

void Input::apply(const InputEvent& e) {
    switch (e.type) {
        case InputEventType::KEY: apply_key_(e, true, true); return;
        case InputEventType::MOUSE_BUTTON: {
            if (e.pressed)
                mouse_mask_ |= mouse_mask(e.button);
            else
                mouse_mask_ &= ~mouse_mask(e.button);
            mouse_position_ = e.global_position;
            const std::int64_t source = SOURCE_MOUSE | static_cast<int>(e.button);
            for (std::size_t i = 0; i < map_->action_count(); ++i)
                if (map_->event_is_action_at(e, i, !e.pressed)) set_action_(map_->action_at(i), source, e.pressed, 1.0f);
            return;
        }
        case InputEventType::MOUSE_MOTION: mouse_position_ = e.global_position; return;
        case InputEventType::TOUCH:
            if (e.pressed)
                touches_[e.index] = e.position;
            else
                touches_.erase(e.index);
            return;
        case InputEventType::DRAG: {
            auto it = touches_.find(e.index);
            // A drag moves only a finger already down; it does not create a touch.
            if (it != touches_.end()) it->second = e.position;
            return;
        }
        case InputEventType::ACTION:
            // Actions the map does not know are dropped. All action events share one source, so
            // two presses from code are undone by one release.
            if (map_->has_action(e.action)) set_action_(e.action, SOURCE_ACTION, e.pressed, e.strength);
            return;
        default: return;
    }
}

const Input::ActionState* Input::state_(std::string_view action) const {
    auto it = actions_.find(action);
    return it == actions_.end() ? nullptr : &it->second;
}

bool Input::is_action_pressed(std::string_view action) const {
    const ActionState* s = state_(action);
    return s && s->pressed;
}

// Compares stamps rather than the held flag, so a press released within the same frame is still
// seen.
bool Input::is_action_just_pressed(std::string_view action) const {
    const ActionState* s = state_(action);
    return s && s->pressed_frame == frame_;
}

bool Input::is_action_just_released(std::string_view action) const {
    const ActionState* s = state_(action);
    return s && s->released_frame == frame_;
}

float Input::action_strength(std::string_view action) const {
    const ActionState* s = state_(action);
    return s && s->pressed ? s->strength : 0.0f;
}

float Input::get_axis(std::string_view negative, std::string_view positive) const {
    return action_strength(positive) - action_strength(negative);
}

glm::vec2 Input::get_vector(std::string_view neg_x, std::string_view pos_x, std::string_view neg_y,
                            std::string_view pos_y) const {
    glm::vec2 v(get_axis(neg_x, pos_x), get_axis(neg_y, pos_y));
    float len = glm::length(v);
    // Limits diagonals: (1, 1) has length 1.41 and becomes about (0.71, 0.71), while a shorter
    // vector such as (0.5, 0) keeps its partial strength.
    return len > 1.0f ? v / len : v;
}

bool Input::is_key_pressed(KeyCode physical) const {
    // The range check comes first because bitset::test throws on an index past its size.
    return physical > 0 && physical < key::COUNT && keys_.test(static_cast<std::size_t>(physical));
}

void Input::release_all() {
    keys_.reset();
    mouse_mask_ = 0;
    mods_ = {};
    touches_.clear();
    for (auto& [name, s] : actions_) {
        // Only actions that were held get a release stamp. Events still in the queue are kept and
        // apply at the next flush.
        if (s.pressed) s.released_frame = frame_;
        s.pressed = false;
        s.strength = 0.0f;
        s.sources.clear();
    }
}

void Input::reset() {
    queue_.clear();
    // Entries are dropped rather than released, so none reads as just released and no old stamp
    // can match once frame_ restarts at 0.
    actions_.clear();
    keys_.reset();
    mouse_mask_ = 0;
    mouse_position_ = glm::vec2(0.0f);
    mods_ = {};
    touches_.clear();
    frame_ = 0;
    mouse_from_touch_ = true;
    touch_from_mouse_ = false;
    default_cursor_ = CursorShape{};
}

}  // namespace virla
