#pragma once
// The village's quest givers and their quests: who offers a quest, from which level
// and after which other quest, its texts, its goal and its reward.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"

namespace virla {

class QuestGiverDef {
public:
    std::string id;
    std::string name;   // translated
    std::string title;  // translated: what the giver is, shown with the name

    static constexpr std::array<std::string_view, 3> KEYS = {"id", "name", "title"};

    static std::shared_ptr<QuestGiverDef> from_dict(const Json& d, ErrorList& errors);

    // "name" and "title"; nullptr for any other field.
    std::string* text_field(std::string_view field);
};

class QuestDef {
public:
    std::string id;
    std::string giver;        // quest giver id
    int64_t level = 1;        // offered from this level; its xp need sets the reward
    std::string after;        // quest to finish first, "" for none
    std::string name;         // translated
    std::string text;         // translated: said while offered and active
    std::string done_text;    // translated: said once the goal is reached
    std::string mob;          // species of the goal
    int64_t count = 1;        // kills needed (1 for a boss goal)
    bool boss = false;        // the goal is the species' boss
    double reward_xp = 0.0;   // share of the xp needed at `level`, 0 to 2
    int64_t reward_gold = 0;
    std::vector<Json> reward_items;  // {"id": text, "count": whole number}, in file order

    static constexpr std::array<std::string_view, 9> KEYS = {
        "id", "giver", "level", "after", "name", "text", "done_text", "goal", "reward"};
    static constexpr std::array<std::string_view, 3> GOAL_KEYS = {"kill", "count", "boss"};
    static constexpr std::array<std::string_view, 3> REWARD_KEYS = {"xp", "gold", "items"};
    static constexpr std::array<std::string_view, 2> ITEM_KEYS = {"id", "count"};

    static std::shared_ptr<QuestDef> from_dict(const Json& d, ErrorList& errors);

    // "name", "text" and "done_text"; nullptr for any other field.
    std::string* text_field(std::string_view field);
};

}  // namespace virla
