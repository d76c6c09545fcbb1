#pragma once
// The parchment box that follows the pointer over an item, and the texts that
// describe items everywhere: the description lines, technique, jewel and set lines,
// the comparison with what is worn, and the name tables of slots and values.
#include <map>
#include <string>
#include <vector>

#include "engine/ui/containers.h"
#include "engine/ui/rich_text.h"

namespace virla {

class CharacterState;
class ItemInstance;
struct ItemDef;
struct SetDef;

class ItemTooltip : public PanelContainer {
public:
    static constexpr float MIN_WIDTH = 250.0f;
    static constexpr float MAX_WIDTH = 380.0f;
    // Marked texts by key.
    static const std::map<std::string, std::string> SLOT_NAMES;
    static const std::map<std::string, std::string> VALUE_NAMES;
    static const std::map<std::string, std::string> QUALITY_TEXTS;
    static const std::vector<std::string> PERCENT_VALUES;
    static const std::vector<std::string> PERCENT_QUALITIES;
    static const std::vector<std::string> ATTRIBUTE_ORDER;

    ItemTooltip();

    void show_lines(const std::vector<std::string>& lines);
    RichTextLabel* label() const { return label_; }
    // Stops following the pointer and stays at that place.
    void pin(glm::vec2 at);
    bool pinned() const { return pinned_; }

    // Lines describing the item for the character; `worn` leaves out the comparison.
    static std::vector<std::string> describe(const ItemInstance& item, const CharacterState& character, bool worn);
    static std::vector<std::string> technique_lines(const ItemDef& item, const CharacterState& character);
    static std::vector<std::string> jewel_lines(const ItemDef& item);
    static std::vector<std::string> bonus_lines(const SetDef& set, int64_t worn);
    static std::string comparison(const ItemInstance& item, const CharacterState& character);
    static std::string quality_text(const std::string& key, double value);
    static std::string num(double value);
    static std::string num_mult(double value);
    static std::string note(const Color& color, const std::string& text);
    // The translated entry of a name table, or the key itself.
    static std::string name_in(const std::map<std::string, std::string>& table, const std::string& key);

protected:
    void process(double delta) override;

private:
    RichTextLabel* label_;
    bool pinned_ = false;
};

}  // namespace virla
