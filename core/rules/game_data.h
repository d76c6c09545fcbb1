#pragma once
// A read-only view of the loaded game data that the rules are handed: ordered
// id -> record maps (file order kept) and the single records. The data registry
// fills one after loading; rules take it, or one of its maps, as an argument.
#include <memory>

#include "core/util/ordered_map.h"

namespace virla {

struct ItemDef;
struct SkillDef;
struct MobDef;
struct LootTableDef;
struct SetDef;
class VendorDef;
class QuestDef;
class QuestGiverDef;
struct ProgressionConfig;
class AppearanceDef;
class TalentsDef;

// Records by id in file order (`OrderedMap` of core/util); an empty map is the
// default of optional map arguments.
template <class T>
using DefMap = OrderedMap<T>;

template <class T>
const DefMap<T>& no_defs() {
    static const DefMap<T> empty;
    return empty;
}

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
