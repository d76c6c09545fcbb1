/*
 * Drives a playable scene by frame number. Setup shapes the character, puts mobs and loot around
 * the player and adjusts view and grip. Then each frame runs game events first, scripted input
 * second and the base class last, and a launch argument decides on which frame a step happens.
 * Longer actions such as the leap, the wind effect, the peak measurement and the demo partner keep
 * their state in members that later frames advance. Mobs, partner and helper nodes belong to the
 * scene tree, while this class holds plain or weak pointers to them. Findings go to the log.
 */
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "art/art_registry.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/window.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/ui/admin_panel.h"
#include "game/ui/options_window.h"
#include "game/ui/inventory_window.h"
#include "game/ui/talent_window.h"
#include "game/ui/trade_window.h"
#include "game/world/interactables.h"
#include "game/world/goose_event.h"
#include "game/world/host_mirror.h"
#include "game/world/sea_hunt.h"
#include "core/rules/bosses.h"
#include "core/rules/formulas.h"
#include "game/hud/world_text.h"
#include "game/services/sfx.h"
#include "game/services/online.h"
#include "game/net/remote_player.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"
#include "game/world/birthday_party.h"
#include "game/world/party_grounds.h"
#include "game/world/sailboat.h"
#include "game/ui/player_gear_window.h"
#include "game/world/loot_drop.h"
#include "game/world/loot_system.h"
#include "engine/render/multimesh.h"
#include "engine/render/renderer.h"
#include "core/rules/item_instance.h"
#include "scenes/dev/capture_scenes.h"
#include "scenes/dev/debug_equipment.h"

namespace virla::dev {

namespace {

// The screen point of a world point through the current camera.
std::optional<glm::vec2> screen_of(Node* anywhere, const glm::vec3& world) {
    // Each missing link ends in an empty result: no node, no tree, no current camera, or a point
    // behind the camera. Callers then skip their click, because a point behind the camera has no
    // meaningful place on the screen.
    SceneTree* t = anywhere ? anywhere->tree() : nullptr;
    Camera3D* cam = t ? Camera3D::current_in(t->root()) : nullptr;
    if (!cam || cam->is_position_behind(world)) return std::nullopt;
    Player* p = nullptr;
    for (Node* n : t->nodes_in_group("player"))
        if ((p = dynamic_cast<Player*>(n))) break;
    // The projection uses the player's own viewport size, so the pixels agree with the coordinates
    // its input works in. 1280×720 serves only when the group holds no Player.
    const glm::vec2 view = p ? p->viewport : glm::vec2(1280.0f, 720.0f);
    return cam->unproject_position(world, view);
}

}  // namespace

// Turns an id from the launch arguments into a mob that belongs to the caller until it is added to
// a scene. An unknown id gives null, so test the result.
std::unique_ptr<Mob> CombatCapture::make_mob(const std::string& id, const std::string& rank, int level) {
    DataRegistry* reg = DataRegistry::instance;
    auto def = reg ? reg->mobs.get(id) : nullptr;
    if (!def) {
        log::error(strf("[capture] no existe el enemigo '%s'", {id}));
        return nullptr;
    }
    // A rank counts only when the species has a boss form and progression data is loaded. If a
    // condition fails, or no stats exist for that rank, control falls through to the ordinary mob
    // below without a message.
    if (!rank.empty() && def->has_boss() && reg->progression) {
        auto stats = Bosses::stats(*reg->progression, rank, def->hp_base, def->dmg_base, def->armor_base,
                                   def->level_range.second, false, def->spell_dmg_mult);
        if (stats) {
            auto boss = MobSpawner::create_mob(*def, stats->level);
            boss->make_boss(rank, *stats, *def);
            return boss;
        }
    }
    // The upper bound is raised to at least the lower one because std::clamp is undefined when its
    // bounds are crossed. With a range of 3 to 7, level 0 gives 3, level 5 gives 5 and level 12
    // gives 7.
    const int low = def->level_range.first, high = std::max(def->level_range.first, def->level_range.second);
    return MobSpawner::create_mob(*def, level > 0 ? std::clamp(level, low, high) : low);
}

Mob* CombatCapture::first_alive() const {
    for (Mob* m : spawned_)
        if (m && !m->is_dead()) return m;
    return nullptr;
}

// Searches the whole scene group, not only spawned_, so mobs that the world itself placed count
// too. Distance is the full 3D length, height included.
Mob* CombatCapture::nearest_mob() const {
    Player* p = player();
    SceneTree* t = tree();
    if (!p || !t) return nullptr;
    Mob* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (Node* n : t->nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!m || m->is_dead() || !m->is_visible_in_tree()) continue;
        const float d = glm::length(m->global_position() - p->global_position());
        if (d < best_d) {
            best_d = d;
            best = m;
        }
    }
    return best;
}

// A parabola that is zero at both ends and reaches SLAM_HEIGHT halfway. At s = 0.25 it gives 1.8 ×
// 4 × 0.25 × 0.75 = 1.35 m, and at s = 0.5 the full 1.8 m. Clamping keeps a share outside 0 to 1
// from giving a negative height.
float CombatCapture::leap_height(float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    return SLAM_HEIGHT * 4.0f * s * (1.0f - s);
}

// The base setup runs first, since the player and the scene are read right after it. The order
// below matters as well: the build equips its weapons before the qualities step rewrites whatever
// is equipped.
void CombatCapture::_setup_scene() {
    CaptureBase::_setup_scene();
    Player* p = player();
    Node* scene = _scene ? _scene : this;
    if (has("free_ui"))
        for (const char* layer : {"HUD", "SkillBar"})
            if (Node* n = scene->find_child(layer, true)) n->queue_free();
    if (auto orbit = number("orbit"))
        if (auto* cam = dynamic_cast<GameCamera*>(scene->find_child("GameCamera", true)))
            cam->set_yaw_offset(static_cast<float>(*orbit));
    if (p && has("staff")) give_staff_();
    // Three numbers set only the rotation and take the fallback offset (0, 0.08, 0.03); six set
    // rotation, then offset. Another count is logged and changes nothing. The grip is a static of
    // CharacterModel, so it isn't tied to this player's model.
    if (auto grip = numbers("grip"); grip && (grip->size() == 6 || grip->size() == 3)) {
        const auto& g = *grip;
        CharacterModel::DebugGrip dg;
        dg.rotation = {static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])};
        dg.offset = g.size() == 6 ? glm::vec3(static_cast<float>(g[3]), static_cast<float>(g[4]), static_cast<float>(g[5]))
                                  : glm::vec3(0.0f, 0.08f, 0.03f);
        CharacterModel::debug_grip = dg;
    } else if (grip) {
        log::error(strf("[capture] 'grip' tiene que tener tres o seis números: '%s'", {text("grip")}));
    }
    if (p && has("build")) build_(text("build"));
    // This has to follow the build, because it touches equipped items only and would miss gear put
    // on afterwards.
    if (p && has("qualities")) qualities_(text("qualities"));
    if (p && has("spawn")) spawn_(text("spawn"));
    if (p && has("loot")) loot_(text("loot"));
}

