#pragma once
// Input state: the queue of pending events (from the platform or made by code),
// held keys and buttons, and per-action pressed/just pressed/just released/strength.
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input_event.h"
#include "engine/input/input_map.h"

namespace virla {

enum class CursorShape;  // engine/ui/control.h

class Input {
public:
    // The program's input state (bound to InputMap::instance()).
    static Input& instance();
    explicit Input(InputMap* map = nullptr);

    InputMap& map() const { return *map_; }

    // --- Events ---
    // Queues an event for the next input pass, exactly like hardware input.
    void parse_input_event(const InputEvent& event);
    // Queues an action event.
    void press_action(std::string_view action, float strength = 1.0f);
    void release_action(std::string_view action);
    // A press followed by a release, as a tap on a key bound to the action.
    void tap_action(std::string_view action);
    std::size_t pending_count() const { return queue_.size(); }

    // --- Frame protocol (the scene tree calls these) ---
    void begin_frame(std::uint64_t frame);
    // Applies the queued events in order and hands each to `dispatch`; events queued
    // meanwhile are handled in the same flush. Emulated touch/mouse events follow
    // the event they come from.
    void flush(const std::function<void(InputEvent&)>& dispatch);
    // Updates the state for one event without dispatching it.
    void apply(const InputEvent& event);

    // --- Actions ---
    bool is_action_pressed(std::string_view action) const;
    // Pressed during the current frame (a tap within one frame counts as pressed and released).
    bool is_action_just_pressed(std::string_view action) const;
    bool is_action_just_released(std::string_view action) const;
    float action_strength(std::string_view action) const;
    // strength(positive) - strength(negative).
    float get_axis(std::string_view negative, std::string_view positive) const;
    glm::vec2 get_vector(std::string_view neg_x, std::string_view pos_x, std::string_view neg_y,
                         std::string_view pos_y) const;

    // --- Devices ---
    bool is_key_pressed(KeyCode physical) const;
    bool is_mouse_button_pressed(MouseButton button) const { return (mouse_mask_ & mouse_mask(button)) != 0; }
    int mouse_button_mask() const { return mouse_mask_; }
    glm::vec2 mouse_position() const { return mouse_position_; }
    Modifiers modifiers() const { return mods_; }
    // Finger index -> position of the touches down.
    const std::map<int, glm::vec2>& touches() const { return touches_; }

    // A touch of finger 0 also acts as the left mouse button (on by default).
    void set_emulate_mouse_from_touch(bool on) { mouse_from_touch_ = on; }
    bool emulate_mouse_from_touch() const { return mouse_from_touch_; }
    // The left mouse button also acts as finger 0 (off by default).
    void set_emulate_touch_from_mouse(bool on) { touch_from_mouse_ = on; }
    bool emulate_touch_from_mouse() const { return touch_from_mouse_; }

    // The mouse cursor's shape where no interface control asks for one of its own (over the
    // world); the arrow unless the game sets another.
    void set_default_cursor_shape(CursorShape shape) { default_cursor_ = shape; }
    CursorShape default_cursor_shape() const { return default_cursor_; }

    // Lets go of every key, button, touch and action (focus lost), without events.
    void release_all();
    // Forgets state and queue (tests).
    void reset();

private:
    struct ActionState {
        bool pressed = false;
        float strength = 0.0f;
        std::uint64_t pressed_frame = 0;
        std::uint64_t released_frame = 0;
        std::vector<std::int64_t> sources;  // the inputs holding it down
    };
    // A key's held state and modifiers (`device`) and the actions bound to it.
    void apply_key_(const InputEvent& event, bool device, bool actions);
    void set_action_(const std::string& action, std::int64_t source, bool pressed, float strength);
    void emulated_for_(const InputEvent& event, std::vector<InputEvent>& out) const;
    const ActionState* state_(std::string_view action) const;

    InputMap* map_;
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> flushing_;
    std::vector<InputEvent> extra_;
    std::map<std::string, ActionState, std::less<>> actions_;
    std::bitset<key::COUNT> keys_;
    int mouse_mask_ = 0;
    glm::vec2 mouse_position_{0.0f};
    Modifiers mods_;
    std::map<int, glm::vec2> touches_;
    std::uint64_t frame_ = 0;
    bool mouse_from_touch_ = true;
    bool touch_from_mouse_ = false;
    CursorShape default_cursor_{};  // the arrow
};

}  // namespace virla
