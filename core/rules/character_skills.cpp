// Techniques a character knows and the skill keys of each weapon tree.
#include <algorithm>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/rules/character_state.h"

namespace virla {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// A talent that grants the skill is enough on its own. Otherwise the learned list is not the last
// word: the points are checked again on every call, so a technique stops counting after a talent
// reset and counts again once the points are back, while learned_skills stays as it was.
bool CharacterState::knows_skill(const ProgressionConfig& cfg, std::string_view skill_id) const {
    if (Talents::knows(talent_defs(cfg), talents, skill_id)) return true;
    if (!contains(learned_skills, skill_id)) return false;
    ItemDefPtr item = technique_item(skill_id);
    // With no remembered item, or an item tied to no tree, there are no points to compare and the
    // learned entry alone decides.
    if (!item || item->tree.empty()) return true;
    // Asks for at least one point in the tree even when path_points is 0, which the last
    // comparison would let through.
    if (points_in_tree(item->tree) <= 0) return false;
    int64_t points = item->teaches_path.empty() ? points_in_tree(item->tree)
                                                : points_in_path(cfg, item->teaches_path);
    return points >= Techniques::path_points(*item);
}

ItemDefPtr CharacterState::technique_item(std::string_view skill_id) const {
    auto it = technique_items_.find(std::string(skill_id));
    return it == technique_items_.end() ? nullptr : it->second;
}

std::string CharacterState::can_learn(const ProgressionConfig& cfg, const ItemDefPtr& item) const {
    if (!item || !item->is_technique()) return std::string(Techniques::ERR_NOT_TECHNIQUE);
    std::vector<std::string> known = learned_skills;
    // Goes into a local copy, so the check sees a skill granted by talents as already known
    // without the record changing.
    if (Talents::knows(talent_defs(cfg), talents, item->teaches)) known.push_back(item->teaches);
    // -1 means the item names no path, which keeps it apart from a named path holding 0 points.
    int64_t camino = item->teaches_path.empty() ? -1 : points_in_path(cfg, item->teaches_path);
    return Techniques::check(item.get(), known, level, attributes(cfg), points_in_tree(item->tree), camino);
}

// Runs can_learn itself and changes nothing on a refusal. Taking the item or the gold is left to
// the callers.
std::string CharacterState::learn(const ProgressionConfig& cfg, const ItemDefPtr& item) {
    std::string code = can_learn(cfg, item);
    if (!code.empty()) return code;
    learned_skills.push_back(item->teaches);
    // knows_skill finds the point requirement through this entry; without it the learned skill
    // would pass with no points at all.
    technique_items_[item->teaches] = item;
    int key = Techniques::free_key(bar_of(item->tree));
    // Key 3 fills stored[2]. Without a free key the technique is still learned, only not placed.
    if (key > 0) {
        std::vector<std::string> stored = skill_bar.count(item->tree) ? skill_bar[item->tree]
                                                                      : std::vector<std::string>{};
        // Grows a short list and never cuts a long one. The added entries are "", which bar_of
        // reads as the starter skill.
        stored.resize(std::max<size_t>(stored.size(), Techniques::BAR_KEYS.size()));
        stored[static_cast<size_t>(key - 1)] = item->teaches;
        skill_bar[item->tree] = std::move(stored);
    }
    return "";
}

std::string CharacterState::use_technique(const ProgressionConfig& cfg, int64_t index) {
    ItemPtr item = inventory.get_item(index);
    if (!item) return Inventory::ERR_EMPTY;
    std::string code = learn(cfg, item->def);
    // Removed only after learn succeeds, so a refused technique stays in the bag.
    if (code.empty()) inventory.remove(index, 1);
    return code;
}

std::string CharacterState::learn_from_master(const ProgressionConfig& cfg, const ItemDefPtr& item) {
    std::string code = can_learn(cfg, item);
    // Refusals of the technique come before the gold check, and both come before payment. The
    // check inside learn is not passed the gold, so paying first does not alter its answer.
    if (!code.empty()) return code;
    if (item->price > gold) return std::string(ERR_GOLD);
    gold -= item->price;
    return learn(cfg, item);
}

std::string CharacterState::starter_skill(std::string_view tree, int key, const SkillMap& skills) const {
    auto skill = SkillDef::find(skills, tree, key);
    return skill ? skill->id : "";
}

// Turns stored entries into what the keys hold: "-" becomes empty, "" or a missing entry becomes
// the starter skill, and other ids stay. The result has one entry for each of BAR_KEYS.
std::vector<std::string> CharacterState::bar_of(std::string_view tree, const SkillMap& skills) const {
    std::vector<std::string> out(Techniques::BAR_KEYS.size());
    auto stored = skill_bar.find(std::string(tree));
    for (size_t i = 0; i < out.size(); ++i) {
        std::string entry;
        if (stored != skill_bar.end() && i < stored->second.size()) entry = stored->second[i];
        if (entry == BAR_NONE) {
            entry.clear();
        } else if (entry.empty()) {
            entry = starter_skill(tree, Techniques::BAR_KEYS[i], skills);
        }
        out[i] = std::move(entry);
    }
    return out;
}

// Answers "" both for a key outside the bar and for a key with nothing on it.
std::string CharacterState::bar_skill(std::string_view tree, int key, const SkillMap& skills) const {
    int index = Techniques::bar_index(key);
    if (index < 0) return "";
    return bar_of(tree, skills)[static_cast<size_t>(index)];
}

// The inverse of bar_of, and it needs the same skills map, since entries are compared with the
// starters found there. A starter is stored as "", and a bar made only of defaults is not stored
// at all.
void CharacterState::store_bar(std::string_view tree, const std::vector<std::string>& resolved,
                               const SkillMap& skills) {
    std::vector<std::string> stored(Techniques::BAR_KEYS.size());
    bool all_default = true;
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string entry = i < resolved.size() ? resolved[i] : "";
        if (entry == starter_skill(tree, Techniques::BAR_KEYS[i], skills)) {
            stored[i] = "";
        } else {
            // A key emptied on purpose needs the mark, because a stored "" would bring the starter
            // back.
            stored[i] = entry.empty() ? std::string(BAR_NONE) : entry;
            all_default = false;
        }
    }
    if (all_default) {
        skill_bar.erase(std::string(tree));
    } else {
        skill_bar[std::string(tree)] = std::move(stored);
    }
}

