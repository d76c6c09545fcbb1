#pragma once
// Key codes. A physical key is its position on the keyboard (the same on every
// layout); a logical key is what the layout prints on it. Both use SDL's numbering.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace virla {

using KeyCode = std::int32_t;

namespace key {
// Physical keys.
inline constexpr KeyCode NONE = SDL_SCANCODE_UNKNOWN;
inline constexpr KeyCode A = SDL_SCANCODE_A, B = SDL_SCANCODE_B, C = SDL_SCANCODE_C, D = SDL_SCANCODE_D,
                         E = SDL_SCANCODE_E, F = SDL_SCANCODE_F, G = SDL_SCANCODE_G, H = SDL_SCANCODE_H,
                         I = SDL_SCANCODE_I, J = SDL_SCANCODE_J, K = SDL_SCANCODE_K, L = SDL_SCANCODE_L,
                         M = SDL_SCANCODE_M, N = SDL_SCANCODE_N, O = SDL_SCANCODE_O, P = SDL_SCANCODE_P,
                         Q = SDL_SCANCODE_Q, R = SDL_SCANCODE_R, S = SDL_SCANCODE_S, T = SDL_SCANCODE_T,
                         U = SDL_SCANCODE_U, V = SDL_SCANCODE_V, W = SDL_SCANCODE_W, X = SDL_SCANCODE_X,
                         Y = SDL_SCANCODE_Y, Z = SDL_SCANCODE_Z;
inline constexpr KeyCode NUM_1 = SDL_SCANCODE_1, NUM_2 = SDL_SCANCODE_2, NUM_3 = SDL_SCANCODE_3,
                         NUM_4 = SDL_SCANCODE_4, NUM_5 = SDL_SCANCODE_5, NUM_6 = SDL_SCANCODE_6,
                         NUM_7 = SDL_SCANCODE_7, NUM_8 = SDL_SCANCODE_8, NUM_9 = SDL_SCANCODE_9,
                         NUM_0 = SDL_SCANCODE_0;
inline constexpr KeyCode F1 = SDL_SCANCODE_F1, F2 = SDL_SCANCODE_F2, F3 = SDL_SCANCODE_F3, F4 = SDL_SCANCODE_F4,
                         F5 = SDL_SCANCODE_F5, F6 = SDL_SCANCODE_F6, F7 = SDL_SCANCODE_F7, F8 = SDL_SCANCODE_F8,
                         F9 = SDL_SCANCODE_F9, F10 = SDL_SCANCODE_F10, F11 = SDL_SCANCODE_F11,
                         F12 = SDL_SCANCODE_F12;
inline constexpr KeyCode ESCAPE = SDL_SCANCODE_ESCAPE, ENTER = SDL_SCANCODE_RETURN,
                         KP_ENTER = SDL_SCANCODE_KP_ENTER, SPACE = SDL_SCANCODE_SPACE, TAB = SDL_SCANCODE_TAB,
                         BACKSPACE = SDL_SCANCODE_BACKSPACE, DELETE = SDL_SCANCODE_DELETE,
                         INSERT = SDL_SCANCODE_INSERT, HOME = SDL_SCANCODE_HOME, END = SDL_SCANCODE_END,
                         PAGE_UP = SDL_SCANCODE_PAGEUP, PAGE_DOWN = SDL_SCANCODE_PAGEDOWN,
                         LEFT = SDL_SCANCODE_LEFT, RIGHT = SDL_SCANCODE_RIGHT, UP = SDL_SCANCODE_UP,
                         DOWN = SDL_SCANCODE_DOWN, GRAVE = SDL_SCANCODE_GRAVE, MINUS = SDL_SCANCODE_MINUS,
                         EQUALS = SDL_SCANCODE_EQUALS, COMMA = SDL_SCANCODE_COMMA,
                         PERIOD = SDL_SCANCODE_PERIOD, SLASH = SDL_SCANCODE_SLASH;
inline constexpr KeyCode LSHIFT = SDL_SCANCODE_LSHIFT, RSHIFT = SDL_SCANCODE_RSHIFT,
                         LCTRL = SDL_SCANCODE_LCTRL, RCTRL = SDL_SCANCODE_RCTRL, LALT = SDL_SCANCODE_LALT,
                         RALT = SDL_SCANCODE_RALT, LMETA = SDL_SCANCODE_LGUI, RMETA = SDL_SCANCODE_RGUI;
inline constexpr int COUNT = SDL_NUM_SCANCODES;
}  // namespace key

// The name to show for a physical key: what the current layout prints on it
// ("W", "Left Shift", "Escape"); "" for no key.
std::string key_name(KeyCode physical);
// The physical key of a name as key_name gives it (or SDL's own key names); 0 when unknown.
KeyCode key_from_name(std::string_view name);
// The logical key the current layout puts on a physical key.
KeyCode logical_of(KeyCode physical);
bool is_modifier_key(KeyCode physical);

}  // namespace virla
