#pragma once
// The record of one player character: looks, level and experience, gold, spent
// points, talents and virla, techniques and skill keys, gear, stash, kills and
// quests. Its operations enforce the character rules and answer "" or a short
// result code; its dictionary form is the save format.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/defs/vocab.h"
#include "core/rules/formulas.h"
#include "core/rules/game_data.h"
#include "core/rules/inventory.h"
#include "core/rules/quest_log.h"
#include "core/rules/talents.h"
#include "core/util/json.h"

namespace virla {

struct ItemDef;
struct SkillDef;
struct ProgressionConfig;
class TalentNodeDef;

class CharacterState;
using CharacterPtr = std::shared_ptr<CharacterState>;
using ItemDefPtr = std::shared_ptr<const ItemDef>;

class CharacterState {
public:
    // ---- constants
    static constexpr int64_t SCHEMA_VERSION = 12;
    // The longest name, in code points, the character creator lets a player type; a longer
    // one read from a save or from another player is cut to it.
    static constexpr size_t NAME_LIMIT = 16;
    static constexpr std::string_view ERR_GOLD = "not_enough_gold";
    static constexpr std::string_view ERR_NOT_RESPEC = "not_respec";
    static constexpr std::string_view BAR_NONE = "-";
    static constexpr std::array<std::string_view, 5> LOOK_KEYS = {"eyes", "fur", "pattern", "sex", "tuft"};
    static constexpr std::array<std::string_view, 24> KEYS = {
        "schema_version", "name", "appearance", "eyes", "fur", "pattern", "sex", "tuft",
        "shape", "level", "xp", "gold", "stats", "talents", "path", "learned_skills",
        "skill_bar", "position", "inventory", "stash", "kills", "bosses_summoned",
        "goose_day", "quests"};
    static constexpr std::array<std::string_view, 3> ELF_LOOK_KEYS = {"hair", "hair_color", "skin"};
    static constexpr std::string_view REMOVED_ITEM_PREFIX = "spirit_tails_";
    static constexpr std::array<std::string_view, 1> REMOVED_SLOTS = {"tails"};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> RENAMED_ITEMS = {{
        {"cape_t1_forest", "cape_t0_traveler"},
        {"cape_t3_diamond", "cape_t2_gold"},
        {"cape_t3_bastion", "cape_t2_gold"},
        {"helm_t0_moss", "helm_t0_leather"},
        {"chest_t0_bark", "chest_t0_leather"},
        {"legs_t0_bark", "legs_t0_leather"},
        {"hands_t0_bark", "hands_t0_leather"},
        {"feet_t0_bark", "feet_t0_leather"},
        {"helm_t1_warden", "helm_t1_silver"},
        {"chest_t1_warden", "chest_t1_silver"},
        {"legs_t1_warden", "legs_t1_silver"},
        {"hands_t1_warden", "hands_t1_silver"},
        {"feet_t1_warden", "feet_t1_silver"},
    }};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> CAPE_FROM_CHEST = {{
        {"chest_t2_gold", "cape_t2_gold"},
        {"chest_t2_fury", "cape_t2_fury"},
        {"chest_t3_diamond", "cape_t2_gold"},
        {"chest_t3_bastion", "cape_t2_gold"},
        {"chest_t3_falcon", "cape_t3_falcon"},
        {"chest_t3_moon", "cape_t3_moon"},
    }};

    // ---- small records
    using Counts = nlohmann::ordered_map<std::string, int64_t>;
    using Shape = nlohmann::ordered_map<std::string, double>;
    using BuffStats = std::map<std::string, double>;
    struct Buff {
        BuffStats stats;
        double left = 0.0;  // seconds
        friend bool operator==(const Buff&, const Buff&) = default;
    };
    struct Position {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        friend bool operator==(const Position&, const Position&) = default;
    };

    // ---- fields (public; gameplay and windows read and write them directly)
    std::string name;
    std::string appearance;
    std::string eyes, fur, pattern, sex, tuft;
    Shape shape;
    int64_t level = 1;
    int64_t xp = 0;
    int64_t gold = 0;
    Counts stats;                 // attribute id -> points spent
    TalentRanks talents;          // tree id -> node id -> rank (>= 1)
    std::string path;             // the chosen virla, "" before the first oath
    std::vector<std::string> learned_skills;
    std::map<std::string, std::vector<std::string>> skill_bar;  // tree id -> stored key entries
    Position position;
    Inventory inventory;
    Inventory stash;
    Counts kills;
    Counts bosses_summoned;
    std::string goose_day;
    QuestLog quests;
    std::map<std::string, Buff> buffs;  // in memory only