// Makes a level 20 character of the given talent path and hands it weapons, techniques and a skill
// bar. Level comes before talents, and techniques are learned before the bar is filled. Without a
// player, a character or progression data it does nothing.
void CombatCapture::build_(const std::string& path_id) {
    Player* p = player();
    GameState* state = GameState::instance;
    DataRegistry* reg = DataRegistry::instance;
    if (!p || !state || !state->character || !reg || !reg->progression) return;
    CharacterState& c = *state->character;
    const ProgressionConfig& cfg = *reg->progression;
    // The tree is the part of the path id before the first underscore, so "staff_x" gives "staff".
    // An id without an underscore is taken whole, since substr accepts npos as a length.
    const std::string tree = path_id.substr(0, path_id.find('_'));
    c.set_level(cfg, 20);
    c.apply_build(cfg, path_id);
    for (const auto& [id, item] : reg->items)
        if (item->is_technique()) c.learn(cfg, item);
    state->give_tree_weapon(tree, true);
    state->give_dual_sword();
    // The weapon named by the argument is equipped after the tree's own weapon and the dual sword,
    // so it has the last word. An unknown id skips the step, and a negative index from add means
    // there is nothing to equip.
    if (auto weapon = reg->items.get(text("weapon")))
        if (const int64_t at = c.inventory.add(ItemInstance::make(weapon)); at >= 0) c.equip(cfg, at);
    if (p->equipment_view) p->equipment_view->refresh(c);
    const std::vector<std::string> bar = split(text("bar"), ',');
    // Bar keys count from 1 while the list counts from 0, so the first id lands on key 1. An
    // unknown id leaves its key alone, and the ids after it still keep their own positions.
    for (size_t i = 0; i < bar.size(); ++i)
        if (const SkillDef* skill = reg->skills.get(bar[i]).get())
            c.assign_skill(static_cast<int>(i + 1), skill, tree, reg->skills);
    if (EventBus::instance) EventBus::instance->character_changed.emit();
    // Level, talents and gear have all changed by now, so the combat maxima are worked out again
    // last.
    if (p->combat) p->combat->refresh_max();
}

// Gives every equipped item the same rarity and rolls its qualities anew for that rarity. Both
// change together because the roll depends on the rarity. The event at the end tells listeners
// about the edited character, as the items are changed in place.
void CombatCapture::qualities_(const std::string& rarity) {
    GameState* state = GameState::instance;
    if (!state || !state->character) return;
    for (auto& [slot, item] : state->character->inventory.equipped)
        if (item && item->def) {
            item->rarity = rarity;
            item->qualities = GameState::roll_qualities(*item->def, rarity);
        }
    if (EventBus::instance) EventBus::instance->character_changed.emit();
}

// Lays out a comma list of drops beside the player. Each entry is tried as "gold", then as an item
// id, and whatever is left is taken as a rarity.
void CombatCapture::loot_(const std::string& list) {
    Player* p = player();
    DataRegistry* reg = DataRegistry::instance;
    Node* scene = _scene ? _scene : this;
    if (!p || !reg) return;
    const std::vector<std::string> entries = split(list, ',');
    const std::vector<std::string> ids = reg->items.keys();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        std::unique_ptr<world::LootDrop> drop;
        if (e == "gold") {
            drop = world::LootDrop::create_gold(12);
        } else if (auto def = reg->items.get(e)) {
            drop = world::LootDrop::create_item(ItemInstance::make(def));
        } else if (!ids.empty()) {
            // For a rarity the item itself is picked by position: entry i takes key 3·i, wrapped
            // by the number of items. With 10 items, entries 1 and 4 give keys 3 and 2, so
            // neighbours tend to show different items.
            drop = world::LootDrop::create_item(ItemInstance::make(reg->items.get(ids[(3 * i) % ids.size()]), e));
        }
        if (!drop) continue;
        const float k = static_cast<float>(i);
        // Drops form a slanted row so that they don't cover each other. Entry 0 lies at (1.6, 0,
        // -1.0) from the player and entry 2 at (4.4, 0, 0.2).
        drop->set_position(p->global_position() + glm::vec3(1.6f + 1.4f * k, 0.0f, -1.0f + 0.6f * k));
        scene->add_child(std::move(drop));
    }
}

// Equips a staff defined here by hand, so it doesn't depend on the item registry having one. The
// shared pointer keeps the definition alive for the item instance made from it.
void CombatCapture::give_staff_() {
    Player* p = player();
    GameState* state = GameState::instance;
    DataRegistry* reg = DataRegistry::instance;
    if (!p || !state || !state->character || !reg || !reg->progression) return;
    auto def = std::make_shared<ItemDef>();
    def->id = "staff_capture";
    def->name = "Báculo de prueba";
    def->slot = "weapon";
    def->tree = "staff";
    def->req_level = 1;
    def->values["dmg_min"] = 4.0;
    def->values["dmg_max"] = 7.0;
    CharacterState& c = *state->character;
    const int64_t at = c.inventory.add(ItemInstance::make(def, "common"));
    if (at >= 0) c.equip(*reg->progression, at);
    if (p->equipment_view) p->equipment_view->refresh(c);
    // The mesh is attached to the hand directly, after the equipment view has refreshed from the
    // character. The hand node owns it from here on.
    if (p->model && p->model->hand())
        if (auto staff = DebugEquipment::_make_weapon("staff")) p->model->hand()->add_child(std::move(staff));
}

