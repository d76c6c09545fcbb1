#include "game/services/key_names.h"

#include <cctype>

#include <SDL_keyboard.h>

#include "engine/input/input_map.h"
#include "game/services/i18n.h"

namespace virla {

const std::vector<std::pair<KeyCode, std::string>> KeyNames::KEYS = {
    {key::SPACE, I18n::mark("Espacio")}, {key::ESCAPE, "Esc"},     {key::LSHIFT, "Shift"}, {key::RSHIFT, "Shift"},
    {key::LALT, "Alt"},                  {key::RALT, "Alt"},       {key::TAB, "Tab"},      {key::LCTRL, "Ctrl"},
    {key::RCTRL, "Ctrl"},                {key::ENTER, "Enter"},    {key::KP_ENTER, "Enter"},
};

const std::vector<std::pair<MouseButton, std::string>> KeyNames::MOUSE = {
    {MouseButton::LEFT, I18n::mark("Clic izquierdo")},   {MouseButton::RIGHT, I18n::mark("Clic derecho")},
    {MouseButton::MIDDLE, I18n::mark("Botón del medio")}, {MouseButton::WHEEL_UP, I18n::mark("Rueda")},
    {MouseButton::WHEEL_DOWN, I18n::mark("Rueda")},
};

namespace {

std::string name_of_key(const InputBinding& b) {
    const KeyCode code = b.key_code();
    for (const auto& [k, name] : KeyNames::KEYS)
        if (b.physical != 0 && k == code) return I18n::t(name);
    if (b.physical != 0) return virla::key_name(b.physical);
    // A logical key alone: the system's name of that key.
    if (b.keycode == SDLK_SPACE) return I18n::t("Espacio");
    if (b.keycode > 32 && b.keycode < 127)
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(b.keycode))));
    return SDL_GetKeyName(static_cast<SDL_Keycode>(b.keycode));
}

}  // namespace

std::string KeyNames::of(const std::string& action, const std::string& fallback) {
    const std::string none = fallback.empty() ? action : fallback;
    const InputMap& map = InputMap::instance();
    if (!map.has_action(action)) return none;
    for (const InputBinding& b : map.action_events(action)) {
        if (b.is_mouse()) {
            for (const auto& [button, name] : MOUSE)
                if (button == b.button) return I18n::t(name);
            return I18n::t("Botón");
        }
        if (b.is_key()) {
            std::string name = name_of_key(b);
            if (!name.empty()) return name;
        }
    }
    return none;
}

}  // namespace virla
