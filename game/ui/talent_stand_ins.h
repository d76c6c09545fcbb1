#pragma once
// Stand-ins for what the talent, character, guide and catalog windows borrow from the
// HUD (tree names, skill icons and lines) and the inventory windows (item cells, item
// icons, item tooltips). Everything borrowed lives here, in one place, until those
// windows take over.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/item_instance.h"
#include "engine/render/texture.h"
#include "engine/ui/containers.h"

namespace virla {

class CharacterState;
class RichTextLabel;
struct ItemDef;
struct SetDef;
struct SkillDef;

namespace stand_in {

// Long names of the weapon trees ("Virla de la Espada"...), and the text for none.
extern const std::map<std::string, std::string> TREE_NAMES;
extern const char* const NO_PATH;
// The weapon phrase of a tree ("con espada"...).
extern const std::map<std::string, std::string> WEAPON_IN_HAND;
// The size of an inventory cell.
inline constexpr float CELL = 44.0f;
// Whether the in-game test panel exists.
inline bool admin_enabled = true;

// An empty item cell: children "Icon" (texture), "Count" (label) and "Hint" (label, hidden).
std::unique_ptr<Control> make_slot(float size);
// Shows an item (or none) in a cell: icon, count, rarity border, warning look.
void show_item(Control* cell, const ItemPtr& item, bool warn = false);
// The icon of an item definition.
TexturePtr item_icon(const ItemDef& def);
// Tooltip lines of an item instance (rich text).
std::vector<std::string> describe_item(const ItemInstance& item, const CharacterState* character, bool worn);
// The requirement lines of a technique item (level, attributes, oath, path points).
std::vector<std::string> technique_requirements(const ItemDef& item, const CharacterState& character);
// A set's bonus lines with that many pieces worn.
std::vector<std::string> bonus_lines(const SetDef& set, int count);
// Number text with one decimal at most.
std::string num(double value);
// A skill's lines as the skill bar tells them: cost, cooldown, what it does, scaling.
std::vector<std::string> skill_lines(const SkillDef& skill);
// The icon of a skill as a skill key shows it; null skill: the empty key.
TexturePtr skill_icon(const SkillDef* skill);

// The test panel's actions that the sample chest calls. Learns every technique skill of
// the data that the character does not know, each on a free technique key of its tree;
// the number learned by this call.
int64_t learn_all_techniques(CharacterState& character);
// Rank 1 of every oath still at rank 0, without spending points; the first sworn tree
// becomes the virla when there is none. The number of oaths given.
int64_t swear_all_paths(CharacterState& character);

// The tooltip panel: rich-text lines in a parchment panel that follows the mouse.
class TooltipPanel : public PanelContainer {
public:
    TooltipPanel();
    void show_lines(const std::vector<std::string>& lines);
    // Stops following the mouse and stays at that place.
    void pin(glm::vec2 at);
    bool pinned() const { return pinned_; }
    RichTextLabel* text() const { return text_; }
    void follow(glm::vec2 mouse);

protected:
    void process(double delta) override;

private:
    RichTextLabel* text_;
    bool pinned_ = false;
};

}  // namespace stand_in
}  // namespace virla
