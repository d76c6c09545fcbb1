/*
 * Turns an action's current binding into a translated name, and swaps the default key letters
 * inside a text for such names. in_text calls of for each letter it finds, and of reads InputMap
 * anew on each call, so nothing here has to be refreshed after a rebinding. The name tables hold
 * untranslated strings; translation happens at lookup, which lets them be built before the
 * language service exists.
 */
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

// The physical keys of the named keys, by the logical key they print.
constexpr std::pair<SDL_Keycode, KeyCode> LOGICAL_NAMED[] = {
    {SDLK_SPACE, key::SPACE}, {SDLK_ESCAPE, key::ESCAPE}, {SDLK_LSHIFT, key::LSHIFT}, {SDLK_RSHIFT, key::RSHIFT},
    {SDLK_LALT, key::LALT},   {SDLK_RALT, key::RALT},     {SDLK_TAB, key::TAB},       {SDLK_LCTRL, key::LCTRL},
    {SDLK_RCTRL, key::RCTRL}, {SDLK_RETURN, key::ENTER},  {SDLK_KP_ENTER, key::KP_ENTER},
};

// An empty result means the key is not in KEYS, and name_of_key then asks for the general key
// name.
std::string named(KeyCode physical) {
    for (const auto& [k, name] : KeyNames::KEYS)
        if (k == physical) return I18n::t(name);
    return "";
}

std::string name_of_key(const InputBinding& b) {
    // The physical key wins when a binding carries both kinds.
    if (b.physical != 0) {
        const std::string n = named(b.physical);
        return n.empty() ? virla::key_name(b.physical) : n;
    }
    // A logical key alone: the short name of a named key, a printable key in capitals,
    // else the system's name of that key.
    for (const auto& [logical, physical] : LOGICAL_NAMED)
        if (b.keycode == logical) return named(physical);
    // These bounds are the visible ASCII characters: 'q' is 113 and gives "Q". Space, 32, has
    // already matched in the table above.
    if (b.keycode > 32 && b.keycode < 127)
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(b.keycode))));
    return SDL_GetKeyName(static_cast<SDL_Keycode>(b.keycode));
}

// Part of a word: an ASCII letter or digit, or any byte of a longer UTF-8 character.
bool wordish(char c) {
    const auto u = static_cast<unsigned char>(c);
    // An 'ñ' is two bytes, both 0x80 or higher, so a letter next to it does not count as a word of
    // its own.
    return u >= 0x80 || std::isalnum(u);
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
        // A key whose name comes out empty is passed over, so a later binding can still supply
        // one. A mouse binding, in contrast, ends the search.
        if (b.is_key()) {
            std::string name = name_of_key(b);
            if (!name.empty()) return name;
        }
    }
    return none;
}

// Reads the text once and writes to a new string, so inserted names are not scanned again: with Q
// and E swapped, "Q, E" becomes "E, Q" rather than changing back.
std::string KeyNames::in_text(const std::string& text,
                              const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (i == 0 || !wordish(text[i - 1])) {
            for (const auto& [letter, action] : keys) {
                const std::size_t end = i + letter.size();
                // An empty letter would match at every position without moving i forward, and the
                // loop would not end.
                if (letter.empty() || text.compare(i, letter.size(), letter) != 0) continue;
                // With E in the list, "Esc" stays whole because an 's' follows the E.
                if (end < text.size() && wordish(text[end])) continue;
                // The letter itself is the fallback, so an action with nothing bound leaves the
                // text as it was.
                out += of(action, letter);
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace virla