    // The look field of a LOOK_KEYS name, or nullptr.
    std::string* look(std::string_view key);
    const std::string* look(std::string_view key) const;

    // ---- creation
    static CharacterPtr create(const ProgressionConfig& cfg, const std::string& name = "");

    // ---- experience and levels
    int64_t add_xp(const ProgressionConfig& cfg, int64_t gain);
    int64_t set_level(const ProgressionConfig& cfg, int64_t new_level);
    int64_t apply_death_penalty(const ProgressionConfig& cfg);

    // ---- gold
    std::string buy(const ItemDefPtr& item, int64_t count = 1);
    int64_t sell(const ProgressionConfig& cfg, int64_t index);

    // ---- attribute points
    int64_t stat_points_total(const ProgressionConfig& cfg) const;
    int64_t spent_stat_points() const;
    int64_t free_stat_points(const ProgressionConfig& cfg) const;
    int64_t spend_stat_points(const ProgressionConfig& cfg, std::string_view attr, int64_t count = 1);
    void reset_stats();
    std::string use_respec(const ProgressionConfig& cfg, int64_t index);

    // ---- talents and the virla
    int64_t talent_points_total(const ProgressionConfig& cfg) const;
    int64_t spent_talent_points() const;
    int64_t free_talent_points(const ProgressionConfig& cfg) const;
    int64_t points_in_tree(std::string_view tree) const;
    int64_t points_in_path(const ProgressionConfig& cfg, std::string_view path_id) const;
    bool slot_unlocked(const ProgressionConfig& cfg, std::string_view name) const;
    int64_t talent_rank(const TalentNodeDef* node) const;
    std::string can_learn_talent(const ProgressionConfig& cfg, const TalentNodeDef* node) const;
    std::string learn_talent(const ProgressionConfig& cfg, const TalentNodeDef* node);
    // Empties the talents and the virla; with the tuning also stows locked gear.
    void reset_talents(const ProgressionConfig* cfg = nullptr);
    void apply_build(const ProgressionConfig& cfg, std::string_view path_id);
    std::string main_path() const;
    void stow_locked_slots(const ProgressionConfig& cfg);
    bool path_allows(const ProgressionConfig& cfg, const ItemDef& item) const;
    Inventory::TreePoints tree_points() const;

    // ---- techniques and skill keys
    bool knows_skill(const ProgressionConfig& cfg, std::string_view skill_id) const;
    std::string can_learn(const ProgressionConfig& cfg, const ItemDefPtr& item) const;
    std::string learn(const ProgressionConfig& cfg, const ItemDefPtr& item);
    std::string use_technique(const ProgressionConfig& cfg, int64_t index);
    std::string learn_from_master(const ProgressionConfig& cfg, const ItemDefPtr& item);
    std::vector<std::string> bar_of(std::string_view tree, const SkillMap& skills = no_defs<SkillDef>()) const;
    std::string bar_skill(std::string_view tree, int key, const SkillMap& skills = no_defs<SkillDef>()) const;
    std::string assign_skill(int key, const SkillDef* skill, std::string_view tree = "",
                             const SkillMap& skills = no_defs<SkillDef>());
    void reset_techniques();
    // The technique item remembered for a learned skill, or null.
    ItemDefPtr technique_item(std::string_view skill_id) const;

    // ---- equipment and forging
    bool can_equip(const ProgressionConfig& cfg, const ItemDef& item, int64_t upgrade = 0) const;
    std::string equip(const ProgressionConfig& cfg, int64_t index);
    std::string equip_offhand(const ProgressionConfig& cfg, int64_t index);
    std::string unequip(const std::string& slot);
    std::string unlock_of(std::string_view slot) const;
    std::string apply_jewel(const ProgressionConfig& cfg, int64_t jewel_index, const ItemPtr& target,
                            double roll);

    // ---- kills
    int64_t add_kill(const std::string& mob_id);
    void drop_unknown_mobs(const std::vector<std::string>& known_ids);

