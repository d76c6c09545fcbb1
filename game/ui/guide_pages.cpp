#include "game/ui/guide_pages.h"

#include <cctype>
#include <utility>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "game/services/i18n.h"

namespace virla {

namespace {

// Keys whose system names are long or English.
const std::vector<std::pair<KeyCode, const char*>> SPECIAL_KEYS = {
    {key::ESCAPE, I18n::mark("Esc")},
    {key::SPACE, I18n::mark("Espacio")},
    {key::ENTER, I18n::mark("Enter")},
    {key::KP_ENTER, I18n::mark("Enter")},
    {key::TAB, I18n::mark("Tab")},
    {key::BACKSPACE, I18n::mark("Retroceso")},
    {key::DELETE, I18n::mark("Supr")},
    {key::LSHIFT, I18n::mark("Shift")},
    {key::RSHIFT, I18n::mark("Shift")},
    {key::LCTRL, I18n::mark("Ctrl")},
    {key::RCTRL, I18n::mark("Ctrl")},
    {key::LALT, I18n::mark("Alt")},
    {key::RALT, I18n::mark("Alt Gr")},
    {key::LEFT, I18n::mark("Flecha izq.")},
    {key::RIGHT, I18n::mark("Flecha der.")},
    {key::UP, I18n::mark("Flecha arriba")},
    {key::DOWN, I18n::mark("Flecha abajo")},
};

const std::vector<std::pair<MouseButton, const char*>> MOUSE_NAMES = {
    {MouseButton::LEFT, I18n::mark("Clic izquierdo")},
    {MouseButton::RIGHT, I18n::mark("Clic derecho")},
    {MouseButton::MIDDLE, I18n::mark("Clic de la rueda")},
    {MouseButton::WHEEL_UP, I18n::mark("Rueda arriba")},
    {MouseButton::WHEEL_DOWN, I18n::mark("Rueda abajo")},
};

std::string name_of_key(const InputBinding& b) {
    if (b.physical != 0) {
        for (const auto& [code, name] : SPECIAL_KEYS)
            if (code == b.physical) return I18n::t(name);
        return virla::key_name(b.physical);
    }
    // A logical key alone: printable keys read as their letter.
    if (b.keycode > 32 && b.keycode < 127)
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(b.keycode))));
    if (b.keycode == ' ') return I18n::t("Espacio");
    return "";
}

}  // namespace

std::string GuidePages::key_name(const std::string& action, const std::string& fallback) {
    const std::string none = fallback.empty() ? action : fallback;
    const InputMap& map = InputMap::instance();
    if (!map.has_action(action)) return none;
    const auto& events = map.action_events(action);
    if (events.empty()) return none;
    const InputBinding& first = events.front();
    if (first.is_mouse()) {
        for (const auto& [button, name] : MOUSE_NAMES)
            if (button == first.button) return I18n::t(name);
        return I18n::t("Botón");
    }
    std::string name = name_of_key(first);
    return name.empty() ? none : name;
}

}  // namespace virla
