#pragma once
// A read-only view of the loaded game data that the rules are handed: ordered
// id -> record maps (file order kept) and the single records. The data registry
// fills one after loading; rules take it, or one of its maps, as an argument.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace virla {

struct ItemDef;
struct SkillDef;
struct MobDef;
struct LootTableDef;
struct SetDef;
struct VendorDef;
struct QuestDef;
struct QuestGiverDef;
struct ProgressionConfig;
struct AppearanceDef;
struct TalentsDef;

// Records by id in insertion (file) order, with lookup by id. Records are shared,
// never copied; a map of an incomplete record type is fine.
template <class T>
class DefMap {
public:
    using Ptr = std::shared_ptr<T>;
    using Entry = std::pair<std::string, Ptr>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    DefMap() = default;
    DefMap(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) set(e.first, e.second);
    }

    // Adds a record at the end, or replaces the record of a known id in its place.
    void set(const std::string& id, Ptr record) {
        auto it = index_.find(id);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(record);
            return;
        }
        index_.emplace(id, entries_.size());
        entries_.emplace_back(id, std::move(record));
    }

    // The record of an id, or null.
    Ptr get(std::string_view id) const {
        auto it = index_.find(std::string(id));
        return it == index_.end() ? nullptr : entries_[it->second].second;
    }
    bool contains(std::string_view id) const { return index_.count(std::string(id)) > 0; }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // The ids in order.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.first);
        return out;
    }

    // A shared empty map, the default for optional arguments.
    static const DefMap& none() {
        static const DefMap empty;
        return empty;
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

using ItemMap = DefMap<ItemDef>;
using SkillMap = DefMap<SkillDef>;
using MobMap = DefMap<MobDef>;
using LootTableMap = DefMap<LootTableDef>;
using SetMap = DefMap<SetDef>;
using VendorMap = DefMap<VendorDef>;
using QuestMap = DefMap<QuestDef>;
using QuestGiverMap = DefMap<QuestGiverDef>;

// Everything loaded from the data folder. The registry owns one and hands it out as
// a const reference; `talents` is the same record as `progression->talents`.
struct GameData {
    std::shared_ptr<ProgressionConfig> progression;
    std::shared_ptr<AppearanceDef> appearance;
    std::shared_ptr<TalentsDef> talents;
    ItemMap items;
    SkillMap skills;
    MobMap mobs;
    LootTableMap loot_tables;
    SetMap sets;
    VendorMap vendors;
    QuestMap quests;
    QuestGiverMap quest_givers;
};

}  // namespace virla
