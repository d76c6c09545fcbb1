#pragma once
// Named input actions and the keys and mouse buttons bound to them, with the
// project's default bindings to reload.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_event.h"

namespace virla {

struct InputBinding {
    enum class Kind { KEY, MOUSE_BUTTON };
    Kind kind = Kind::KEY;
    KeyCode physical = 0;  // physical key; 0 means "match the logical key"
    KeyCode keycode = 0;   // logical key, used when no physical key is set
    MouseButton button = MouseButton::NONE;
    Modifiers mods;  // modifiers that must be held (more may be)

    static InputBinding key(KeyCode physical_key, Modifiers mods = {});
    static InputBinding logical_key(KeyCode logical, Modifiers mods = {});
    static InputBinding mouse(MouseButton b, Modifiers mods = {});

    bool is_key() const { return kind == Kind::KEY; }
    bool is_mouse() const { return kind == Kind::MOUSE_BUTTON; }
    // The code that names the key: the physical one, else the logical one.
    KeyCode key_code() const { return physical != 0 ? physical : keycode; }
    // Whether a key or mouse-button event is this input (modifiers ignored when asked).
    bool matches(const InputEvent& event, bool ignore_mods = false) const;
    bool operator==(const InputBinding&) const = default;
};

class InputMap {
public:
    // The program's map.
    static InputMap& instance();

    void add_action(const std::string& action);
    bool has_action(std::string_view action) const;
    void erase_action(std::string_view action);
    // Action names in the order they were added.
    std::vector<std::string> actions() const;
    std::size_t action_count() const { return actions_.size(); }
    const std::string& action_at(std::size_t i) const { return actions_[i].name; }
    // Whether the event is the i-th action (no lookup by name).
    bool event_is_action_at(const InputEvent& event, std::size_t i, bool ignore_mods = false) const;

    void action_add_event(std::string_view action, const InputBinding& binding);
    void action_erase_event(std::string_view action, const InputBinding& binding);
    void action_erase_events(std::string_view action);
    void set_action_events(std::string_view action, std::vector<InputBinding> bindings);
    // Empty for an unknown action.
    const std::vector<InputBinding>& action_events(std::string_view action) const;
    // The first key binding, or null.
    const InputBinding* first_key(std::string_view action) const;

    bool event_is_action(const InputEvent& event, std::string_view action, bool ignore_mods = false) const;

    // Remembers the current actions and bindings as the project's defaults.
    void save_as_defaults();
    // Puts back every action's default bindings (actions added since keep theirs).
    void load_defaults();
    // No actions and no defaults.
    void clear();

private:
    struct Action {
        std::string name;
        std::vector<InputBinding> bindings;
    };
    Action* find_(std::string_view action);
    const Action* find_(std::string_view action) const;

    std::vector<Action> actions_;
    std::vector<Action> defaults_;
};

}  // namespace virla
