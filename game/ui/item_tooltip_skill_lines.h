#pragma once
// The description lines of a skill (mana, cooldown, what it does, what makes it
// stronger), translated, shared by the item tooltip and the skill bar.
#include <map>
#include <string>
#include <vector>

namespace virla {

struct SkillDef;

class SkillLines {
public:
    SkillLines() = delete;
    // Marked texts of the blessing stats; %s takes the value.
    static const std::map<std::string, std::string> BUFF_TEXT;
    // Blessing stats given as fractions, shown as percent.
    static const std::vector<std::string> BUFF_PERCENT;
    static std::vector<std::string> lines(const SkillDef& skill);
};

}  // namespace virla