    // ---- derived values
    int64_t attribute(const ProgressionConfig& cfg, std::string_view attr) const;
    AttributeMap attributes(const ProgressionConfig& cfg) const;
    int64_t hp_max(const ProgressionConfig& cfg) const;
    int64_t mp_max(const ProgressionConfig& cfg) const;
    double armor(const ProgressionConfig& cfg) const;
    int64_t barrier_max(const ProgressionConfig& cfg) const;
    double attack_speed(const ProgressionConfig& cfg) const;
    double crit_chance(const ProgressionConfig& cfg) const;
    double move_speed(const ProgressionConfig& cfg, double base_speed) const;
    int64_t life_steal_heal(const ProgressionConfig& cfg, int64_t damage) const;
    double hp_regen(const ProgressionConfig& cfg) const;
    double mp_regen(const ProgressionConfig& cfg) const;
    double quality_bonus(std::string_view key) const;
    std::pair<int64_t, int64_t> kill_heal(const ProgressionConfig& cfg) const;
    double gold_find_mult() const;
    void add_buff(const std::string& id, const BuffStats& stats, double seconds);
    bool tick_buffs(double delta);
    double buff_bonus(std::string_view key) const;
    double talent_bonus(const ProgressionConfig& cfg, std::string_view key, std::string_view tree = "") const;
    double weapon_dmg_min(const ProgressionConfig& cfg) const;
    double weapon_dmg_max(const ProgressionConfig& cfg) const;
    ItemPtr offhand_weapon(const ProgressionConfig& cfg) const;
    std::string weapon_tree() const;
    std::string primary_attribute() const;
    Formulas::Hit roll_damage(const ProgressionConfig& cfg, double skill_mult, double dmg_roll,
                              double crit_roll, std::string_view attr = "") const;
    std::pair<int64_t, int64_t> damage_range(const ProgressionConfig& cfg) const;
    ItemPtr companion(const ProgressionConfig& cfg) const;
    int64_t companion_hit(const ProgressionConfig& cfg, double roll) const;
    double companion_cooldown(const ProgressionConfig& cfg, double base) const;
    int64_t damage_taken(const ProgressionConfig& cfg, int64_t damage, bool invulnerable, bool blocked = false,
                         bool guarding = false) const;
    double block_chance(const ProgressionConfig& cfg) const;
    bool roll_block(const ProgressionConfig& cfg, double roll) const;
    double block_pass(const ProgressionConfig& cfg) const;
    double guard_pass(const ProgressionConfig& cfg) const;

    // ---- dictionary form
    // The save dictionary at schema 12; shares nothing with the record.
    Json to_dict() const;
    // Reads a dictionary of any schema 1 .. 12 (migrating it first); null when this call
    // appended any message. Repairs against the current data are logged as "[save]"
    // warnings.
    static CharacterPtr from_dict(const Json& d, const ProgressionConfig& cfg, const ItemMap& items,
                                  ErrorList& errors);
    // The one reader of another player's character (the hello record): as from_dict, with
    // every item read by the peer reader, and its repairs logged as "[online] <name>: ...".
    static CharacterPtr from_peer(const Json& d, const ProgressionConfig& cfg, const ItemMap& items,
                                  ErrorList& errors);
    // The dictionary brought to schema 12 (a deep copy), or the input unchanged with a
    // message when its version cannot be migrated; null with a message when it nests deeper
    // than SAVE_JSON_DEPTH (never copied).
    static Json migrate(const Json& d, ErrorList& errors);

private:
    static CharacterPtr read_(const Json& d, const ProgressionConfig& cfg, const ItemMap& items, ErrorList& errors,
                              bool foreign);
    mutable uint64_t bonus_key_ = static_cast<uint64_t>(-1);
    mutable std::unordered_map<std::string, double> bonus_;
    std::map<std::string, ItemDefPtr> technique_items_;  // skill id -> teaching item

    const TalentsDef* talent_defs(const ProgressionConfig& cfg) const;
    std::string starter_skill(std::string_view tree, int key, const SkillMap& skills) const;
    void store_bar(std::string_view tree, const std::vector<std::string>& resolved, const SkillMap& skills);
    double set_bonus(std::string_view key) const;
    void settle(const ProgressionConfig& cfg, const ItemMap& items);
};

}  // namespace virla
