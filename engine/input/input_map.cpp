/*
 * Turns key and mouse-button events into named actions by testing them against each action's list
 * of bindings. Actions sit in a vector in the order they were added, and lookups by name scan it
 * from the front; callers that walk the actions by index can use event_is_action_at and skip that
 * scan. The calls that edit bindings do nothing for an unknown name, so add_action has to come
 * first. save_as_defaults copies the whole list, and load_defaults later merges that copy back by
 * name.
 */
#include "engine/input/input_map.h"

#include <algorithm>

namespace virla {

InputBinding InputBinding::key(KeyCode physical_key, Modifiers mods) {
    InputBinding b;
    b.kind = Kind::KEY;
    b.physical = physical_key;
    b.mods = mods;
    return b;
}

InputBinding InputBinding::logical_key(KeyCode logical, Modifiers mods) {
    InputBinding b;
    b.kind = Kind::KEY;
    b.keycode = logical;
    b.mods = mods;
    return b;
}

InputBinding InputBinding::mouse(MouseButton button, Modifiers mods) {
    InputBinding b;
    b.kind = Kind::MOUSE_BUTTON;
    b.button = button;
    b.mods = mods;
    return b;
}

bool InputBinding::matches(const InputEvent& e, bool ignore_mods) const {
    bool same = false;
    if (kind == Kind::KEY && e.type == InputEventType::KEY) {
        // A set physical key decides alone and the logical key is not looked at. The test for 0
        // keeps a binding with neither code from matching an event whose keycode is also 0.
        same = physical != 0 ? e.physical == physical : (keycode != 0 && e.keycode == keycode);
    } else if (kind == Kind::MOUSE_BUTTON && e.type == InputEventType::MOUSE_BUTTON) {
        same = e.button == button;
    }
    // Extra modifiers do not block a match: a Ctrl+S binding also matches Ctrl+Shift+S, and a
    // plain S binding matches both. Press, release and echo are not told apart here.
    return same && (ignore_mods || e.mods.contains(mods));
}

InputMap& InputMap::instance() {
    static InputMap map;
    return map;
}

InputMap::Action* InputMap::find_(std::string_view action) {
    for (auto& a : actions_)
        if (a.name == action) return &a;
    return nullptr;
}

const InputMap::Action* InputMap::find_(std::string_view action) const {
    for (const auto& a : actions_)
        if (a.name == action) return &a;
    return nullptr;
}

void InputMap::add_action(const std::string& action) {
    // Adding an existing name keeps its bindings. Growing the vector can move the actions, so
    // references from action_events must not be held across this call.
    if (!action.empty() && !find_(action)) actions_.push_back({action, {}});
}

bool InputMap::has_action(std::string_view action) const { return find_(action) != nullptr; }

void InputMap::erase_action(std::string_view action) {
    // Later actions move down one place, so indexes taken before this call no longer fit.
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const Action& a) { return a.name == action; }),
                   actions_.end());
}

std::vector<std::string> InputMap::actions() const {
    std::vector<std::string> out;
    out.reserve(actions_.size());
    for (const auto& a : actions_) out.push_back(a.name);
    return out;
}

void InputMap::action_add_event(std::string_view action, const InputBinding& binding) {
    Action* a = find_(action);
    if (!a) return;
    // Equality covers all fields, so the same key with other modifiers counts as a different
    // binding.
    if (std::find(a->bindings.begin(), a->bindings.end(), binding) == a->bindings.end()) a->bindings.push_back(binding);
}

void InputMap::action_erase_event(std::string_view action, const InputBinding& binding) {
    if (Action* a = find_(action))
        a->bindings.erase(std::remove(a->bindings.begin(), a->bindings.end(), binding), a->bindings.end());
}

void InputMap::action_erase_events(std::string_view action) {
    if (Action* a = find_(action)) a->bindings.clear();
}

void InputMap::set_action_events(std::string_view action, std::vector<InputBinding> bindings) {
    if (Action* a = find_(action)) a->bindings = std::move(bindings);
}

const std::vector<InputBinding>& InputMap::action_events(std::string_view action) const {
    // Static, so the reference returned for an unknown action stays valid after the call.
    static const std::vector<InputBinding> none;
    const Action* a = find_(action);
    return a ? a->bindings : none;
}

const InputBinding* InputMap::first_key(std::string_view action) const {
    for (const auto& b : action_events(action))
        if (b.is_key()) return &b;
    return nullptr;
}

bool InputMap::event_is_action(const InputEvent& event, std::string_view action, bool ignore_mods) const {
    // Events made by code carry the action's name, so they match without bindings, even when the
    // map has no such action.
    if (event.type == InputEventType::ACTION) return event.action == action;
    const Action* a = find_(action);
    if (!a) return false;
    for (const auto& b : a->bindings)
        if (b.matches(event, ignore_mods)) return true;
    return false;
}

bool InputMap::event_is_action_at(const InputEvent& event, std::size_t i, bool ignore_mods) const {
    if (i >= actions_.size()) return false;
    for (const auto& b : actions_[i].bindings)
        if (b.matches(event, ignore_mods)) return true;
    return false;
}

void InputMap::save_as_defaults() { defaults_ = actions_; }

void InputMap::load_defaults() {
    for (const auto& d : defaults_) {
        // Actions that still exist keep their place and erased ones go to the end: with defaults
        // jump, fire and jump erased, the order becomes fire, jump.
        if (Action* a = find_(d.name))
            a->bindings = d.bindings;
        else
            actions_.push_back(d);
    }
}

void InputMap::clear() {
    actions_.clear();
    defaults_.clear();
}

}  // namespace virla