// Reads entries separated by semicolons, each in the form id@x,z:rank with position and rank
// optional. For example, id@3,-2:rank stands 3 m along x and -2 m along z from the player. The
// rank is cut off first, so the text after the @ holds only the two numbers.
void CombatCapture::spawn_(const std::string& list) {
    Player* p = player();
    Node* scene = _scene ? _scene : this;
    for (const std::string& entry : split(list, ';')) {
        std::string id = entry, rank;
        // Used when no position is given, and also when one can't be parsed: that case is logged
        // and the mob still appears, 4 m along x.
        glm::vec3 offset{4.0f, 0.0f, 0.0f};
        if (const size_t colon = id.find(':'); colon != std::string::npos) {
            rank = id.substr(colon + 1);
            id = id.substr(0, colon);
        }
        if (const size_t at = id.find('@'); at != std::string::npos) {
            const std::vector<std::string> xz = split(id.substr(at + 1), ',');
            id = id.substr(0, at);
            auto x = xz.size() == 2 ? parse_number(xz[0]) : std::nullopt;
            auto z = xz.size() == 2 ? parse_number(xz[1]) : std::nullopt;
            if (x && z)
                offset = {static_cast<float>(*x), 0.0f, static_cast<float>(*z)};
            else
                log::error(strf("[capture] 'spawn': posición inválida en '%s'", {entry}));
        }
        std::unique_ptr<Mob> mob = make_mob(id, rank);
        if (!mob) continue;
        mob->set_position(p->global_position() + offset);
        // The mob gets the player as its target before it enters the scene. Ownership then passes
        // to the scene, and spawned_ keeps the plain pointer in list order, which first_alive and
        // the "front" arguments rely on.
        mob->target = p;
        spawned_.push_back(scene->add_child(std::move(mob)));
    }
}

// The guard covers both calls, since they use the player without testing it again. Events run
// before input, so a click scripted for the same frame meets the world after that frame's events.
void CombatCapture::_frame(double delta) {
    if (player()) {
        frame_events_(delta);
        input_args_();
    }
    CaptureBase::_frame(delta);
}

void CombatCapture::frame_events_(double delta) {
    Player* p = player();
    PlayerCombat* combat = p->combat;
    const int n = frame();
    // God mode can switch on only at frame 1. Once "die_at" clears it, it stays off for the rest
    // of the run.
    if (has("god") && !god_ && n == 1) god_ = true;
    if (due("die_at")) {
        // Cleared before the blow, otherwise the refill a few lines down would give the health
        // back within the same frame.
        god_ = false;
        p->take_damage(100000, nullptr);
    }
    if (god_ && combat) combat->hp = combat->hp_max();
    if (due("target_at")) {
        Mob* m = first_alive();
        // Mobs made by the "spawn" argument come first, and the nearest one in the world is the
        // fallback. With neither, the target is set to null.
        p->set_target(m ? m : nearest_mob());
    }
    if (due("attack_at"))
        if (Mob* m = nearest_mob()) {
            p->face_now(m->global_position());
            p->set_target(m);
            if (p->model) p->model->attack();
        }
    if (due("levelup_at") && GameState::instance && GameState::instance->character && DataRegistry::instance &&
        DataRegistry::instance->progression) {
        CharacterState& c = *GameState::instance->character;
        const ProgressionConfig& cfg = *DataRegistry::instance->progression;
        // Adds exactly the missing experience: with 300 needed and 120 held it adds 180. The lower
        // bound of 0 covers a character that already holds more than the step asks for.
        c.add_xp(cfg, std::max<int64_t>(0, Formulas::xp_next(cfg, c.level) - c.xp));
        if (combat) {
            // The maximum must be refreshed before health is filled, or the bar would be filled to
            // the old level's maximum.
            combat->refresh_max();
            combat->hp = combat->hp_max();
        }
        if (p->model) p->model->play_action("power_up");
        if (combat && combat->fx) {
            combat->fx->take<LevelPillar>()->play(p);
            combat->fx->take<Shockwave>()->play(p->global_position(), 3.5f, FxKit::GOLD, 0.8f);
        }
        if (EventBus::instance) EventBus::instance->level_up.emit(c.level);
    }
    if (due("hurt_at")) p->take_damage(static_cast<int64_t>(number_or("hurt", 60.0)), nullptr);
    if (due("crit_at"))
        if (Mob* m = nearest_mob()) WorldText::damage(m, 27, true, false);
    if (due("kill_at") && !spawned_.empty() && spawned_.front()) spawned_.front()->take_damage(100000, p);
    for (int f : frame_list("pickup_at"))
        if (f == n && tree())
            for (Node* d : tree()->nodes_in_group("loot"))
                if (auto* drop = dynamic_cast<world::LootDrop*>(d)) drop->pick_up();
    if (has("hover") && n % 10 == 0)
        if (Mob* m = nearest_mob()) p->hovered = m;
    for (const auto& [f, item_id] : frame_entries("drop_at"))
        if (f == n) {
            auto* loot = dynamic_cast<LootSystem*>((_scene ? _scene : this)->find_child("Loot", true));
            auto def = DataRegistry::instance ? DataRegistry::instance->items.get(item_id) : nullptr;
            // The technique falls at the first living spawned mob, or at the player when there is
            // none.
            Node3D* at = first_alive() ? static_cast<Node3D*>(first_alive()) : static_cast<Node3D*>(p);
            if (loot && def) loot->drop_technique(def, at);
        }
    // The leap is stepped in the same frame it starts, so the first picture already shows it one
    // delta along.
    if (due("slam_at")) start_leap_();
    step_leap_(delta);
    fx_loop_(delta);
    if (due("hunt_at") && SeaHunt::instance) SeaHunt::instance->start();
    if (auto goose = number("goose_boss"); goose && GooseEvent::instance) {
        // The boss phase is skipped to 30 frames after the event starts. With "goose_boss" at 100,
        // the start is at frame 100 and the skip at frame 130.
        if (n == static_cast<int>(*goose)) GooseEvent::instance->start_now();
        if (n == static_cast<int>(*goose) + 30) GooseEvent::instance->skip_to_boss();
    }
    if (n == 5 && has("birthday") && BirthdayParty::instance) BirthdayParty::instance->enter(text("birthday") != "laguna");
    goose_spells_();
    if (n == 5 && has("remote_demo")) remote_demo_(text("remote_demo"));
    // The partner is held weakly, so this block simply stops if the node is freed. It follows the
    // demo's creation above, which means a partner made at frame 5 gets its first state in that
    // same frame.
    if (RemotePlayer* partner = partner_.get()) {
        send_partner_state_(partner);
        if (due("menu_at"))
            if (auto at = screen_of(this, partner->global_position() + glm::vec3(0.0f, 0.8f, 0.0f)))
                click(*at, MouseButton::RIGHT);
        if (due("inspect_demo")) InspectWindow::show_for(partner, partner->character);
    }
    if (n == 5 && has("net_mirror"))
        if (auto x = number("net_mirror")) net_mirror_(static_cast<float>(*x));
    birthday_frames_();
    if (due("trade_demo")) trade_demo_();
    if (due("dodge_at")) p->dodge();
    if (due("skills_at") && tree())
        for (Node* w : all_of_<TalentWindow>()) static_cast<TalentWindow*>(w)->open_skills();
    if (due("catalog_at"))
        for (Node* c : all_of_<CatalogChest>()) {
            auto* chest = static_cast<CatalogChest*>(c);
            // The player is put 1.5 m to the side on both axes, not inside the chest, and the
            // event then names that chest as the one opened. The break keeps it to the first chest
            // found.
            p->teleport(chest->global_position() + glm::vec3(1.5f, 0.1f, 1.5f));
            if (EventBus::instance) EventBus::instance->catalog_opened.emit(chest);
            break;
        }
    for (const auto& [f, tab] : frame_entries("options_at"))
        if (f == n) {
            auto index = parse_frame(tab);
            // The window opens even when the tab text isn't a number; only the choice of tab is
            // skipped then.
            if (OptionsWindow* w = OptionsWindow::open(this); w && index) w->_show_tab(*index);
        }
    if (due("tris_report")) tris_report_();
    skills_();
}

