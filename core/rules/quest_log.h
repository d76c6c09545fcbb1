#pragma once
// A character's quests: those under way with their kill counts, and those turned in.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/rules/game_data.h"
#include "core/util/json.h"

namespace virla {

class QuestLog {
public:
    static constexpr std::array<std::string_view, 2> KEYS = {"active", "done"};

    using Quest = std::shared_ptr<QuestDef>;
    using QuestList = std::vector<Quest>;
    // Quest id -> kills counted, in the order of acceptance.
    using ActiveMap = nlohmann::ordered_map<std::string, int64_t>;

    ActiveMap active;
    std::vector<std::string> done;

    // The giver's open quests offered at this level, in data order.
    QuestList available(const QuestMap& quests, std::string_view giver, int64_t level) const;
    // The giver's open quest of lowest level above this one (first in data order on a tie).
    Quest upcoming(const QuestMap& quests, std::string_view giver, int64_t level) const;
    // The giver's active quests, and those of them that are complete.
    QuestList taken_from(const QuestMap& quests, std::string_view giver) const;
    QuestList ready_for(const QuestMap& quests, std::string_view giver) const;

    // Neither active nor done, with its previous quest done.
    bool is_open(const QuestDef& quest) const;
    bool is_active(std::string_view quest_id) const;
    bool is_done(std::string_view quest_id) const;

    bool accept(const QuestDef& quest);
    void abandon(std::string_view quest_id);
    int64_t progress(std::string_view quest_id) const;
    bool is_complete(const QuestDef& quest) const;

    // Counts one kill of a species; returns the quests it advanced.
    QuestList on_kill(const QuestMap& quests, std::string_view mob_id, bool boss);
    // An active, incomplete boss quest names this species.
    bool wants_boss(const QuestMap& quests, std::string_view mob_id) const;
    bool turn_in(const QuestDef& quest);

    bool is_empty() const { return active.empty() && done.empty(); }
    // Forgets ids the quest data no longer has.
    void drop_unknown(const QuestMap& quests);

    Json to_dict() const;
    // Reads the record under the reader; problems go to the reader's list.
    static QuestLog from_reader(const DictReader& reader);

    bool operator==(const QuestLog& other) const {
        return active == other.active && done == other.done;
    }
};

}  // namespace virla
