/*
 * Turns JSON records of quest givers and quests into objects, all or nothing. The readers of a
 * record and of its nested blocks append their messages to one shared list, and from_dict compares
 * the list's length before and after to choose between the object and nullptr. Reading goes on
 * past a bad value, so one pass can report several mistakes. text_field gives a pointer into the
 * object, through which a caller can replace a text in place.
 */
#include "core/defs/quest_def.h"

#include "core/util/format.h"

namespace virla {

std::shared_ptr<QuestGiverDef> QuestGiverDef::from_dict(const Json& d, ErrorList& errors) {
    // Messages left by earlier records do not count against this one: with 3 before and still 3 at
    // the end, the giver is kept.
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("giver", d), errors);
    r.only_keys(KEYS);
    auto g = std::make_shared<QuestGiverDef>();
    g->id = r.string("id");
    g->name = r.string("name");
    g->title = r.string("title");
    if (errors.size() != before) return nullptr;
    return g;
}

std::string* QuestGiverDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    if (field == "title") return &title;
    return nullptr;
}

std::shared_ptr<QuestDef> QuestDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("quest", d), errors);
    auto q = std::make_shared<QuestDef>();

    r.only_keys(KEYS);
    q->id = r.string("id");
    q->giver = r.string("giver");
    q->level = r.integer("level", 1);
    if (r.has("after")) q->after = r.string("after");
    q->name = r.string("name");
    q->text = r.string("text");
    q->done_text = r.string("done_text");

    DictReader goal = r.reader("goal");
    goal.only_keys(GOAL_KEYS);
    const bool kill = goal.has("kill");
    const bool boss = goal.has("boss");
    // The flags are equal when both keys are present or both are missing, and either case is an
    // error. A boss goal leaves count at its default of 1.
    if (kill == boss) {
        goal.error("va 'kill' (una especie, con 'count') o 'boss' (el jefe de una especie): uno de los dos");
    } else if (boss) {
        q->boss = true;
        q->mob = goal.string("boss");
    } else {
        q->mob = goal.string("kill");
        q->count = goal.integer("count", 1);
    }

    DictReader reward = r.reader("reward");
    reward.only_keys(REWARD_KEYS);
    q->reward_xp = reward.number("xp", 0.0, 2.0);
    if (reward.has("gold")) q->reward_gold = reward.integer("gold", 0);
    if (reward.has("items")) {
        const Json& items = reward.array("items");
        for (const Json& e : items) {
            // A bad entry is skipped so that the ones after it are still checked; its message
            // alone makes the whole quest fail at the end.
            if (!e.is_object()) {
                reward.error("'items': cada uno es un objeto {\"id\", \"count\"}");
                continue;
            }
            DictReader item(e, reward.context + ".items", errors);
            item.only_keys(ITEM_KEYS);
            Json entry = Json::object();
            entry["id"] = item.string("id");
            entry["count"] = item.integer("count", 1);
            q->reward_items.push_back(std::move(entry));
        }
    }

    if (errors.size() != before) return nullptr;
    return q;
}

std::string* QuestDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    if (field == "text") return &text;
    if (field == "done_text") return &done_text;
    return nullptr;
}

}  // namespace virla
