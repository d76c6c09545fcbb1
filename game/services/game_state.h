#pragma once
// The one live character of the run and its save slot: loading and saving it,
// the autosave, new characters with the starter kit, and the item helpers that
// several windows share. The file layer is SaveSlots.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/defs/dict_reader.h"
#include "core/rules/character_state.h"
#include "core/rules/item_instance.h"
#include "engine/scene/node.h"
#include "game/services/i18n.h"
#include "game/services/save_slots.h"
#include "game/services/world_areas.h"

namespace virla {

struct GameData;
class EventBus;
class CloudSaves;

// What saving asks of the local player.
class PlayerLink {
public:
    virtual ~PlayerLink() = default;
    virtual glm::vec3 world_position() const = 0;
    // Whether the player's model lies dead, waiting to respawn.
    virtual bool is_dead() const = 0;
    // Whether the player holds a target that "target_clear" would drop.
    virtual bool has_target() const { return false; }
};

class GameState : public Node, public SaveSlots {
public:
    // The one game state of the run (set by the start-up).
    static GameState* instance;

    struct Appearance {
        std::string_view id;
        std::string_view name;   // marked text, translated where shown
        std::string_view scene;  // the player scene of the body
    };
    using IdPair = std::pair<std::string_view, std::string_view>;
    using IdCount = std::pair<std::string_view, int>;

    static constexpr double AUTOSAVE_EVERY = 120.0;
    // The mobs' safe-zone radius around the world origin.
    static constexpr double VILLAGE_RADIUS = WorldAreas::VILLAGE_RADIUS;
    static constexpr const char* REGION = "scenes/world/region_01";
    static constexpr const char* MENU = "scenes/ui/main_menu";
    static constexpr std::array<Appearance, 1> APPEARANCES = {{{"gatito", I18n::mark("Gatito"), "game/player/player"}}};
    static constexpr std::array<IdPair, 2> DISCARDED_SEX = {{{"elfo", "macho"}, {"elfa", "hembra"}}};
    static constexpr std::array<IdPair, 1> STARTER_WEAPON = {{{"gatito", "rapier_t0_musketeer"}}};
    static constexpr std::array<IdCount, 7> STARTER_BAG = {{
        {"helm_t0_leather", 1},
        {"chest_t0_leather", 1},
        {"legs_t0_leather", 1},
        {"hands_t0_leather", 1},
        {"feet_t0_leather", 1},
        {"potion_hp_sap", 3},
        {"potion_mp_moon", 2},
    }};
    static constexpr std::array<std::string_view, 3> STARTER_STASH = {"silver", "gold", "diamond"};

    // The live character; never empty after start.
    CharacterPtr character;
    // A game is being played (set by the main menu after it loads a slot).
    bool playing = false;
    // Index of the live character's slot, -1 for none.
    int slot = -1;

    // Finds the local player: only in the world scene, else null.
    using PlayerFinder = std::function<PlayerLink*()>;
    // Changes the running scene to a scene path.
    using SceneChanger = std::function<void(const std::string&)>;

    // `data` is the loaded game data (read every time, not copied); the bus and the
    // cloud copies may be null. Slots live in the per-user "saves" folder.
    explicit GameState(const GameData* data = nullptr, EventBus* bus = nullptr, CloudSaves* cloud = nullptr);

    void set_player_finder(PlayerFinder finder) { find_player_ = std::move(finder); }
    void set_scene_changer(SceneChanger changer) { change_scene_ = std::move(changer); }
    void set_cloud(CloudSaves* cloud) { cloud_ = cloud; }
    // Saves on the window's close request and on the loss of focus.
    void watch_window(Signal<>& close_requested, Signal<bool>& focus_changed);

    // The start of the service: a blank starter character, the old-save move, and
    // the saves on level-up and respawn.
    void start();

    // ---- characters
    void new_character(const std::string& name = "", const std::string& appearance = "");
    // A level-1 character with the starter kit.
    CharacterPtr make_character(const std::string& name, const std::string& appearance) const;
    static std::string appearance_scene(std::string_view appearance);
    static std::string_view starter_weapon(std::string_view appearance);

    // ---- slots (the file operations without a character are those of SaveSlots)
    // Nothing when the slot has no file (problems untouched); else read_save of it.
    CharacterPtr read_slot(int index, std::vector<std::string>& problems) const;
    // "" after making the slot's character live; else the first problem text.
    std::string load_slot(int index);
    // Makes the character live in the slot and writes it; whether it was written.
    bool create_in_slot(int index, CharacterPtr created);
    bool delete_slot(int index);

    // ---- saving and loading
    bool save_game();
    bool save_to(const std::string& path) const;
    std::string load_from(const std::string& path);
    CharacterPtr read_save(const std::string& path, std::vector<std::string>& problems) const;
    // Saves, then leaves for the main menu. When the save fails (save_failed is emitted) it
    // stays in the world and answers false, unless the player chose to leave unsaved.
    bool back_to_menu(bool even_if_unsaved = false);
    // The save before the program ends: false (and save_failed) when it failed; a save
    // that is not due, such as while the player lies dead, is no failure.
    bool save_before_quit();

    // ---- window notices and the per-frame autosave
    // Saves before the window closes; false when the save failed (save_failed is emitted),
    // so the close can wait on the player.
    bool window_close_requested();
    // Who asks the player before a close that would lose progress: it gets what ends the
    // program, to run if the player leaves anyway. Without one the program ends.
    using ClosePrompt = std::function<void(std::function<void()>)>;
    void set_close_prompt(ClosePrompt prompt) { close_prompt_ = std::move(prompt); }
    void focus_lost();
    void autosave_tick(double delta);
    double autosave_in() const { return autosave_in_; }
    bool in_village() const { return in_village_; }

    // ---- item helpers
    // Fresh random qualities for a new item of that definition and rarity.
    static std::vector<QualityEntry> roll_qualities(const ItemDef& def, const std::string& rarity);
    ItemDefPtr give_tree_weapon(const std::string& tree, bool equip);
    bool owns_tree_weapon(const std::string& tree) const;
    void give_dual_sword();

protected:
    void process(double delta) override { autosave_tick(delta); }

private:
    enum class SaveOutcome { SKIPPED, WRITTEN, FAILED };
    SaveOutcome save_();
    // Whether written text would be read as a character again.
    bool reads_back_(const std::string& text) const;
    // Saves on the way out; a failed write is logged and announced.
    bool save_on_exit_(const char* when);

    const GameData* data_;
    EventBus* bus_;
    CloudSaves* cloud_;
    PlayerFinder find_player_;
    SceneChanger change_scene_;
    ClosePrompt close_prompt_;
    double autosave_in_ = AUTOSAVE_EVERY;
    bool in_village_ = true;
};

}  // namespace virla
