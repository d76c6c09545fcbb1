#pragma once
// Turns SDL's events into our input events and window notices.
#include <SDL_events.h>

#include <cstdint>
#include <map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input_event.h"

namespace virla {

struct WindowNotice {
    enum class Kind { NONE, CLOSE, FOCUS_GAINED, FOCUS_LOST, RESIZED };
    Kind kind = Kind::NONE;
    int width = 0;
    int height = 0;
};

class EventTranslator {
public:
    // Window size in pixels, for touch positions (SDL gives them as 0..1).
    void set_window_size(int width, int height) { size_ = {width, height}; }

    // Appends the input events one SDL event makes (none, one, or a wheel's
    // press and release) and returns the window notice it carries.
    WindowNotice translate(const SDL_Event& event, std::vector<InputEvent>& out);

    // Finger index of a touch id (the lowest free index while it is down; -1 when unknown).
    int finger_index(std::int64_t finger_id) const;

private:
    static MouseButton button_of(std::uint8_t sdl_button);
    static Modifiers mods_of(std::uint16_t sdl_mod);

    glm::ivec2 size_{1, 1};
    std::map<std::int64_t, int> fingers_;
    int mask_ = 0;
};

}  // namespace virla
