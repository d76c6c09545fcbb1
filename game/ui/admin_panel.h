#pragma once
// The in-game test panel. For now the part the game menu leans on: opening it and
// the placement of its gear button.
#include <string>

#include "engine/ui/control.h"

namespace virla {

class AdminPanel : public CanvasLayer {
public:
    // The gear button: a GEAR-sized square whose right edge lies EDGE from the
    // screen's right edge and whose bottom lies ABOVE_XP above the screen's bottom.
    static constexpr int EDGE = 12;
    static constexpr int GEAR = 42;
    static constexpr int ABOVE_XP = 24;
    static constexpr int LAYER = 4;

    AdminPanel();

    bool is_open() const { return open_; }
    // Shows the panel when hidden (gear pressed, values refreshed at once), plays
    // "click" and logs; nothing when already shown.
    void open();

protected:
    // Brings the shown values up to date.
    virtual void refresh() {}

private:
    bool open_ = false;
};

}  // namespace virla
