#pragma once
// The display names of keys and mouse buttons, and of what an action is bound to: the
// guide, the HUD, the menus and the player's own messages name keys the same way.
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/input/keys.h"

namespace virla {

class KeyNames {
public:
    KeyNames() = delete;
    static const std::vector<std::pair<KeyCode, std::string>> KEYS;
    static const std::vector<std::pair<MouseButton, std::string>> MOUSE;

    // The display name of the first key or mouse button bound to the action: its key (a
    // name from KEYS, else the system's key name) or its mouse button ("Botón" for one
    // without a name). The fallback when the action is missing or has nothing bound, or
    // the action's own name when the fallback is empty.
    static std::string of(const std::string& action, const std::string& fallback = "");
    // A (translated) text that names keys by their default letters ("Q: poción de vida.",
    // "M o Esc: cerrar") with each of those letters, where it stands as a word of its own,
    // replaced by the name of the key bound now: `keys` pairs a letter with its action.
    static std::string in_text(const std::string& text,
                               const std::vector<std::pair<std::string, std::string>>& keys);
};

}  // namespace virla
