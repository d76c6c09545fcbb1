#pragma once
// Input events: plain records, filled from the platform's events or made by code.
#include <glm/vec2.hpp>

#include <string>
#include <string_view>

#include "engine/input/keys.h"

namespace virla {

enum class MouseButton : int {
    NONE = 0,
    LEFT = 1,
    RIGHT = 2,
    MIDDLE = 3,
    WHEEL_UP = 4,
    WHEEL_DOWN = 5,
    WHEEL_LEFT = 6,
    WHEEL_RIGHT = 7,
    X1 = 8,
    X2 = 9,
};

// Bit of a button in a pressed-buttons mask.
constexpr int mouse_mask(MouseButton b) { return b == MouseButton::NONE ? 0 : 1 << (static_cast<int>(b) - 1); }

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;

    bool none() const { return !shift && !ctrl && !alt && !meta; }
    // Every modifier set in `needed` is also set here.
    bool contains(const Modifiers& needed) const {
        return (!needed.shift || shift) && (!needed.ctrl || ctrl) && (!needed.alt || alt) && (!needed.meta || meta);
    }
    bool operator==(const Modifiers&) const = default;
};

enum class InputEventType {
    KEY,           // keyboard key down/up (with echo for auto-repeat)
    MOUSE_BUTTON,  // mouse button or wheel step (the wheel sends a press and a release)
    MOUSE_MOTION,
    TOUCH,         // finger down/up
    DRAG,          // finger moved
    MAGNIFY,       // pinch gesture: factor above 1 zooms in
    PAN,           // two-finger pan gesture: delta
    ACTION,        // an input action pressed or released by code
    TEXT,          // typed text for line edits
};

struct InputEvent {
    InputEventType type = InputEventType::KEY;
    bool pressed = false;
    bool echo = false;

    KeyCode physical = 0;  // key: physical key
    KeyCode keycode = 0;   // key: logical key
    Modifiers mods;        // key and mouse events

    MouseButton button = MouseButton::NONE;
    int button_mask = 0;  // buttons held (after this event)
    bool double_click = false;
    float factor = 1.0f;  // wheel amount, magnify factor

    glm::vec2 position{0.0f};         // local position (window pixels unless a control rewrote it)
    glm::vec2 global_position{0.0f};  // window pixels
    glm::vec2 relative{0.0f};         // motion and drag
    glm::vec2 delta{0.0f};            // pan gesture

    int index = 0;          // finger of touch and drag events
    bool emulated = false;  // made from another device (touch from the mouse, mouse from a touch)

    std::string action;  // action events
    float strength = 1.0f;
    std::string text;  // text events

    bool consumed = false;  // set when a handler took the event; the passes stop there

    static InputEvent key(KeyCode physical, bool pressed, Modifiers mods = {}, bool echo = false);
    static InputEvent mouse_button(MouseButton button, bool pressed, glm::vec2 position, int button_mask = -1);
    static InputEvent mouse_motion(glm::vec2 position, glm::vec2 relative, int button_mask = 0);
    static InputEvent wheel(MouseButton direction, bool pressed, glm::vec2 position, float amount = 1.0f);
    static InputEvent touch(int index, bool pressed, glm::vec2 position);
    static InputEvent drag(int index, glm::vec2 position, glm::vec2 relative);
    static InputEvent magnify(float factor, glm::vec2 position);
    static InputEvent pan(glm::vec2 delta, glm::vec2 position);
    static InputEvent action_event(std::string action, bool pressed, float strength = 1.0f);
    static InputEvent text_input(std::string text);

    bool is_key() const { return type == InputEventType::KEY; }
    bool is_mouse_button() const { return type == InputEventType::MOUSE_BUTTON; }
    bool is_mouse_motion() const { return type == InputEventType::MOUSE_MOTION; }
    bool is_touch() const { return type == InputEventType::TOUCH; }
    bool is_drag() const { return type == InputEventType::DRAG; }
    bool is_key_pressed(KeyCode physical_key) const { return is_key() && pressed && !echo && physical == physical_key; }
    bool is_button_pressed(MouseButton b) const { return is_mouse_button() && pressed && button == b; }
    bool is_button_released(MouseButton b) const { return is_mouse_button() && !pressed && button == b; }

    // Against the input map of Input::instance().
    bool is_action(std::string_view name) const;
    bool is_action_pressed(std::string_view name, bool allow_echo = false) const;
    bool is_action_released(std::string_view name) const;
};

}  // namespace virla