// Pairs two lists by position: the first key goes with the first frame, and so on. Keys 1,3 with
// frames 60,120 use key 1 at frame 60 and key 3 at frame 120. Extra entries in the longer list are
// ignored.
void CombatCapture::skills_() {
    const std::vector<int> keys = frame_list("skill");
    const std::vector<int> at = frame_list("skill_at");
    Player* p = player();
    if (!p || !p->combat) return;
    for (size_t i = 0; i < std::min(keys.size(), at.size()); ++i) {
        if (at[i] != frame()) continue;
        const SkillDef* skill = p->combat->skill_for_key(keys[i]);
        if (!skill) continue;
        // All cooldowns are dropped and mana is filled before each use, so skills scripted close
        // together aren't held back by either.
        p->combat->cooldowns.clear();
        p->combat->mp = p->combat->mp_max();
        p->combat->use_skill(skill);
        if (has("fx_peak")) {
            const RenderStats stats = Renderer::main ? Renderer::main->stats() : RenderStats{};
            // The renderer's counts at this moment become the baseline for the peak. Entries are
            // stored by key, so using the same key again within the window starts its measurement
            // over and the earlier one is not logged.
            Peak& peak = peaks_[std::to_string(keys[i])];
            peak = Peak{skill->id, frame() + FX_PEAK_FRAMES, 0, 0, stats.draw_calls, stats.primitives};
        }
    }
    track_peaks_();
}

// Keeps the largest rise over the baseline, separately for draw calls and triangles. From a
// baseline of 400 calls, frames with 460 and 430 leave 60. The counts are for the whole frame, so
// another skill or a mob entering the view adds to the figure too.
void CombatCapture::track_peaks_() {
    if (peaks_.empty()) return;
    const RenderStats stats = Renderer::main ? Renderer::main->stats() : RenderStats{};
    for (auto it = peaks_.begin(); it != peaks_.end();) {
        Peak& p = it->second;
        p.calls = std::max<int64_t>(p.calls, stats.draw_calls - p.base_calls);
        p.tris = std::max<int64_t>(p.tris, stats.primitives - p.base_tris);
        if (frame() >= p.until) {
            log::info(strf("[fx] %s (tecla %s): +%d draw calls, +%d triángulos en su peor cuadro",
                           {p.skill, it->first, p.calls, p.tris}));
            // Erasing returns the next iterator, which is why the loop header doesn't advance by
            // itself.
            it = peaks_.erase(it);
        } else {
            ++it;
        }
    }
}

// Replays one chosen effect at a fixed rhythm. The helper part comes before the early returns, so
// a wind helper already under way is moved and freed on frames that start no effect.
void CombatCapture::fx_loop_(double delta) {
    Player* p = player();
    // The wind's helper point: 7 m ahead in 0.3 s, gone after 2 s.
    if (Node3D* h = wind_.helper.get()) {
        wind_.age += delta;
        const float s = std::clamp(static_cast<float>(wind_.age / 0.3), 0.0f, 1.0f);
        h->set_global_position(glm::mix(wind_.from, wind_.to, s));
        if (wind_.age >= 2.0) {
            h->queue_free();
            wind_.helper = nullptr;
        }
    }
    if (!has("fx_loop") || !p || !p->combat || !p->combat->fx) return;
    // The period is at least 1, which keeps the remainder below from dividing by zero. With the
    // default of 45 the effect starts at frames 45, 90, 135 and so on.
    const int every = std::max(1, static_cast<int>(number_or("fx_every", 45.0)));
    if (frame() % every != 0) return;
    CombatFx* fx = p->combat->fx;
    const std::string kind = text("fx_loop");
    Node3D* model = p->model ? static_cast<Node3D*>(p->model) : static_cast<Node3D*>(p);
    if (kind == "moon") {
        fx->take<MoonSlash>()->play(model, 3.5f, 0.3f);
    } else if (kind == "wind") {
        // A short period can start a new wind while the last helper still exists. The old one is
        // freed here because wind_ can follow only one.
        if (Node3D* old = wind_.helper.get()) old->queue_free();
        Node* scene = _scene ? _scene : this;
        auto* h = scene->make_child<Node3D>("WindHelper");
        wind_.from = p->global_position();
        wind_.to = wind_.from + p->forward() * 7.0f;
        wind_.age = 0.0;
        h->set_global_position(wind_.from);
        wind_.helper = h;
        fx->take<WindDash>()->play(h, p->forward(), 7.0f, 0.3f);
    } else if (kind == "slam") {
        fx->take<GroundSlam>()->play(p->global_position(), SLAM_RADIUS);
    } else if (kind == "arc") {
        fx->take<SlashArc>()->play(model, FxKit::WARM_WHITE, 6.2831853f, 2.5f, 0.45f, 0.0f, 0.9f);
    } else {
        complain_once_(strf("[capture] 'fx_loop': no existe el efecto '%s'", {kind}));
    }
}

