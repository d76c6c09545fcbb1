/*
 * Translates between physical keys, logical keys and display names through SDL's keyboard tables.
 * The answers follow the layout SDL reports at the time of the call, so they can change when the
 * user switches layouts.
 */
#include "engine/input/keys.h"

#include <SDL_keyboard.h>

namespace virla {

KeyCode logical_of(KeyCode physical) {
    // Codes outside SDL's scancode table, and 0 for no key, are turned away before the cast.
    if (physical <= 0 || physical >= key::COUNT) return 0;
    auto sc = static_cast<SDL_Scancode>(physical);
    SDL_Keycode k = SDL_GetKeyFromScancode(sc);
    if (k != SDLK_UNKNOWN) return k;
    // Without a video system SDL has no layout yet: use the US names.
    const char* name = SDL_GetScancodeName(sc);
    return (name && *name) ? SDL_GetKeyFromName(name) : 0;
}

std::string key_name(KeyCode physical) {
    if (physical <= 0 || physical >= key::COUNT) return "";
    auto sc = static_cast<SDL_Scancode>(physical);
    SDL_Keycode k = SDL_GetKeyFromScancode(sc);
    if (k != SDLK_UNKNOWN) {
        const char* n = SDL_GetKeyName(k);
        // Some keys have a logical code but an empty name; those fall through to the scancode's
        // name.
        if (n && *n) return n;
    }
    const char* n = SDL_GetScancodeName(sc);
    return n ? n : "";
}

KeyCode key_from_name(std::string_view name) {
    if (name.empty()) return 0;
    // SDL needs a null-terminated name, which a string_view does not promise.
    std::string s(name);
    SDL_Scancode sc = SDL_GetScancodeFromName(s.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) return sc;
    SDL_Keycode k = SDL_GetKeyFromName(s.c_str());
    return k != SDLK_UNKNOWN ? SDL_GetScancodeFromKey(k) : 0;
}

bool is_modifier_key(KeyCode physical) {
    switch (physical) {
        case key::LSHIFT:
        case key::RSHIFT:
        case key::LCTRL:
        case key::RCTRL:
        case key::LALT:
        case key::RALT:
        case key::LMETA:
        case key::RMETA: return true;
        default: return false;
    }
}

}  // namespace virla
