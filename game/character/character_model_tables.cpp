// The model's tables: clip libraries, clip sets, named actions and grips.
#include <algorithm>

#include "art/art_registry.h"
#include "game/character/character_model.h"

namespace virla {

namespace {

// Clip names have the form "library/clip", and the part before the slash is a library key.
// "bow_shot" appears in the tables below but not here: it is the joined clip made by
// bow_shot_library(), not a library read from the art set.
const std::vector<std::string>& library_keys() {
    static const std::vector<std::string> keys{
        "idle", "walk", "run", "staff_idle", "staff_walk", "staff_run", "staff_attack", "staff_attack_3",
        "staff_2h_attack_1", "staff_2h_attack_4", "staff_2h_attack_2", "staff_area_1", "staff_2h_attack_3",
        "staff_2h_attack_5", "staff_cast_1h", "staff_cast_2h", "staff_area_2", "hit_small", "death_back",
        "power_up", "bow_idle", "bow_walk", "bow_run", "bow_draw", "bow_aim_idle", "bow_recoil", "bow_aim_walk",
        "bow_hit", "bow_death", "bow_dodge", "staff_dodge", "staff_hit", "staff_death", "shield_dodge", "axe_hit",
        "fem_idle", "fem_walk", "fem_run", "shield_idle", "shield_walk", "shield_run", "shield_block_idle",
        "shield_block", "shield_impact", "shield_death", "shield_slash_1", "shield_slash_2", "shield_slash_3",
        "shield_slash_4", "shield_slash_5", "shield_attack_1", "shield_attack_2", "shield_attack_3",
        "shield_attack_4", "axe_idle", "axe_walk", "axe_run", "axe_attack_1", "axe_attack_2", "axe_attack_3",
        "axe_spin_high", "axe_spin_low", "axe_jump_attack", "axe_battlecry", "axe_chest_thump", "axe_kick",
        "warrior", "ranger", "rogue", "ual"};
    return keys;
}

constexpr const char* MAIN_PACK = "res://assets/third_party/chatte/anims/";
constexpr const char* SECOND_PACK = "res://assets/third_party/murvelotan_rpg_anims/";
constexpr const char* PREPARED = "res://assets/game/animations/";

// Gives the full name of the clip "rolvex_take" in a library, so take("walk") is
// "walk/rolvex_take". Clips of the warrior, ranger, rogue and ual libraries are written out in
// full below because they carry other clip names.
std::string take(const std::string& key) { return key + "/rolvex_take"; }

}  // namespace

// ---- ClipLibraryTable ----

const std::vector<std::string>& ClipLibraryTable::keys() const { return library_keys(); }

// Asks path() rather than the loaded map, so it triggers no loading. It answers true for a listed
// key even when its asset turns out to be missing.
bool ClipLibraryTable::has(const std::string& key) const { return !path(key).empty(); }

// The key decides both folder and file type: "warrior" gives a .gltf in the second pack, "ual" a
// .clips file among the prepared ones, and "bow_idle" a .fbx in the main pack. A new key falls
// into the last case unless it gets a branch here.
std::string ClipLibraryTable::path(const std::string& key) const {
    const auto& k = keys();
    if (std::find(k.begin(), k.end(), key) == k.end()) return "";
    if (key == "warrior" || key == "ranger" || key == "rogue") return SECOND_PACK + key + ".gltf";
    if (key == "ual") return PREPARED + key + ".clips";
    return MAIN_PACK + key + ".fbx";
}

// Const because get() calls it; the map and the flag are mutable for that reason. The first get()
// reads all libraries at once, not just the one asked for.
void ClipLibraryTable::load_() const {
    if (loaded_) return;
    // Set before the loop, so a source that itself calls get() sees the part of the map filled so
    // far instead of starting the load again.
    loaded_ = true;
    for (const auto& key : keys()) {
        ClipLibraryPtr lib = source_ ? source_(key, path(key)) : art::ArtRegistry::clips(path(key));
        // An empty library stands in for a missing asset, which leaves null from get() to mean an
        // unknown key only.
        libraries_[key] = lib ? lib : std::make_shared<ClipLibrary>(key);
    }
}

void ClipLibraryTable::set_source(Source source) {
    source_ = std::move(source);
    // Both the map and the flag are reset, so the next get() reads everything through the new
    // source. Libraries already handed out stay alive with whoever holds them.
    libraries_.clear();
    loaded_ = false;
}

ClipLibraryPtr ClipLibraryTable::get(const std::string& key) const {
    load_();
    auto it = libraries_.find(key);
    return it == libraries_.end() ? nullptr : it->second;
}

// ---- Clip sets ----

const std::string& CharacterModel::ClipSet::action_clip(const std::string& action) const {
    // The function returns a reference, so the empty answer has to outlive the call. play_action()
    // reads an empty string as "no clip of its own" and keeps the clip from ACTIONS.
    static const std::string none;
    if (action == "hit") return hit;
    if (action == "dodge") return dodge;
    return none;
}

// Fields in order: idle, walk, run, combo, attack seconds, impact fraction, hit, death, dodge.
// Without a fraction IMPACT_AT applies: at speed 1 a sword attack lands at 0.6 * 0.45 = 0.27 s,
// while the bow's own 0.5 gives 0.375 s. An empty death clip makes die() fall back to DEATH.
const std::map<std::string, CharacterModel::ClipSet> CharacterModel::WEAPON_ANIMS{
    {"sword",
     {take("idle"), take("walk"), take("run"),
      {"warrior/Sword_Attack", "warrior/Sword_Attack2", "ual/Sword_Attack"}, 0.6f, std::nullopt, "", "", ""}},
    {"bow",
     {take("bow_idle"), take("bow_walk"), take("bow_run"), {take("bow_shot")}, 0.75f, 0.5f, take("bow_hit"),
      take("bow_death"), take("bow_dodge")}},
    {"staff",
     {take("staff_idle"), take("staff_walk"), take("staff_run"),
      {take("staff_attack"), take("staff_2h_attack_1"), take("staff_2h_attack_4")}, 1.0f, std::nullopt,
      take("staff_hit"), take("staff_death"), take("staff_dodge")}},
    {"axe",
     {take("axe_idle"), take("axe_walk"), take("axe_run"),
      {take("axe_attack_1"), take("axe_attack_2"), take("axe_attack_3")}, 0.7f, std::nullopt, take("axe_hit"), "",
      ""}},
};

// Three combo steps, so a fourth attack inside the combo window wraps to the first: (2 + 1) % 3 =
// 0.
const CharacterModel::ClipSet CharacterModel::SHIELD_ANIMS{
    take("shield_idle"), take("shield_walk"), take("shield_run"),
    {take("shield_slash_1"), take("shield_slash_2"), take("shield_slash_3")}, 0.6f, std::nullopt,
    take("shield_impact"), take("shield_death"), take("shield_dodge")};

// Shares the staff's gaits and its hit, death and dodge clips, but has its own combo of four
// steps. With no impact fraction given, a hit lands at 0.9 * 0.45 = 0.405 s at speed 1.
const CharacterModel::ClipSet CharacterModel::GLOVES_ANIMS{
    take("staff_idle"), take("staff_walk"), take("staff_run"),
    {take("staff_attack"), take("staff_2h_attack_3"), take("staff_2h_attack_1"), take("staff_2h_attack_5")}, 0.9f,
    std::nullopt, take("staff_hit"), take("staff_death"), take("staff_dodge")};

// ---- Actions ----

const std::map<std::string, CharacterModel::Action> CharacterModel::ACTIONS{
    {"dodge", {"warrior/Roll", 0.55f}},
    {"hit", {take("hit_small"), 0.45f}},
    {"power_up", {take("power_up"), 1.6f}},
    {"whirl", {take("staff_attack_3"), 0.7f}},
    {"dash_strike", {"rogue/Dagger_Attack", 0.45f}},
    {"bow_volley", {take("bow_shot"), 0.55f, "attack"}},
    {"bow_power", {take("bow_shot"), 0.85f, "attack"}},
    {"cast_bolt", {take("staff_2h_attack_2"), 0.9f}},
    {"cast_nova", {take("staff_area_1"), 1.0f}},
    {"roof_drop", {"ual/Sword_Attack", 0.5f}},
    {"cross_slash", {"warrior/Sword_Attack2", 0.5f}},
    {"back_roll", {"warrior/Roll", 0.5f, "hold", true}},
    {"cast_seeds", {take("staff_attack"), 0.8f}},
    {"axe_spin", {take("axe_spin_high"), 0.8f}},
    {"axe_spin_low", {take("axe_spin_low"), 0.8f}},
    {"axe_leap", {take("axe_jump_attack"), 0.9f}},
    {"axe_chop", {take("axe_attack_3"), 0.6f}},
    {"axe_cry", {take("axe_battlecry"), 1.3f}},
    {"axe_thump", {take("axe_chest_thump"), 1.3f}},
    {"axe_kick", {take("axe_kick"), 0.6f}},
    {"bless", {take("staff_cast_1h"), 1.0f}},
    {"heal", {take("staff_cast_2h"), 1.0f}},
    {"bless_all", {take("staff_area_2"), 1.1f}},
};

// ---- Gaits ----

const std::array<std::string, 3> CharacterModel::SHEATHED_GAITS{take("idle"), take("walk"), take("run")};

// Keyed by the full clip name. The sword set and SHEATHED_GAITS use the same three names, so both
// find their replacements here; gaits such as "bow_walk/rolvex_take" have no entry.
const std::map<std::string, std::string> CharacterModel::FEMININE_GAITS{
    {take("idle"), take("fem_idle")},
    {take("walk"), take("fem_walk")},
    {take("run"), take("fem_run")},
};

// ---- Grips ----

const std::map<std::string, CharacterModel::GripTable> CharacterModel::GRIPS{
    {"sword",
     {{"hold", {{0, 0, -90}, {0, 0.08f, 0.03f}, "RightHand"}},
      {"back", {{0, 0, -150}, {-0.12f, 0.28f, -0.17f}, "UpperChest"}}}},
    {"bow",
     {{"hold", {{0, 180, -90}, {0, 0.07f, 0.03f}, "LeftHand"}},
      {"back", {{0, 180, -20}, {0, 0.05f, -0.17f}, "UpperChest"}},
      {"attack", {{0, 180, -90}, {0, 0.07f, 0.03f}, "LeftHand"}}}},
    {"axe",
     {{"hold", {{180, 0, -90}, {0, 0.08f, 0.03f}, "RightHand"}},
      {"back", {{0, 0, -150}, {-0.12f, 0.28f, -0.17f}, "UpperChest"}}}},
    {"staff",
     {{"hold", {{-90, 0, 0}, {0, 0.08f, 0.03f}, "RightHand"}},
      {"back", {{0, 0, 20}, {-0.1f, 0.15f, -0.18f}, "UpperChest"}}}},
};

const CharacterModel::GripTable CharacterModel::SHIELD_GRIPS{
    {"hold", {{0, 180, -90}, {0, -0.03f, -0.07f}, "LeftHand"}},
    {"back", {{0, 180, 0}, {0, 0.12f, -0.24f}, "UpperChest"}},
};

const std::map<std::string, CharacterModel::GripTable> CharacterModel::DUAL_GRIPS{
    {"sword",
     {{"hold", {{0, 0, 90}, {0, 0.08f, 0.03f}, "LeftHand"}},
      {"back", {{0, 0, 150}, {0.12f, 0.28f, -0.19f}, "UpperChest"}}}},
    {"axe",
     {{"hold", {{180, 0, 90}, {0, 0.08f, 0.03f}, "LeftHand"}},
      {"back", {{0, 0, 150}, {0.12f, 0.28f, -0.19f}, "UpperChest"}}}},
};

}  // namespace virla
