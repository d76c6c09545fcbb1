#pragma once
// Small icons painted pixel by pixel in code: the two sex symbols, the slider knob
// and the slider tick. Each is painted once and shared.
#include <map>
#include <string>

#include "engine/render/texture.h"

namespace virla {

class DrawnIcons {
public:
    DrawnIcons() = delete;

    static constexpr int SYMBOL_SIZE = 22;
    static constexpr float STROKE = 2.4f;
    static constexpr int KNOB_SIZE = 18;
    static const std::map<std::string, Color> SYMBOL_COLORS;

    // The symbol of "male" or "female"; null for any other id.
    static TexturePtr sex_symbol(const std::string& id);
    // The gold slider knob with a dark wood rim (lighter when highlighted).
    static TexturePtr knob(bool highlight = false);
    // A 2 × 12 tick mark.
    static TexturePtr tick();
};

}  // namespace virla
