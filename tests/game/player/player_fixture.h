/*
 * Points the game's global services at objects held by the fixture, so that tests can run the real
 * game code and look at the result. A derived SetUp calls the base one first and then add_player
 * if it needs a player, which fills the player, combat and camera pointers. The scene advances
 * when a helper or a test calls tree.frame. The world owns the nodes, so those pointers are
 * borrowed and go stale when a node is freed. Log lines and messages are gathered in fields for
 * tests to read, and rolls can be queued beforehand.
 */
#pragma once
// A headless world for the player tests: the shipped data, a bus, a played
// character in a temporary save folder, flat ground, the player as the game
// assembles it (kitten model, combat, camera) and fixed 60 Hz frames.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/shipped_data.h"
#include "support/temp_dir.h"

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"

namespace virla::test {

// Runs during static initialisation, before any test. The comma expression sets the resource root
// first, then installs the art, and yields true; inline keeps it to one run per program however
// many test files include this header.
inline const bool kPlayerRootSet = (Resources::set_root(VIRLA_SOURCE_DIR), art::install(), true);

// Uniform rolls handed out in order, then 0.5.
struct Rolls {
    std::deque<double> queue;
    // With 0.1 and 0.9 queued, three calls give 0.1, 0.9 and 0.5, so a test scripts just the rolls
    // it cares about.
    double operator()() {
        if (queue.empty()) return 0.5;
        double r = queue.front();
        queue.pop_front();
        return r;
    }
};

class PlayerWorld : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        log::set_sink([this](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
        registry = test_support::shipped_data();
        // The registry outlives a single test, so its tuning is copied before the test can change
        // it and written back in TearDown.
        saved_cfg_ = *registry->progression;
        DataRegistry::instance = registry;
        EventBus::instance = &bus;
        state = std::make_unique<GameState>(registry, &bus);
        // Both save paths are set before start is called, which keeps the state's files inside the
        // temporary folder from the beginning.
        state->save_dir = saves.str();
        state->legacy_save_path = saves.str() + "/save.json";
        GameState::instance = state.get();
        state->start();
        state->character = state->make_character("Miso", "gatito");
        state->playing = true;
        state->slot = 0;
        MobNight::active = false;
        MobNight::glow = 0.0f;
        Input::instance().reset();
        // The input singleton and its map outlive a test, so an action is added only where it is
        // not there yet.
        for (const char* a : {"move_click", "target_clear", "attack", "dodge", "interact", "run", "move_left",
                              "move_right", "move_forward", "move_back", "potion_hp", "potion_mp", "skill_1",
                              "skill_2", "skill_3", "skill_4", "skill_5", "zoom_in", "zoom_out", "camera_orbit",
                              "toggle_showcase"})
            if (!Input::instance().map().has_action(a)) Input::instance().map().add_action(a);
        world = tree.root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        // The box is 1 high and its centre sits at -0.5, which puts the walking surface at exactly
        // y = 0.
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
    }
    // The world goes first, while the state, the bus and the registry are still in place for nodes
    // that use them on leaving. Deferred work is flushed for the same reason, and each global
    // pointer is cleared before or along with what it points to.
    void TearDown() override {
        world->free_now();
        tree.flush_deferred();
        GameState::instance = nullptr;
        state.reset();
        EventBus::instance = nullptr;
        *registry->progression = saved_cfg_;
        DataRegistry::instance = nullptr;
        MobNight::active = false;
        MobNight::glow = 0.0f;
        Input::instance().reset();
        log::set_sink(nullptr);
    }

    // The shared tuning; changes made by a test are undone after it.
    ProgressionConfig& cfg() const { return *registry->progression; }
    CharacterState& character() { return *state->character; }

    // The player as the world places it, standing at a point (outside the village by default).
    Player* add_player(const glm::vec3& at = glm::vec3(60.0f, 0.0f, 0.0f), const std::string& weapon = "sword") {
        // The player is assembled outside the tree and added in one piece, so the model, the
        // combat node and the shape are already its children when it enters the world.
        auto p = std::make_unique<Player>("Player");
        auto model = std::make_unique<CharacterModel>("Model");
        model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
        auto* m = p->add_child(std::move(model));
        m->set_weapon(weapon);
        p->make_child<PlayerCombat>("Combat");
        // A capsule 1.2 high with its centre at 0.6 has its lower end at the player's origin, so
        // the player's position is that of its feet.
        p->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.35f, 1.2f))->set_position(glm::vec3(0, 0.6f, 0));
        p->set_collision_layer(2);
        p->set_collision_mask(1);
        p->set_position(at);
        player = world->add_child(std::move(p));
        auto* cam = world->make_child<GameCamera>("GameCamera");
        cam->target = player;
        player->camera = cam;
        camera = cam;
        // Read only after the player has joined the world. Its roll is then replaced, so chance in
        // combat follows the queue in rolls.
        combat = player->combat;
        combat->roll = [this] { return rolls(); };
        game_state_finds_player();
        run(DT);
        return player;
    }
    // The lambda reads the field at each call, so a test that sets player to null is followed
    // without registering again.
    void game_state_finds_player() {
        state->set_player_finder([this]() -> PlayerLink* { return player; });
    }
    const MobDef& def(const std::string& id) { return *registry->mobs.get(id); }
    Mob* add_mob(const std::string& id, int64_t level, const glm::vec3& at) {
        auto m = MobSpawner::create_mob(def(id), level);
        m->set_position(at);
        return world->add_child(std::move(m));
    }
    // A mob that stays where it is put (no behaviour), for hit geometry.
    Mob* still_mob(const glm::vec3& at, int64_t hp = 100000, const std::string& id = "") {
        Mob* m = add_mob(id.empty() ? first_mob_id() : id, 1, at);
        // Sets the maximum along with the current value, and no armour, so that a blow of 3 takes
        // 3. With physics processing off the mob does not act; a test that needs burn ticks must
        // switch it on again.
        m->max_hp = m->hp = hp;
        m->armor = 0;
        m->set_physics_process(false);
        return m;
    }
    // Takes whichever mob comes first in the registry, so the data must hold at least one.
    std::string first_mob_id() const { return registry->mobs.begin()->first; }
    void run(double seconds) {
        // Rounds to whole frames with a minimum of one: 0.3 s gives 18 frames, 0.01 s gives 1, and
        // 0 still gives 1.
        int n = std::max(1, static_cast<int>(seconds / DT + 0.5));
        for (int i = 0; i < n; ++i) tree.frame(DT);
    }
    template <class F>
    double run_until(F done, double limit = 30.0) {
        // The condition is tested before the first frame, so one that already holds returns 0. It
        // is asked again after the loop, where a failure at the limit gives -1, so it must be
        // repeatable without side effects.
        double t = 0.0;
        while (!done() && t < limit) {
            tree.frame(DT);
            t += DT;
        }
        return done() ? t : -1.0;
    }
    // Counts matching lines at whatever log level; a line that holds the text twice counts once.
    int count_lines(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.second.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Faces the player's model toward a flat direction at once.
    void face(const glm::vec3& dir) { player->model->set_rotation({0.0f, std::atan2(dir.x, dir.z), 0.0f}); }
    // The messages of the short-message line, collected.
    std::vector<std::string>& messages() {
        // Connects once, however often it is called. It needs combat, so add_player must have run,
        // and messages sent earlier are not in the list.
        if (!listening_) {
            combat->message.connect(combat, [this](const std::string& t) { said.push_back(t); });
            listening_ = true;
        }
        return said;
    }

    // Members are destroyed in reverse order, so the tree goes before the state and the bus, and
    // the save folder goes last.
    test_support::TempDir saves{"player"};
    DataRegistry* registry = nullptr;
    EventBus bus;
    std::unique_ptr<GameState> state;
    SceneTree tree;
    Node3D* world = nullptr;
    Player* player = nullptr;
    PlayerCombat* combat = nullptr;
    GameCamera* camera = nullptr;
    Rolls rolls;
    std::vector<std::pair<log::Level, std::string>> lines;
    std::vector<std::string> said;

    // Gives one rank of a path's first talent (the slots it unlocks open).
    void talent(const std::string& tree, const std::string& node) { character().talents[tree][node] = 1; }
    // Puts items in the bag, emptied first.
    void bag(const std::vector<std::pair<std::string, int64_t>>& items) {
        // Empties the cells without removing them, so the bag keeps its size.
        for (auto& cell : character().inventory.bag) cell = nullptr;
        for (const auto& [id, count] : items)
            character().inventory.add(ItemInstance::make(registry->items.get(id), "common", count));
    }

private:
    ProgressionConfig saved_cfg_;
    bool listening_ = false;
};

}  // namespace virla::test
