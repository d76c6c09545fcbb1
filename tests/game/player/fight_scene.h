/*
 * Builds a playable world in its constructor, advances it one step per `frame` call and takes it
 * down in its destructor. The constructor loads the data, publishes the registry, bus and state
 * through static `instance` pointers, then hangs ground, light, player, camera, spawners and boss
 * under one `world` node. When the data fails to load it stops there, so a caller must see `ok`
 * true before calling `frame`. The `instance` pointers are shared by the whole process, so one
 * FightWorld at a time may exist.
 */
#pragma once
// A fight in a world of its own: the shipped data, a played character, flat ground with
// a sun, the player with its model, combat and camera, spawners of several species
// around it and a boss. Shared by the fight render test and the benchmarks.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/physics/collision_object.h"
#include "engine/render/environment.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "../../support/assembled_player.h"
#include "game/services/game_state.h"

namespace virla::fight {

// Spawner i takes entry i % 8, so the ninth starts over with `rastrero`; that 8 is written out in
// the constructor and has to follow the length of this list.
inline const char* const SPECIES[] = {"rastrero", "zorro", "lanzador", "bruto",
                                      "alfa",     "lobo_escarcha", "oso_hondo", "raiz_antigua"};

struct FightWorld {
    DataRegistry registry;
    EventBus bus;
    std::unique_ptr<GameState> state;
    std::unique_ptr<SceneTree> tree;
    // Borrowed pointers: the tree owns these nodes. They stay null after a failed load, and `boss`
    // also when no boss was asked for.
    Node3D* world = nullptr;
    Player* player = nullptr;
    GameCamera* camera = nullptr;
    Mob* boss = nullptr;
    bool ok = false;
    // Keeps the player on its feet (its hit points topped up every frame) so the fight goes on.
    bool sturdy = false;

    // `spawners` rings of ten mobs each around the player at `centre`.
    explicit FightWorld(int spawners, const glm::vec3& centre = {80.0f, 0.0f, 0.0f}, float ring = 14.0f,
                        bool with_boss = true, unsigned seed = 7u) {
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::install();
        log::set_sink([](log::Level, const std::string&) {});
        ok = registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
        if (!ok) return;
        DataRegistry::instance = &registry;
        EventBus::instance = &bus;
        state = std::make_unique<GameState>(&registry, &bus);
        GameState::instance = state.get();
        state->character = state->make_character("Miso", "gatito");
        state->character->set_level(*registry.progression, 35);
        registry.progression->mobs_max_alive = 400;
        registry.progression->mobs_max_awake = 400;
        // These flags are static, so an earlier night scene in the same process could otherwise
        // leave them on.
        MobNight::active = false;
        MobNight::glow = 0.0f;
        tree = std::make_unique<SceneTree>();
        world = tree->root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        // The box is 1 high and sits half a unit down, which puts its top at y = 0, level with the
        // grass.
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        auto* grass = ground->make_child<MeshInstance3D>("Grass");
        Surface plane = primitives::plane(400.0f, 400.0f);
        auto grass_mat = StandardMaterial::make(Color(0.36f, 0.55f, 0.3f, 1.0f));
        grass_mat->diffuse_mode = StandardMaterial::Diffuse::TOON;
        plane.material = grass_mat;
        grass->mesh = Mesh::from_surface(std::move(plane));
        auto* env = world->make_child<WorldEnvironment>();
        env->environment->ambient_color = Color(0.62f, 0.66f, 0.78f, 1.0f);
        env->environment->ambient_energy = 0.55f;
        auto* sun = world->make_child<DirectionalLight3D>("Sun");
        sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.5f, -1.0f, -0.6f))));
        sun->shadow_enabled = true;
        sun->energy = 0.85f;
        world->make_child<MobFx>();

        player = world->add_child(test::assemble_player(centre));
        camera = world->make_child<GameCamera>("GameCamera");
        camera->target = player;
        camera->current = true;
        camera->shake_allowed = [] { return false; };
        player->camera = camera;
        unsigned s = seed;
        // A small generator that repeats for the same seed and order of calls. `s` wraps in
        // unsigned arithmetic; its top 24 bits divided by 2^24 give a value from 0 up to but not
        // including 1.
        player->combat->roll = [s]() mutable {
            s = s * 1664525u + 1013904223u;
            return static_cast<double>(s >> 8) / static_cast<double>(1u << 24);
        };
        state->set_player_finder([this]() -> PlayerLink* { return player; });

        for (int i = 0; i < spawners; ++i) {
            auto sp = std::make_unique<MobSpawner>("Spawner");
            sp->mob_id = SPECIES[i % 8];
            sp->count = 10;
            sp->level_min = 30;
            sp->level_max = 34;
            sp->radius = 6.0f;
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(std::max(spawners, 1));
            sp->set_position(centre + glm::vec3(ring * std::cos(a), 0.0f, ring * std::sin(a)));
            world->add_child(std::move(sp));
        }
        if (with_boss) {
            BossDirector* director = BossDirector::ensure(world);
            boss = director ? director->summon("bruto", "boss", centre + glm::vec3(-5.0f, 0.0f, -6.0f)) : nullptr;
        }
        tree->frame(1.0 / 60.0);
    }
    ~FightWorld() {
        if (tree) {
            // The nodes go first, while the state, bus and registry they may reach through
            // `instance` still exist; the pointers are cleared only afterwards. A failed load left
            // no tree and skips this.
            world->free_now();
            tree->flush_deferred();
            tree.reset();
        }
        GameState::instance = nullptr;
        EventBus::instance = nullptr;
        DataRegistry::instance = nullptr;
        log::set_sink(nullptr);
    }
    // The player finder holds `this` and the `instance` pointers point at members, so the object
    // may not be copied.
    FightWorld(const FightWorld&) = delete;
    FightWorld& operator=(const FightWorld&) = delete;

    // One frame: the player keeps a target (the nearest one) and fights it.
    void frame(double dt) {
        if (player && !player->target.get() && !player->is_dead()) player->target_nearest(40.0f);
        tree->frame(dt);
        // Refilled after the step, so damage within a single frame can still kill; a player
        // waiting to respawn is left alone.
        if (sturdy && player && !player->combat->respawning()) player->combat->hp = player->combat->hp_max();
    }
};

}  // namespace virla::fight
