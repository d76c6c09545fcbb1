/*
 * Takes quests through their life: accept enters an open quest in active with a count of 0,
 * on_kill raises the count, and turn_in moves the complete quest to done, which can open the quest
 * that names it in its after field. The queries by giver filter the quest data against these two
 * containers and change neither. to_dict and from_reader convert the log to and from its stored
 * form.
 */
#include "core/rules/quest_log.h"

#include <algorithm>

#include "core/defs/quest_def.h"

namespace virla {

bool QuestLog::is_active(std::string_view quest_id) const {
    return active.find(std::string(quest_id)) != active.end();
}

bool QuestLog::is_done(std::string_view quest_id) const {
    return std::find(done.begin(), done.end(), quest_id) != done.end();
}

bool QuestLog::is_open(const QuestDef& quest) const {
    // A quest in done never opens again, so turning in is final.
    if (is_active(quest.id) || is_done(quest.id)) return false;
    return quest.after.empty() || is_done(quest.after);
}

QuestLog::QuestList QuestLog::available(const QuestMap& quests, std::string_view giver,
                                        int64_t level) const {
    QuestList out;
    for (const auto& [id, q] : quests) {
        if (q && q->giver == giver && q->level <= level && is_open(*q)) out.push_back(q);
    }
    return out;
}

QuestLog::Quest QuestLog::upcoming(const QuestMap& quests, std::string_view giver,
                                   int64_t level) const {
    Quest best;
    for (const auto& [id, q] : quests) {
        // Quests at or below this level are left to available, so the two never offer the same
        // quest for one level.
        if (!q || q->giver != giver || q->level <= level || !is_open(*q)) continue;
        if (!best || q->level < best->level) best = q;
    }
    return best;
}

QuestLog::QuestList QuestLog::taken_from(const QuestMap& quests, std::string_view giver) const {
    QuestList out;
    for (const auto& [id, q] : quests) {
        if (q && q->giver == giver && is_active(q->id)) out.push_back(q);
    }
    return out;
}

QuestLog::QuestList QuestLog::ready_for(const QuestMap& quests, std::string_view giver) const {
    QuestList out;
    for (const Quest& q : taken_from(quests, giver)) {
        if (is_complete(*q)) out.push_back(q);
    }
    return out;
}

bool QuestLog::accept(const QuestDef& quest) {
    // This test also stops a second accept from resetting the count of a running quest to 0.
    if (!is_open(quest)) return false;
    active[quest.id] = 0;
    return true;
}

// The count goes with the entry, and the id does not enter done, so the quest can be accepted
// again from 0.
void QuestLog::abandon(std::string_view quest_id) { active.erase(std::string(quest_id)); }

int64_t QuestLog::progress(std::string_view quest_id) const {
    auto it = active.find(std::string(quest_id));
    // An inactive quest reads as 0, just like one freshly accepted; is_active tells them apart.
    return it == active.end() ? 0 : it->second;
}

bool QuestLog::is_complete(const QuestDef& quest) const {
    auto it = active.find(quest.id);
    // Being active is required as well, so a quest that was never accepted is not complete even if
    // its count is 0.
    return it != active.end() && it->second >= quest.count;
}

QuestLog::QuestList QuestLog::on_kill(const QuestMap& quests, std::string_view mob_id, bool boss) {
    QuestList out;
    // One kill advances every matching quest, not just the first.
    for (auto& [id, count] : active) {
        Quest q = quests.get(id);
        if (!q || q->mob != mob_id) continue;
        // Boss quests need a boss kill, while other quests accept both kinds.
        if (q->boss && !boss) continue;
        // The count stops at the goal, so a finished quest is not returned as advanced again.
        if (count >= q->count) continue;
        ++count;
        out.push_back(q);
    }
    return out;
}

bool QuestLog::wants_boss(const QuestMap& quests, std::string_view mob_id) const {
    for (const auto& [id, count] : active) {
        Quest q = quests.get(id);
        if (q && q->boss && q->mob == mob_id && count < q->count) return true;
    }
    return false;
}

bool QuestLog::turn_in(const QuestDef& quest) {
    // A repeated call fails here because the first one erased the active entry, which keeps the id
    // from entering done twice.
    if (!is_complete(quest)) return false;
    active.erase(quest.id);
    done.push_back(quest.id);
    return true;
}

void QuestLog::drop_unknown(const QuestMap& quests) {
    // Copying the survivors in sequence preserves the order of acceptance.
    ActiveMap kept;
    for (const auto& [id, count] : active) {
        if (quests.contains(id)) kept[id] = count;
    }
    active = std::move(kept);
    done.erase(std::remove_if(done.begin(), done.end(),
                              [&](const std::string& id) { return !quests.contains(id); }),
               done.end());
}

Json QuestLog::to_dict() const {
    Json d = Json::object();
    Json a = Json::object();
    for (const auto& [id, count] : active) a[id] = count;
    d["active"] = std::move(a);
    Json list = Json::array();
    for (const std::string& id : done) list.push_back(id);
    d["done"] = std::move(list);
    return d;
}

QuestLog QuestLog::from_reader(const DictReader& r) {
    QuestLog log;
    r.only_keys({"active", "done"});
    if (r.has("active")) {
        DictReader a = r.reader("active");
        // A value that is not an object leaves active empty.
        if (a.data->is_object()) {
            for (auto it = a.data->begin(); it != a.data->end(); ++it) {
                log.active[it.key()] = a.integer(it.key(), 0);
            }
        }
    }
    if (r.has("done")) log.done = r.string_array("done", true);
    return log;
}

}  // namespace virla
