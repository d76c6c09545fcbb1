/*
 * Keeps one live character in memory and moves it between its save slot, the running world and the
 * menu. Level-ups, respawns, focus loss, the timer, village entry and leaving all end in save_(),
 * which decides whether a save is due, and then in save_to(), which checks the text before it
 * replaces a file. Loading runs the other way through read_save(), and the live character changes
 * only once a whole one has been read. The item helpers work on the live character's inventory and
 * do nothing without loaded data.
 */
#include "game/services/game_state.h"

#include <cmath>
#include <random>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/defs/set_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/game_data.h"
#include "core/rules/qualities.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/services/cloud_saves.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/i18n.h"

namespace virla {

GameState* GameState::instance = nullptr;

namespace {

// These texts are only marked for translation here; I18n::t looks them up when a problem is
// reported, so they can stay compile-time constants.
constexpr const char* NO_SAVE = I18n::mark("No hay partida guardada");
constexpr const char* DAMAGED = I18n::mark("El guardado está dañado (no es un JSON válido)");
constexpr const char* HAS_ERRORS = I18n::mark("El guardado tiene errores:");
constexpr const char* UNREADABLE = I18n::mark("El guardado está dañado (no se puede leer el archivo)");

// Linear search where the first match wins; an unknown key gives an empty view. The result points
// into the table, so the table must outlive it, as the static constexpr ones do.
template <class Table>
std::string_view lookup(const Table& table, std::string_view key) {
    for (const auto& [k, v] : table)
        if (k == key) return v;
    return {};
}

bool known_appearance(std::string_view id) {
    for (const auto& a : GameState::APPEARANCES)
        if (a.id == id) return true;
    return false;
}

// Adds a common item of the definition to an inventory; the units that did not fit.
int64_t add_common(Inventory& inv, const ItemDefPtr& def, int64_t count) {
    return inv.add(ItemInstance(def, "common", count));
}

}  // namespace

// A blank character is set at once so that `character` is not null even before start() builds the
// starter one.
GameState::GameState(const GameData* data, EventBus* bus, CloudSaves* cloud)
    : Node("GameState"), data_(data), bus_(bus), cloud_(cloud) {
    character = std::make_shared<CharacterState>();
}

void GameState::watch_window(Signal<>& close_requested, Signal<bool>& focus_changed) {
    close_requested.connect(this, [this] {
        // The tree is looked up when this runs, not when it is made, because the prompt may call
        // it much later. With no prompt set, a failed save does not hold the program open.
        auto end = [this] {
            if (SceneTree* t = tree()) t->quit(0);
        };
        if (window_close_requested() || !close_prompt_) end();
        else close_prompt_(end);
    });
    focus_changed.connect(this, [this](bool focused) {
        if (!focused) focus_lost();
    });
}

void GameState::start() {
    new_character();
    migrate_legacy_save();
    if (bus_) {
        bus_->level_up.connect(this, [this](int64_t) { save_game(); });
        bus_->player_respawned.connect(this, [this] { save_game(); });
    }
}

// ---- characters

void GameState::new_character(const std::string& name, const std::string& appearance) {
    character = make_character(name, appearance);
}

// An unknown or empty appearance falls back to the first body, so "" gives "rapier_t0_musketeer"
// just as "gatito" does.
std::string_view GameState::starter_weapon(std::string_view appearance) {
    const std::string_view body = known_appearance(appearance) ? appearance : APPEARANCES[0].id;
    return lookup(STARTER_WEAPON, body);
}

std::string GameState::appearance_scene(std::string_view appearance) {
    for (const auto& a : APPEARANCES)
        if (a.id == appearance) return std::string(a.scene);
    return std::string(APPEARANCES[0].scene);
}

// Without progression data the result is a blank named character, not null, so callers can store
// it unchecked. An id missing from the items is logged and skipped, and the rest of the kit is
// still handed out.
CharacterPtr GameState::make_character(const std::string& name, const std::string& appearance) const {
    if (!data_ || !data_->progression) {
        log::error("[save] sin progression.json válido no se puede crear el personaje");
        auto blank = std::make_shared<CharacterState>();
        blank->name = name;
        return blank;
    }
    const ProgressionConfig& cfg = *data_->progression;
    CharacterPtr c = CharacterState::create(cfg, name);
    c->appearance = appearance;

    auto item = [&](std::string_view id) -> ItemDefPtr {
        ItemDefPtr def = data_->items.get(id);
        if (!def) log::error(strf("[save] el equipo inicial pide '%s', que no está en items.json", {id}));
        return def;
    };
    const std::string weapon_id(starter_weapon(appearance));
    if (ItemDefPtr weapon = item(weapon_id)) add_common(c->inventory, weapon, 1);
    for (const auto& [id, count] : STARTER_BAG)
        if (ItemDefPtr def = item(id)) add_common(c->inventory, def, count);
    // Equipping works on a bag cell, so the weapon has to be in the bag first; a negative cell
    // means it never got there.
    const int64_t cell = c->inventory.find(weapon_id);
    if (cell >= 0) c->equip(cfg, cell);

    for (std::string_view set_id : STARTER_STASH) {
        auto set = data_->sets.get(set_id);
        if (!set) {
            log::error(strf("[save] el baúl inicial pide el set '%s', que no está en sets.json", {set_id}));
            continue;
        }
        for (const std::string& piece : set->pieces)
            if (ItemDefPtr def = item(piece)) add_common(c->stash, def, 1);
    }
    return c;
}

// ---- slots

CharacterPtr GameState::read_slot(int index, std::vector<std::string>& problems) const {
    // Checked first because read_save would report a missing file as a problem, while an empty
    // slot is a normal answer here.
    if (!has_slot(index)) return nullptr;
    return read_save(slot_path(index), problems);
}

// Character and slot change together and only after a good read; on failure the previous character
// stays live and its slot stays selected. Logs show index + 1, so slot 0 appears as 1.
std::string GameState::load_slot(int index) {
    std::vector<std::string> problems;
    CharacterPtr loaded = read_save(slot_path(index), problems);
    if (!loaded) return problems.empty() ? I18n::t(NO_SAVE) : problems.front();
    character = loaded;
    slot = index;
    log::info(strf("[save] ranura %d: %s, nivel %d", {index + 1, character->name, character->level}));
    return "";
}

// The character goes live and the slot is selected before the write, so a failed write still
// leaves both in place. The cloud copy is made only from a file that was written.
bool GameState::create_in_slot(int index, CharacterPtr created) {
    if (!valid_index(index) || !created) return false;
    character = std::move(created);
    slot = index;
    autosave_in_ = AUTOSAVE_EVERY;
    if (!save_to(slot_path(index))) return false;
    if (cloud_) cloud_->upload(index);
    return true;
}

bool GameState::delete_slot(int index) {
    if (!remove_slot(index)) return false;
    // Deselecting the deleted slot makes save_() skip, so an autosave cannot bring the file back.
    if (slot == index) slot = -1;
    if (cloud_) cloud_->forget(index);
    return true;
}

// ---- saving and loading

GameState::SaveOutcome GameState::save_() {
    PlayerLink* player = find_player_ ? find_player_() : nullptr;
    if (!player || !playing || slot < 0 || !character || player->is_dead()) return SaveOutcome::SKIPPED;
    const glm::vec3 at = player->world_position();
    character->position = {at.x, at.y, at.z};
    // The timer restarts before the write, so a failing disk is tried again after 120 seconds and
    // not on each frame. A skipped save never gets here and leaves the timer alone.
    autosave_in_ = AUTOSAVE_EVERY;
    if (!save_to(slot_path(slot))) return SaveOutcome::FAILED;
    if (cloud_) cloud_->upload(slot);
    return SaveOutcome::WRITTEN;
}

bool GameState::save_game() { return save_() == SaveOutcome::WRITTEN; }

bool GameState::save_to(const std::string& path) const {
    if (!character) return false;
    const std::string text = dump_json_sorted(character->to_dict());
    // The check comes before the write, so text that could not be loaded again never replaces the
    // last good save.
    if (!reads_back_(text)) {
        log::error(strf("[save] la partida no se podría volver a leer: no se guarda en %s", {path}));
        return false;
    }
    if (!write_atomic(path, text)) return false;
    log::info(strf("[save] guardado (nivel %d)", {character->level}));
    return true;
}

// Parses the text and rebuilds a character from it. This is stricter than read_save, since one
// reported error is enough to refuse; without progression data only the JSON form can be checked.
bool GameState::reads_back_(const std::string& text) const {
    const JsonParseResult parsed = parse_json(text);
    if (!parsed.ok || !parsed.value.is_object()) return false;
    if (!data_ || !data_->progression) return true;
    log::Quiet quiet;  // the read's own repairs are not news here
    ErrorList errors;
    CharacterPtr c = CharacterState::from_dict(parsed.value, *data_->progression, data_->items, errors);
    return c && errors.empty();
}

std::string GameState::load_from(const std::string& path) {
    std::vector<std::string> problems;
    CharacterPtr loaded = read_save(path, problems);
    if (!loaded) return problems.empty() ? I18n::t(NO_SAVE) : problems.front();
    character = loaded;
    autosave_in_ = AUTOSAVE_EVERY;
    return "";
}

// Returns null with at least one translated problem added, or a character already fitted to the
// current game data. Errors reported alongside a usable character are not passed on; only a null
// character makes them count.
CharacterPtr GameState::read_save(const std::string& path, std::vector<std::string>& problems) const {
    Json dict;
    std::string why;
    switch (read_object(path, &dict, &why)) {
        case Read::MISSING:
            problems.push_back(I18n::t(NO_SAVE));
            return nullptr;
        case Read::DAMAGED:
            log::warning(strf("[save] %s no es un JSON válido (%s)", {path, utf8_escaped(why)}));
            problems.push_back(I18n::t(DAMAGED));
            return nullptr;
        case Read::UNREADABLE:
            log::error(strf("[save] no se pudo leer %s (%s)", {path, why}));
            problems.push_back(I18n::t(UNREADABLE));
            return nullptr;
        case Read::OK:
            break;
    }
    ErrorList errors;
    CharacterPtr c;
    if (!data_ || !data_->progression)
        errors.push_back("sin progression.json válido no se puede leer el personaje");
    else
        c = CharacterState::from_dict(dict, *data_->progression, data_->items, errors);
    if (!c) {
        for (const auto& e : errors) log::error("[save] " + e);
        problems.push_back(I18n::t(HAS_ERRORS) + "\n" + join(errors, "\n"));
        return nullptr;
    }
    // A save can name mobs and quests that the game data no longer has; they are dropped here,
    // before any caller sees the character.
    c->drop_unknown_mobs(data_->mobs.keys());
    c->quests.drop_unknown(data_->quests);
    if (!known_appearance(c->appearance)) {
        const std::string old = c->appearance;
        const std::string first(APPEARANCES[0].id);
        log::info(strf("[save] '%s' ya no está en el juego: %s pasa a ser %s", {old, c->name, first}));
        // The sex is worked out from the old body before that id is overwritten: a save with
        // "elfa" and no sex becomes "gatito" with "hembra". A sex already stored is kept.
        if (c->sex.empty()) c->sex = std::string(lookup(DISCARDED_SEX, old));
        c->appearance = first;
    }
    return c;
}

bool GameState::save_on_exit_(const char* when) {
    // Only a failed write blocks the exit; a skipped save counts as success.
    if (save_() != SaveOutcome::FAILED) return true;
    log::error(strf("[save] la partida no se guardó %s (ranura %d)", {when, slot + 1}));
    if (bus_) bus_->save_failed.emit(slot);
    return false;
}

bool GameState::back_to_menu(bool even_if_unsaved) {
    if (even_if_unsaved)
        log::warning(strf("[save] se sale del mundo sin guardar (ranura %d)", {slot + 1}));
    else if (!save_on_exit_("al salir del mundo"))
        return false;
    // Both are cleared before the scene changes, so a focus loss or autosave tick during the
    // switch finds nothing to save.
    playing = false;
    slot = -1;
    if (change_scene_) change_scene_(MENU);
    return true;
}

bool GameState::save_before_quit() { return save_on_exit_("al cerrar el juego"); }

// ---- window notices and the autosave

bool GameState::window_close_requested() { return save_before_quit(); }

void GameState::focus_lost() { save_game(); }

// Time counts only while a player is found. A save skipped because the player is dead leaves the
// timer expired, so it is tried again on each tick until one goes through.
void GameState::autosave_tick(double delta) {
    PlayerLink* player = find_player_ ? find_player_() : nullptr;
    if (!player) return;
    autosave_in_ -= delta;
    const glm::vec3 at = player->world_position();
    // Height is ignored: a player at x 3, z 4 is 5 from the origin however high they stand.
    const bool inside = std::hypot(at.x, at.z) < VILLAGE_RADIUS;
    // Only the step from outside to inside triggers the village save. The flag starts true, so a
    // character that appears in the village does not save at once.
    if (autosave_in_ <= 0.0 || (inside && !in_village_)) save_game();
    in_village_ = inside;
}

// ---- item helpers

std::vector<QualityEntry> GameState::roll_qualities(const ItemDef& def, const std::string& rarity) {
    // Being static, this has no data_ to use and goes through the registry instead; without
    // progression data the item gets no qualities.
    const DataRegistry* data = DataRegistry::instance;
    if (!data || !data->progression) return {};
    // Seeded once per run and shared by all calls, so items made in quick succession continue one
    // sequence of numbers.
    static std::mt19937_64 rng{std::random_device{}()};
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> rolls(Qualities::ROLLS);
    for (double& r : rolls) r = uniform(rng);
    return Qualities::roll(*data->progression, def, rarity, rolls);
}

// Returns the definition only when a new weapon was added. Null also covers a weapon already worn,
// and one found in the bag, which may still have been equipped.
ItemDefPtr GameState::give_tree_weapon(const std::string& tree, bool equip) {
    if (!data_ || !data_->progression || !data_->talents || !character) return nullptr;
    const auto tree_def = data_->talents->tree(tree);
    if (!tree_def) return nullptr;
    const ProgressionConfig& cfg = *data_->progression;
    Inventory& inv = character->inventory;
    if (ItemPtr worn = inv.equipped_item("weapon"); worn && worn->def && worn->def->tree == tree) return nullptr;

    int64_t cell = -1;
    // Stops at the first weapon of the tree that the character can equip at its present upgrade;
    // one that is still out of reach does not count.
    for (int64_t i = 0; i < Inventory::SIZE && cell < 0; ++i) {
        const ItemPtr& it = inv.bag[i];
        if (it && it->def && it->def->is_weapon() && it->def->tree == tree &&
            character->can_equip(cfg, *it->def, it->upgrade))
            cell = i;
    }
    ItemDefPtr added;
    if (cell < 0) {
        ItemDefPtr pick = data_->items.get(tree_def->starter_weapon);
        // The tree's own starter weapon is preferred. If it is missing or the character's path
        // forbids it, the lowest tier allowed is taken, and the first one met wins a tie.
        if (!pick || !character->path_allows(cfg, *pick)) {
            pick = nullptr;
            for (const auto& [id, def] : data_->items)
                if (def->is_weapon() && def->tree == tree && character->path_allows(cfg, *def) &&
                    (!pick || def->tier < pick->tier))
                    pick = def;
        }
        if (!pick) return nullptr;
        // The earlier bag shows which cell was filled. With an unusable copy in cell 2 and the new
        // one in cell 5, this picks 5, where a search by id could land on 2.
        const auto before = inv.bag;
        if (add_common(inv, pick, 1) > 0) return nullptr;
        for (int64_t i = 0; i < Inventory::SIZE; ++i)
            if (!before[i] && inv.bag[i] && inv.bag[i]->id() == pick->id) {
                cell = i;
                break;
            }
        if (cell < 0) cell = inv.find(pick->id);
        added = pick;
    }
    // An empty text from equip means success; when `equip` is false the call is not made and the
    // weapon stays in the bag.
    const bool worn_now = equip && character->equip(cfg, cell).empty();
    log::info(strf("[talent] arma de la virla %s: %s%s",
                   {tree, added ? added->name : std::string("la de la bolsa"), worn_now ? " (puesta)" : ""}));
    return added;
}

// Looks at the "weapon" slot and the bag; the stash and the offhand are not searched. A weapon the
// character cannot equip yet still counts.
bool GameState::owns_tree_weapon(const std::string& tree) const {
    if (!character) return false;
    const Inventory& inv = character->inventory;
    auto of_tree = [&](const ItemPtr& it) { return it && it->def && it->def->is_weapon() && it->def->tree == tree; };
    if (of_tree(inv.equipped_item("weapon"))) return true;
    for (const ItemPtr& it : inv.bag)
        if (of_tree(it)) return true;
    return false;
}

// Needs a worn weapon that can go in the offhand, its unlock reached and that hand empty. The
// second weapon is common whatever the rarity of the first, and it stays in the bag if equipping
// it is refused.
void GameState::give_dual_sword() {
    if (!data_ || !data_->progression || !character) return;
    const ProgressionConfig& cfg = *data_->progression;
    Inventory& inv = character->inventory;
    const ItemPtr worn = inv.equipped_item("weapon");
    if (!worn || !worn->def || !worn->def->is_offhand_weapon()) return;
    if (!character->slot_unlocked(cfg, worn->def->dual_unlock()) || inv.equipped_item("offhand")) return;
    if (add_common(inv, worn->def, 1) > 0) return;
    const int64_t cell = inv.find(worn->def->id);
    if (cell < 0 || !character->equip_offhand(cfg, cell).empty()) return;
    log::info(strf("[talent] dos armas: %s en la mano izquierda", {worn->def->name}));
}

}  // namespace virla
