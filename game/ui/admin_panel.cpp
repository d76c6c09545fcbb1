#include "game/ui/admin_panel.h"

#include <algorithm>

#include "core/defs/skill_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/rules/talents.h"
#include "core/util/log.h"
#include "game/services/data_registry.h"
#include "game/style/ui_theme.h"

namespace virla {

AdminPanel::AdminPanel() : CanvasLayer("AdminPanel", LAYER) {}

void AdminPanel::open() {
    if (open_) return;
    open_ = true;
    refresh();
    UiTheme::play("click");
    log::info("[admin] panel de prueba abierto");
}

int64_t AdminPanel::learn_all_techniques(CharacterState& character, int64_t* newly_learned) {
    if (newly_learned) *newly_learned = 0;
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->progression) return 0;
    int64_t techniques = 0;
    for (const auto& [id, skill] : data->skills) {
        if (!skill->is_technique()) continue;
        ++techniques;
        if (character.knows_skill(*data->progression, id)) continue;
        if (std::find(character.learned_skills.begin(), character.learned_skills.end(), id) ==
            character.learned_skills.end())
            character.learned_skills.push_back(id);
        if (newly_learned) ++*newly_learned;
        const int key = Techniques::free_key(character.bar_of(skill->tree, data->skills));
        if (key > 0) character.assign_skill(key, skill.get(), skill->tree, data->skills);
    }
    return techniques;
}

int64_t AdminPanel::swear_all_paths(CharacterState& character) {
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->talents) return 0;
    int64_t given = 0;
    for (const auto& [tree_id, tree] : data->talents->trees) {
        if (!tree->root || character.talent_rank(tree->root.get()) > 0) continue;
        character.talents[tree_id][tree->root->id] = 1;
        if (character.path.empty()) character.path = tree_id;
        ++given;
    }
    return given;
}

}  // namespace virla