void CombatCapture::remote_demo_(const std::string& value) {
    Player* p = player();
    GameState* state = GameState::instance;
    DataRegistry* reg = DataRegistry::instance;
    if (!p || !state || !state->character || !reg || !reg->progression) return;
    const ProgressionConfig& cfg = *reg->progression;
    // A partner character of its own when the text names a talent path.
    if (reg->talents && reg->talents->path(value)) {
        partner_char_ = CharacterState::create(cfg, DEMO_NAME);
        partner_char_->set_level(cfg, 20);
        partner_char_->apply_build(cfg, value);
        partner_tree_ = value.substr(0, value.find('_'));
        static const std::map<std::string, std::string> WEAPONS = {
            {"staff", "staff_t0_apprentice"}, {"bow", "bow_t0_ash"}, {"axe", "axe_t0_hatchet"}};
        if (auto w = WEAPONS.find(partner_tree_); w != WEAPONS.end())
            if (auto def = reg->items.get(w->second))
                if (const int64_t at = partner_char_->inventory.add(ItemInstance::make(def)); at >= 0)
                    partner_char_->equip(cfg, at);
    }
    Node* scene = _scene ? _scene : this;
    auto* r = scene->make_child<RemotePlayer>("RemotePlayer_demo");
    r->set_global_position(p->global_position() + partner_side_(p));
    r->setup(DEMO_ID, DEMO_NAME, (partner_char_ ? partner_char_ : state->character)->to_dict());
    // The partner is entered among the online players under its demo id, so code that looks
    // players up there finds it like a real one.
    if (Online* online = Online::instance) {
        online->remotes[DEMO_ID] = r;
        online->names[DEMO_ID] = DEMO_NAME;
    }
    partner_ = r;
    EventBus* bus = EventBus::instance;
    // The handlers look the partner up through the weak reference at each call, so a signal
    // arriving after the node is gone does nothing. Actions are only queued here and travel with
    // the next state.
    if (!partner_char_) {
        // A mirror of the local player: its actions, its skills and its level-ups.
        if (p->model) p->model->acted.connect(this, [this](const std::string& action) { partner_actions_.push_back(action); });
        if (bus) {
            bus->skill_used.connect(this, [this](const std::string& id) {
                Player* me = player();
                if (RemotePlayer* r = partner_.get(); r && me) r->show_skill(id, r->global_position() + me->forward());
            });
            bus->level_up.connect(this, [this](int64_t) {
                GameState* gs = GameState::instance;
                if (RemotePlayer* r = partner_.get(); r && gs && gs->character) r->setup(DEMO_ID, DEMO_NAME, gs->character->to_dict());
            });
        }
    } else if (bus) {
        // Its own tree's skill on the key the local player used.
        bus->skill_used.connect(this, [this](const std::string& id) {
            GameState* gs = GameState::instance;
            DataRegistry* data = DataRegistry::instance;
            Player* me = player();
            RemotePlayer* r = partner_.get();
            if (!gs || !gs->character || !data || !me || !r) return;
            const std::string my_tree = gs->character->main_path();
            // Finds which of the five keys holds the skill just used and plays whatever the
            // partner has on that same key. If the local skill sits on key 3, the partner shows
            // its own key 3 skill, or nothing when that key is empty.
            for (int key = 1; key <= 5; ++key) {
                if (gs->character->bar_skill(my_tree, key, data->skills) != id) continue;
                const std::string theirs = partner_char_->bar_skill(partner_tree_, key, data->skills);
                if (theirs.empty()) return;
                r->show_skill(theirs, r->global_position() + me->forward());
                const auto act = PlayerCombat::SKILL_ACTIONS.find(theirs);
                // A skill without an entry in the action table still moves the body, with
                // "power_up".
                partner_actions_.push_back(act == PlayerCombat::SKILL_ACTIONS.end() ? "power_up" : act->second);
                return;
            }
        });
    }
}

