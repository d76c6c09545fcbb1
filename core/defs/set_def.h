#pragma once
// One armour set of "sets.json": bonus tiers by the number of worn pieces.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/util/json.h"

namespace virla {

struct SetDef {
    using Values = nlohmann::ordered_map<std::string, double>;

    // One bonus tier: reached at `pieces` worn pieces.
    struct Bonus {
        int pieces = 0;
        Values values;
    };

    std::string id;
    std::string name;
    std::vector<std::string> pieces;  // armour item ids, in file order
    std::string path;                 // talent path id, "" when none
    std::vector<Bonus> bonuses;       // tiers in file order, counts strictly growing

    static constexpr std::array<std::string_view, 5> KEYS = {"id", "name", "pieces", "bonuses", "path"};
    static constexpr std::array<std::string_view, 9> VALUE_KEYS = {
        "armor", "str", "agi", "ene", "vit", "def", "companion_dmg", "barrier", "block"};

    // Reads one set object; nullptr when it added any message to `errors`.
    static std::shared_ptr<SetDef> from_dict(const Json& d, ErrorList& errors);

    // The summed values of every tier that `count` worn pieces reach.
    Values values_for(int count) const;

    // The translatable text field of that name, or nullptr.
    std::string* text_field(std::string_view field);
};

}  // namespace virla
