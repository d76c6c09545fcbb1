#pragma once
// How a technique is shown: its description lines and its icon cell of the skill atlas,
// shared by the skill bar, the talent window and the item tooltip.
#include <map>
#include <string>
#include <vector>

#include "core/defs/skill_def.h"
#include "engine/render/texture.h"

namespace virla {

class SkillText {
public:
    SkillText() = delete;
    // The atlas cell of the empty slot, and each skill's cell (0 for one without its own).
    static constexpr int EMPTY = 15;
    static const std::map<std::string, int> ICONS;
    // What a buff of each stat reads like ("%s" the amount), and the stats given in percent.
    static const std::map<std::string, std::string> BUFF_TEXT;
    static const std::vector<std::string> BUFF_PERCENT;

    static int icon_of(const std::string& skill_id);
    // The atlas cell of a skill's icon as a picture of its own (null skill: the empty cell).
    static TexturePtr icon_texture(const SkillDef* skill);
    // A skill's description lines.
    static std::vector<std::string> lines(const SkillDef& skill);
};

}  // namespace virla