// Forward crossed with up points to the player's right: facing (0, 0, -1) gives (3, 0, 0). When
// the player looks straight up or down the product is zero and can't be normalized, so a fixed
// side is used.
glm::vec3 CombatCapture::partner_side_(Player* p) {
    const glm::vec3 side = glm::cross(p->forward(), glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::length(side) > 1e-4f ? glm::normalize(side) * 3.0f : glm::vec3(3.0f, 0.0f, 0.0f);
}

// Builds the partner's state from the local player on each frame: the place 3 m to the side,
// heading, gait, health and queued actions. The heading is atan2(x, z), so facing +z is 0 and
// facing +x is π/2. Since the side turns with the player, the partner swings around as the player
// turns.
void CombatCapture::send_partner_state_(RemotePlayer* partner) {
    Player* p = player();
    if (!p) return;
    const glm::vec3 at = p->global_position() + partner_side_(p);
    const glm::vec3 f = p->forward();
    Json state{{"p", Json::array({at.x, at.y, at.z})},
               {"r", std::atan2(f.x, f.z)},
               {"g", p->model ? p->model->gait() : 0.0f},
               {"hp", p->combat ? p->combat->hp : 0},
               {"hm", p->combat ? p->combat->hp_max() : 0},
               {"a", partner_actions_}};
    // Emptied right after being copied into the state, so each action is sent once and not
    // repeated on the next frame.
    partner_actions_.clear();
    partner->apply_state(state);
}

void CombatCapture::birthday_frames_() {
    Player* p = player();
    BirthdayParty* party = BirthdayParty::instance;
    const int n = frame();
    if (!p || !party) return;
    if (due("birthday_blow")) p->teleport(BirthdayParty::CENTER + glm::vec3(0.0f, 0.1f, 4.5f));
    if (due("birthday_gift")) p->teleport(BirthdayParty::CENTER + BirthdayParty::GIFT_AT + glm::vec3(0.0f, 0.1f, 0.0f));
    if (due("birthday_photo")) party->photo(true);
    if (due("birthday_lake"))
        if (Sailboat* boat = party->party_boat()) p->teleport(boat->landing);
    // The walk has two parts: at frame w the player is put 4 m inland of the shore on the dock's
    // axis, and from w + 6 it is pushed toward -x on every frame.
    if (auto walk = number("birthday_walk")) {
        const int w = static_cast<int>(*walk);
        const PartyGrounds::DockSpan dock = PartyGrounds::dock_span();
        if (n == w) p->teleport(BirthdayParty::CENTER + glm::vec3(dock.shore_x + 4.0f, 0.1f, dock.axis_z));
        if (n >= w + 6) {
            // A step along -x that meets the dock's rails and the shore like a walk would.
            const glm::vec3 keep = p->velocity;
            // That is 3.6 m/s, and the fixed step of 1/60 s makes it 0.06 m a frame whatever the
            // real frame time. The vertical speed is kept, and the old velocity is put back
            // afterwards so the push doesn't linger in the player's own movement.
            p->velocity = glm::vec3(-0.06f * 60.0f, keep.y, 0.0f);
            p->move_and_slide(1.0 / 60.0);
            p->velocity = keep;
        }
        // One line every 20 frames, which is 1.2 m of unhindered walking. A smaller gap between
        // lines shows where something held the player up.
        if (n > w && n % 20 == 0) {
            char line[160];
            std::snprintf(line, sizeof line, "[walk] x %.1f (orilla %.1f, punta %.1f)",
                          p->global_position().x - BirthdayParty::CENTER.x, dock.shore_x, dock.end_x);
            log::info(line);
        }
    }
    if (auto boat_at = number("birthday_boat")) {
        const int b = static_cast<int>(*boat_at);
        if (n == b)
            if (Sailboat* boat = party->party_boat()) boat->board();
        // Sailing begins 30 frames after boarding. Nothing in this method releases the action
        // again.
        if (n == b + 30) Input::instance().press_action("move_forward");
    }
}

// Fills the partner's offer with the first three registry items that exist, plus 50 gold. The
// window is reset for this partner before it opens, and only then do the messages arrive.
void CombatCapture::trade_demo_() {
    DataRegistry* reg = DataRegistry::instance;
    TradeWindow* window = TradeWindow::get();
    if (!reg || !window) return;
    Json items = Json::array();
    for (const std::string& id : reg->items.keys()) {
        if (items.size() >= 3) break;
        if (auto def = reg->items.get(id)) items.push_back(ItemInstance::make(def)->to_dict());
    }
    window->reset(DEMO_ID, DEMO_NAME);
    window->open_trade();
    // The partner's side arrives as that player's own messages would.
    const std::string me = Online::get().user_id;
    window->on_net("trade_offer", Json{{"to", me}, {"items", items}, {"gold", 50}}, DEMO_ID);
    // The acceptance comes last because it carries the window's current key, which is read after
    // the offer has been handled and so belongs to the trade with that offer in it.
    window->on_net("trade_ok", Json{{"to", me}, {"ok", true}, {"key", window->current_key()}}, DEMO_ID);
}

// A mirror already in the scene is reused, so a second one isn't added beside it. A new one
// belongs to the scene.
void CombatCapture::net_mirror_(float x) {
    Node* scene = _scene ? _scene : this;
    auto* mirror = dynamic_cast<HostMirror*>(scene->find_child(HostMirror::NAME, true));
    if (!mirror) mirror = scene->add_child(std::make_unique<HostMirror>());
    mirror->start_mirror(glm::vec3(x, 0.0f, 0.0f));
}

// Walks the whole tree from the root, parents before children, and collects the nodes of type T.
// That check is what makes the callers' static_cast valid. The body stands in this source file, so
// other files can't instantiate it from the header alone.
template <class T>
std::vector<Node*> CombatCapture::all_of_() const {
    std::vector<Node*> out;
    std::function<void(Node*)> walk = [&](Node* node) {
        if (dynamic_cast<T*>(node)) out.push_back(node);
        for (const auto& c : node->children()) walk(c.get());
    };
    if (SceneTree* t = tree()) walk(t->root());
    return out;
}

void CombatCapture::goose_spells_() {
    auto start = number("goose_spells");
    GooseEvent* goose = GooseEvent::instance;
    if (!start || !goose || goose->phase != GooseEvent::Phase::BOSS) return;
    // Both timers are pushed far ahead on every frame of the boss phase, so the boss doesn't cast
    // by itself between the scripted casts.
    goose->_ability_left = 999.0;
    goose->_assembly_left = 999.0;
    // Casts are placed relative to the start frame. A start of 200 gives abilities at 200, 350,
    // 500 and 650 and the assembly at 800. A frame that passes before the boss phase begins loses
    // its cast.
    const int since = frame() - static_cast<int>(*start);
    if (since == 0 || since == 150 || since == 300 || since == 450) goose->_boss_ability();
    if (since == 600) goose->_assembly();
}

// Fixes both ends of the leap once, at take-off, so a mob that moves afterwards doesn't bend the
// path. With no mob near, the leap goes 0.8 × 6 = 4.8 m straight ahead.
void CombatCapture::start_leap_() {
    Player* p = player();
    if (!p) return;
    leap_.from = p->global_position();
    leap_.to = leap_.from + p->forward() * (0.8f * SLAM_REACH);
    if (Mob* m = nearest_mob()) {
        glm::vec3 goal = m->global_position();
        // The goal is brought to the player's height, so the reach is measured along the ground
        // and the landing is level with the start.
        goal.y = leap_.from.y;
        glm::vec3 d = goal - leap_.from;
        // A mob 10 m away shortens the leap to 6 m in its direction, while one at 4 m is landed
        // on. Normalizing happens only beyond the reach, so a zero distance doesn't get there.
        if (glm::length(d) > SLAM_REACH) d = glm::normalize(d) * SLAM_REACH;
        leap_.to = leap_.from + d;
        p->face_now(leap_.to);
    }
    leap_.age = 0.0;
    // The player's own physics would move the body against the positions set by step_leap_. It
    // must be switched on again at landing, or the player stays frozen.
    p->set_physics_process(false);
    if (p->model) p->model->play_action("roof_drop");
    if (Sfx::instance) Sfx::instance->play("dodge");
}

// A negative age means no leap is running. Otherwise the position is computed from the elapsed
// time, not added up, so frame length doesn't change the path. At 60 frames a second the 0.45 s
// take about 27 frames.
void CombatCapture::step_leap_(double delta) {
    if (leap_.age < 0.0) return;
    Player* p = player();
    if (!p) return;
    leap_.age += delta;
    const float s = std::clamp(static_cast<float>(leap_.age / SLAM_TIME), 0.0f, 1.0f);
    p->set_global_position(glm::mix(leap_.from, leap_.to, s) + glm::vec3(0.0f, leap_height(s), 0.0f));
    // The clamp makes the last position exactly the landing point. The age is reset here so that
    // the impact, the shake, the sound and the log line happen once per leap.
    if (s >= 1.0f) {
        leap_.age = -1.0;
        p->set_physics_process(true);
        if (p->combat && p->combat->fx) p->combat->fx->take<GroundSlam>()->play(leap_.to, SLAM_RADIUS);
        if (GameCamera* cam = p->camera.get()) cam->shake(0.55f);
        if (Sfx::instance) Sfx::instance->play("nova");
        char at[64];
        std::snprintf(at, sizeof at, "(%.1f, %.1f, %.1f)", leap_.to.x, leap_.to.y, leap_.to.z);
        log::info(strf("[capture] cuadro %d: Caída de Tejado cae en %s", {frame(), std::string(at)}));
    }
}

void CombatCapture::input_args_() {
    Player* p = player();
    const int n = frame();
    if (due("click_mob_at") && !spawned_.empty() && spawned_.front())
        if (auto at = screen_of(this, spawned_.front()->global_position() + glm::vec3(0.0f, 0.5f, 0.0f))) click(*at);
    if (due("click_floor_at"))
        if (Camera3D* cam = Camera3D::current_in(tree()->root())) {
            // The camera's right axis is flattened to the ground, so the click falls 3 m to the
            // right of the player as seen in the picture, whatever the camera's pitch.
            const glm::vec3 right = glm::vec3(cam->global_transform()[0]);
            const glm::vec3 at = p->global_position() + glm::normalize(glm::vec3(right.x, 0.0f, right.z)) * 3.0f;
            if (auto s = screen_of(this, at)) click(*s);
        }
    if (due("esc_at")) press_action("target_clear");
    for (const auto& [f, xy] : frame_entries("hover_at"))
        if (f == n)
            if (auto v = split(xy, ','); v.size() == 2 && parse_number(v[0]) && parse_number(v[1]))
                pointer_to({static_cast<float>(*parse_number(v[0])), static_cast<float>(*parse_number(v[1]))});
    for (const char* key : {"rclick_at", "click_at"})
        for (const auto& [f, xy] : frame_entries(key))
            if (f == n) {
                const auto v = split(xy, ',');
                auto x = v.size() == 2 ? parse_number(v[0]) : std::nullopt;
                auto y = v.size() == 2 ? parse_number(v[1]) : std::nullopt;
                if (!x || !y) {
                    log::error(strf("[capture] '%s': posición inválida '%s'", {key, xy}));
                    continue;
                }
                click({static_cast<float>(*x), static_cast<float>(*y)},
                      std::string(key) == "rclick_at" ? MouseButton::RIGHT : MouseButton::LEFT);
                // The interface gets three frames to react to the click before the report is
                // written. There is only one slot, so a later click or key replaces a report still
                // waiting.
                report_at_ = n + 3;
            }
    auto* inventory = dynamic_cast<InventoryWindow*>((_scene ? _scene : this)->find_child("Inventory", true));
    // Both arguments aim at the centre of a shop cell, worked out from its current rectangle.
    // "shop_at" right-clicks there, while "shop_hover" only shows the tooltip. An index that
    // doesn't parse or has no cell does nothing.
    for (const char* key : {"shop_at", "shop_hover"})
        for (const auto& [f, index] : frame_entries(key))
            if (f == n && inventory)
                if (auto i = parse_frame(index))
                    if (Control* cell = inventory->cell(CellRef::shop(*i))) {
                        const Rect2 r = cell->global_rect();
                        const glm::vec2 centre = r.position + r.size * 0.5f;
                        pointer_to(centre);
                        if (std::string(key) == "shop_at")
                            click(centre, MouseButton::RIGHT);
                        else
                            inventory->show_tooltip(CellRef::shop(*i));
                    }
    for (const auto& [f, slot] : frame_entries("tip_at"))
        if (f == n && inventory) inventory->show_tooltip(CellRef::equipment(slot));
    for (const auto& [f, item_id] : frame_entries("bag_at"))
        if (f == n && inventory && GameState::instance && GameState::instance->character) {
            // The bag cell is looked up by item id at that frame, so the script needn't know where
            // the item lies. A negative index means the character doesn't carry it.
            const int64_t at = GameState::instance->character->inventory.find(item_id);
            if (at < 0) continue;
            if (Control* cell = inventory->cell(CellRef::bag(at))) {
                const Rect2 r = cell->global_rect();
                click(r.position + r.size * 0.5f, MouseButton::RIGHT);
                report_at_ = n + 3;
            }
        }
    for (const auto& [f, action] : frame_entries("action_at", ','))
        if (f == n) press_action(action);
    for (const auto& [f, name] : frame_entries("key_at", ','))
        if (f == n) {
            log::info(strf("[capture] cuadro %d: tecla %s", {n, name}));
            // The report follows one frame later, and only if tap_key accepted the name.
            if (tap_key(name)) report_at_ = n + 1;
        }
    if (n == report_at_) ui_report_();
    if (auto drag = frame_entries("drag", ';'); !drag.empty()) {
        const auto& [f, dxy] = drag.front();
        const auto v = split(dxy, ',');
        auto dx = v.size() == 2 ? parse_number(v[0]) : std::nullopt;
        auto dy = v.size() == 2 ? parse_number(v[1]) : std::nullopt;
        const glm::vec2 centre = p->viewport * 0.5f;
        // A drag spans 12 frames: press at f, ten moves, release at f + 11. Only the first drag
        // entry is played.
        if (dx && dy && n >= f && n <= f + 11) {
            InputEvent e;
            e.position = e.global_position = centre;
            if (n == f || n == f + 11) {
                e.type = InputEventType::MOUSE_BUTTON;
                e.button = MouseButton::MIDDLE;
                e.pressed = n == f;
                e.button_mask = e.pressed ? mouse_mask(MouseButton::MIDDLE) : 0;
            } else {
                e.type = InputEventType::MOUSE_MOTION;
                // Each of the ten moves carries a tenth of the distance, so 200,0 becomes ten
                // steps of 20 pixels. The position stays at the centre of the view; only the
                // relative motion changes.
                e.relative = glm::vec2(static_cast<float>(*dx), static_cast<float>(*dy)) / 10.0f;
                e.button_mask = mouse_mask(MouseButton::MIDDLE);
            }
            send(e);
        }
    }
}

// The specific kinds are tested before the general answer. Classes derived from them report the
// base kind, and a null pointer gives "Control".
std::string CombatCapture::kind_name_(const Control* c) {
    if (dynamic_cast<const LineEdit*>(c)) return "LineEdit";
    if (dynamic_cast<const Button*>(c)) return "Button";
    return "Control";
}

// Writes one line with the open windows, the player's target and the focused control. A window
// missing from the scene counts as closed, because the casts of a null node give null.
void CombatCapture::ui_report_() {
    static const std::pair<const char*, const char*> WINDOWS[] = {
        {"GameMenu", "menú de juego"}, {"GuideWindow", "guía"},         {"CatalogWindow", "cofre"},
        {"TalentWindow", "talentos"},  {"CharacterWindow", "personaje"}, {"Inventory", "inventario"},
        {"AdminPanel", "panel de prueba"}};
    Node* scene = _scene ? _scene : this;
    std::string open;
    for (const auto& [name, word] : WINDOWS) {
        Node* n = scene->find_child(name, true);
        bool shown = false;
        if (auto* w = dynamic_cast<WindowLayer*>(n)) shown = w->is_open();
        if (auto* a = dynamic_cast<AdminPanel*>(n)) shown = a->is_open();
        if (shown) open += (open.empty() ? "" : ", ") + std::string(word);
    }
    Player* p = player();
    const std::string target = p && p->target.get() ? p->target.get()->display_name : "ninguno";
    std::string focus;
    if (Gui* gui = Gui::for_tree(tree()))
        if (Control* c = gui->focus_owner()) focus = strf(" · foco: %s (%s)", {c->name(), kind_name_(c)});
    log::info(strf("[capture] abierto: %s · objetivo: %s%s", {open.empty() ? std::string("nada") : open, target, focus}));
}

// Adds up the triangles of visible nodes within 150 m and logs the heaviest groups. There is no
// view test, so objects behind the camera count as well.
void CombatCapture::tris_report_() {
    SceneTree* t = tree();
    Camera3D* cam = t ? Camera3D::current_in(t->root()) : nullptr;
    if (!cam && player()) cam = player()->camera.get();
    if (!cam) return;
    struct Sum {
        int64_t copies = 0, tris = 0;
    };
    std::map<std::string, Sum> sums;
    std::map<const Mesh*, int64_t> per_mesh;
    // The triangle count of a mesh is computed once and kept by its address, since many nodes
    // share meshes. Three elements make a triangle, so a surface of 36 counts 12.
    auto tris_of = [&per_mesh](const MeshPtr& mesh) -> int64_t {
        if (!mesh) return 0;
        auto it = per_mesh.find(mesh.get());
        if (it != per_mesh.end()) return it->second;
        int64_t n = 0;
        for (int i = 0; i < mesh->surface_count(); ++i) n += static_cast<int64_t>(mesh->surface(i).element_count() / 3);
        return per_mesh.emplace(mesh.get(), n).first->second;
    };
    const glm::vec3 eye = cam->global_position();
    std::function<void(Node*)> walk = [&](Node* node) {
        auto* n3 = dynamic_cast<Node3D*>(node);
        // A hidden node ends the walk for its whole branch, since its children aren't shown
        // either.
        if (n3 && !n3->is_visible_in_tree()) return;
        MeshPtr mesh;
        int64_t copies = 0;
        if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(node); mm && mm->multimesh) {
            mesh = mm->multimesh->mesh;
            // A negative visible count means that all instances are drawn. Particles further down
            // count at their full amount, not at the number alive right now.
            copies = mm->multimesh->visible_count() >= 0 ? mm->multimesh->visible_count() : mm->multimesh->instance_count();
        } else if (auto* pe = dynamic_cast<CpuParticles3D*>(node); pe && pe->mesh) {
            mesh = pe->mesh;
            copies = pe->system.amount;
        } else if (auto* mi = dynamic_cast<MeshInstance3D*>(node); mi && mi->mesh) {
            mesh = mi->mesh;
            copies = 1;
        }
        // The distance is taken to the node's origin. A multimesh with a near origin therefore
        // counts with all its copies, and one with a far origin not at all, wherever the single
        // copies stand.
        if (mesh && copies > 0 && glm::length(n3->global_position() - eye) <= 150.0f) {
            const std::string file = art::ArtRegistry::scene_file_of(node);
            // Nodes from the same scene file share one group. The others are grouped by parent
            // name and own name, so equal pairs in different places are added together.
            const std::string key = !file.empty() ? file : (node->parent() ? node->parent()->name() : "") + "/" + node->name();
            Sum& s = sums[key];
            s.copies += copies;
            s.tris += copies * tris_of(mesh);
        }
        for (const auto& c : node->children()) walk(c.get());
    };
    walk(t->root());
    std::vector<std::pair<std::string, Sum>> sorted(sums.begin(), sums.end());
    // Heaviest first; the stable sort leaves equal sums in the map's alphabetical order, which
    // keeps two reports easy to compare.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.tris > b.second.tris; });
    int64_t total = 0;
    for (const auto& [key, sum] : sorted) total += sum.tris;
    log::info(strf("[tris] total %d triángulos a menos de 150 m (sin LOD); los que más suman:", {total}));
    // The list stops at 30 lines, but the total above covers every group.
    for (size_t i = 0; i < sorted.size() && i < 30; ++i) {
        char line[512];
        std::snprintf(line, sizeof line, "[tris]   %8lld  ×%-4lld %s", static_cast<long long>(sorted[i].second.tris),
                      static_cast<long long>(sorted[i].second.copies), sorted[i].first.c_str());
        log::info(line);
    }
}

// The arguments are moved into the scene, and the caller owns the returned node.
std::unique_ptr<Node> make_combat_capture(CaptureBase::Args args) {
    return std::make_unique<CombatCapture>(std::move(args));
}

}  // namespace virla::dev
