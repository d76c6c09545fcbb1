/*
 * Builds input events of each kind and answers whether an event belongs to a named action. The
 * builders fill in just the fields their kind uses and leave the rest at their defaults. Action
 * events match by name, while other kinds are looked up in the map of the program-wide Input,
 * whichever Input object handles the event.
 */
#include "engine/input/input_event.h"

#include "engine/input/input.h"

namespace virla {

InputEvent InputEvent::key(KeyCode physical, bool pressed, Modifiers mods, bool echo) {
    InputEvent e;
    e.type = InputEventType::KEY;
    e.physical = physical;
    e.keycode = logical_of(physical);
    e.pressed = pressed;
    e.echo = echo;
    e.mods = mods;
    return e;
}

InputEvent InputEvent::mouse_button(MouseButton button, bool pressed, glm::vec2 position, int button_mask) {
    InputEvent e;
    e.type = InputEventType::MOUSE_BUTTON;
    e.button = button;
    e.pressed = pressed;
    // Both positions start equal; a caller that knows a different global position overwrites it
    // afterwards, as the touch and mouse emulation does.
    e.position = e.global_position = position;
    // A negative mask means "work it out": the pressed button alone, or 0 on release. A mask of 0
    // or more is taken as given.
    e.button_mask = button_mask >= 0 ? button_mask : (pressed ? mouse_mask(button) : 0);
    return e;
}

InputEvent InputEvent::mouse_motion(glm::vec2 position, glm::vec2 relative, int button_mask) {
    InputEvent e;
    e.type = InputEventType::MOUSE_MOTION;
    e.position = e.global_position = position;
    e.relative = relative;
    e.button_mask = button_mask;
    return e;
}

InputEvent InputEvent::wheel(MouseButton direction, bool pressed, glm::vec2 position, float amount) {
    // The explicit 0 keeps the wheel direction out of the button mask; the scroll amount travels
    // in factor.
    InputEvent e = mouse_button(direction, pressed, position, 0);
    e.factor = amount;
    return e;
}

InputEvent InputEvent::touch(int index, bool pressed, glm::vec2 position) {
    InputEvent e;
    e.type = InputEventType::TOUCH;
    e.index = index;
    e.pressed = pressed;
    e.position = e.global_position = position;
    return e;
}

InputEvent InputEvent::drag(int index, glm::vec2 position, glm::vec2 relative) {
    InputEvent e;
    e.type = InputEventType::DRAG;
    e.index = index;
    e.position = e.global_position = position;
    e.relative = relative;
    return e;
}

InputEvent InputEvent::magnify(float factor, glm::vec2 position) {
    InputEvent e;
    e.type = InputEventType::MAGNIFY;
    e.factor = factor;
    e.position = e.global_position = position;
    return e;
}

InputEvent InputEvent::pan(glm::vec2 delta, glm::vec2 position) {
    InputEvent e;
    e.type = InputEventType::PAN;
    e.delta = delta;
    e.position = e.global_position = position;
    return e;
}

InputEvent InputEvent::action_event(std::string action, bool pressed, float strength) {
    InputEvent e;
    e.type = InputEventType::ACTION;
    e.action = std::move(action);
    e.pressed = pressed;
    // A release carries no strength, whatever the caller passed.
    e.strength = pressed ? strength : 0.0f;
    return e;
}

InputEvent InputEvent::text_input(std::string text) {
    InputEvent e;
    e.type = InputEventType::TEXT;
    e.text = std::move(text);
    return e;
}

bool InputEvent::is_action(std::string_view name) const {
    if (type == InputEventType::ACTION) return action == name;
    return Input::instance().map().event_is_action(*this, name, !pressed);
}

bool InputEvent::is_action_pressed(std::string_view name, bool allow_echo) const {
    // Key repeats are turned away before the lookup unless the caller asks for them.
    if (!pressed || (echo && !allow_echo)) return false;
    return is_action(name);
}

bool InputEvent::is_action_released(std::string_view name) const {
    if (pressed) return false;
    // The name alone decides here, since presses have already been ruled out above.
    if (type == InputEventType::ACTION) return action == name;
    return Input::instance().map().event_is_action(*this, name, true);
}

}  // namespace virla
