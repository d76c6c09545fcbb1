/*
 * Converts one SDL event at a time into engine input events, appended to the caller's list, and at
 * most one window notice, which is returned. Three things persist between calls: the mask of held
 * mouse buttons, the finger-id to index map, and the window size used to scale touches. Events
 * must therefore arrive in SDL's order, and the size must be set before the first touch or
 * positions stay in the 0..1 range. Events with no counterpart here leave the list untouched and
 * give a NONE notice.
 */
#include "engine/platform/sdl_events.h"

#include <SDL_keyboard.h>
#include <SDL_mouse.h>
#include <SDL_touch.h>

#include <cmath>

namespace virla {

// Buttons beyond the five known ones become NONE, which translate() drops before touching the held
// mask.
MouseButton EventTranslator::button_of(std::uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::LEFT;
        case SDL_BUTTON_RIGHT: return MouseButton::RIGHT;
        case SDL_BUTTON_MIDDLE: return MouseButton::MIDDLE;
        case SDL_BUTTON_X1: return MouseButton::X1;
        case SDL_BUTTON_X2: return MouseButton::X2;
        default: return MouseButton::NONE;
    }
}

// Each KMOD mask covers the left and right key together, so either side sets the flag.
Modifiers EventTranslator::mods_of(std::uint16_t m) {
    Modifiers out;
    out.shift = (m & KMOD_SHIFT) != 0;
    out.ctrl = (m & KMOD_CTRL) != 0;
    out.alt = (m & KMOD_ALT) != 0;
    out.meta = (m & KMOD_GUI) != 0;
    return out;
}

int EventTranslator::finger_index(std::int64_t finger_id) const {
    auto it = fingers_.find(finger_id);
    return it == fingers_.end() ? -1 : it->second;
}

WindowNotice EventTranslator::translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
    WindowNotice notice;
    switch (ev.type) {
        case SDL_QUIT: notice.kind = WindowNotice::Kind::CLOSE; break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE: notice.kind = WindowNotice::Kind::CLOSE; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: notice.kind = WindowNotice::Kind::FOCUS_GAINED; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    notice.kind = WindowNotice::Kind::FOCUS_LOST;
                    // Releases that happen while another window has the focus may not reach us, so
                    // the held mask restarts empty; otherwise later motion events would report a
                    // button as still down.
                    mask_ = 0;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    notice.kind = WindowNotice::Kind::RESIZED;
                    notice.width = ev.window.data1;
                    notice.height = ev.window.data2;
                    // Kept for the touch cases below: at 1280 wide, a finger at x = 0.5 lands on
                    // pixel 640.
                    size_ = {notice.width, notice.height};
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEvent e = InputEvent::key(ev.key.keysym.scancode, ev.type == SDL_KEYDOWN, mods_of(ev.key.keysym.mod),
                                           ev.key.repeat != 0);
            // The scancode names the physical key, whereas the keycode follows the keyboard
            // layout; the event carries both.
            e.keycode = ev.key.keysym.sym;
            out.push_back(std::move(e));
            break;
        }
        case SDL_TEXTINPUT: out.push_back(InputEvent::text_input(ev.text.text)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // touches are emulated by Input itself
            MouseButton b = button_of(ev.button.button);
            if (b == MouseButton::NONE) break;
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            // Updated before the event is built, so a press carries a mask that includes its own
            // button and a release one that no longer does.
            mask_ = down ? (mask_ | mouse_mask(b)) : (mask_ & ~mouse_mask(b));
            InputEvent e = InputEvent::mouse_button(b, down, {float(ev.button.x), float(ev.button.y)}, mask_);
            // Exactly 2, and on the press alone: a third quick click counts 3 and is not another
            // double click.
            e.double_click = down && ev.button.clicks == 2;
            // SDL's mouse button events carry no modifiers, so the current keyboard state is asked
            // for instead.
            e.mods = mods_of(static_cast<std::uint16_t>(SDL_GetModState()));
            out.push_back(std::move(e));
            break;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back(InputEvent::mouse_motion({float(ev.motion.x), float(ev.motion.y)},
                                                   {float(ev.motion.xrel), float(ev.motion.yrel)}, mask_));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            int x = 0, y = 0;
            // The wheel event is placed at the pointer's position as SDL last knew it.
            SDL_GetMouseState(&x, &y);
            float sy = ev.wheel.preciseY, sx = ev.wheel.preciseX;
            // Flipped ("natural") scrolling reports opposite signs; undoing it here gives one
            // meaning of up and down on every system.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                sy = -sy;
                sx = -sx;
            }
            // A wheel has no held state, so each step is a press followed at once by its release,
            // and the held mask is not involved. The amount is passed as a positive size because
            // the button already tells the direction: sy = -1.5 gives WHEEL_DOWN with 1.5. A
            // diagonal scroll makes two such pairs.
            auto step = [&](MouseButton b, float amount) {
                out.push_back(InputEvent::wheel(b, true, {float(x), float(y)}, amount));
                out.push_back(InputEvent::wheel(b, false, {float(x), float(y)}, amount));
            };
            if (sy > 0) step(MouseButton::WHEEL_UP, sy);
            if (sy < 0) step(MouseButton::WHEEL_DOWN, -sy);
            if (sx > 0) step(MouseButton::WHEEL_RIGHT, sx);
            if (sx < 0) step(MouseButton::WHEEL_LEFT, -sx);
            break;
        }
        case SDL_FINGERDOWN: {
            auto taken = [this](int index) {
                for (const auto& [id, i] : fingers_)
                    if (i == index) return true;
                return false;
            };
            // Takes the lowest index not in use. With fingers 0 and 1 down, lifting 0 and touching
            // again gives 0 to the new finger while the other keeps 1.
            int index = 0;
            while (taken(index)) ++index;
            fingers_[ev.tfinger.fingerId] = index;
            out.push_back(InputEvent::touch(index, true, {ev.tfinger.x * size_.x, ev.tfinger.y * size_.y}));
            break;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(ev.tfinger.fingerId);
            // A release for an id that is not in the map is ignored, so no touch end goes out
            // without its start.
            if (it == fingers_.end()) break;
            int index = it->second;
            // The index is copied out first, since erasing invalidates the iterator; from here the
            // index is free for the next finger.
            fingers_.erase(it);
            out.push_back(InputEvent::touch(index, false, {ev.tfinger.x * size_.x, ev.tfinger.y * size_.y}));
            break;
        }
        case SDL_FINGERMOTION: {
            int index = finger_index(ev.tfinger.fingerId);
            if (index < 0) break;
            out.push_back(InputEvent::drag(index, {ev.tfinger.x * size_.x, ev.tfinger.y * size_.y},
                                           {ev.tfinger.dx * size_.x, ev.tfinger.dy * size_.y}));
            break;
        }
        default: break;
    }
    return notice;
}

}  // namespace virla