std::string CharacterState::assign_skill(int key, const SkillDef* skill, std::string_view tree,
                                         const SkillMap& skills) {
    int index = Techniques::bar_index(key);
    if (index < 0) return "key";
    size_t at = static_cast<size_t>(index);
    // A bar is stored only under one of the four tree ids, the only keys the reader takes.
    if (!tree.empty() && !in_vocab(Formulas::TREES, tree)) return "tree";
    // A null skill clears the key. That needs a tree to name the bar; with none given, nothing
    // changes.
    if (!skill) {
        if (!tree.empty()) {
            std::vector<std::string> bar = bar_of(tree, skills);
            bar[at].clear();
            store_bar(tree, bar, skills);
        }
        return "";
    }
    // Skills whose own key is 1 or 2 need no learning. For the rest only the learned list counts,
    // not the points knows_skill asks for.
    if (!contains(learned_skills, skill->id) && skill->key != 1 && skill->key != 2) return "unknown";
    std::string bar_tree = tree.empty() ? skill->tree : std::string(tree);
    // Only support skills may sit on the bar of another tree.
    if (bar_tree != skill->tree && !skill->is_support()) return "tree";
    // Needed again because bar_tree may have come from the skill, which the check at the top did
    // not cover.
    if (!in_vocab(Formulas::TREES, bar_tree)) return "tree";
    std::vector<std::string> bar = bar_of(bar_tree, skills);
    for (size_t j = 0; j < bar.size(); ++j) {
        // A skill already on another key trades places: with a, b, c on the bar, putting c on the
        // first key gives c, b, a. bar[at] must therefore be overwritten only after the loop.
        if (j != at && bar[j] == skill->id) bar[j] = bar[at];
    }
    bar[at] = skill->id;
    store_bar(bar_tree, bar, skills);
    return "";
}

// Clears the three fields learn writes, together, so no remembered item or key entry outlives its
// skill. Every bar falls back to its starters; talents are untouched.
void CharacterState::reset_techniques() {
    learned_skills.clear();
    skill_bar.clear();
    technique_items_.clear();
}

}  // namespace virla
