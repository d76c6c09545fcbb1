#pragma once
// The in-game test panel. For now the part the game menu leans on (opening it and
// the placement of its gear button) and the operations other windows reuse.
#include <cstdint>
#include <string>

#include "engine/ui/control.h"

namespace virla {

class CharacterState;

class AdminPanel : public CanvasLayer {
public:
    // The gear button: a GEAR-sized square whose right edge lies EDGE from the
    // screen's right edge and whose bottom lies ABOVE_XP above the screen's bottom.
    static constexpr int EDGE = 12;
    static constexpr int GEAR = 42;
    static constexpr int ABOVE_XP = 24;
    static constexpr int LAYER = 4;
    // Whether the world creates the panel (the guide tells of it only then).
    static inline bool ENABLED = true;

    // Learns every technique of the data not yet learned, each on a free technique key
    // of its tree, with no requirement tested; the number of techniques in the data.
    static int64_t learn_all_techniques(CharacterState& character, int64_t* newly_learned = nullptr);
    // Rank 1 of every oath still at rank 0 (trees in order), without spending points; the
    // first such tree becomes the virla when there is none. The number of oaths given.
    static int64_t swear_all_paths(CharacterState& character);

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
