// Village figures: noticing the player with a margin, one speaker at a time, the
// bubble's visibility, library names, chores, and the archer's stuck arrows.
#include <gtest/gtest.h>

#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/world/npc_character.h"

namespace virla {
namespace {

ClipLibraryPtr library(const std::string& file, const std::string& clip, float length, bool loop = false) {
    auto lib = std::make_shared<ClipLibrary>(file);
    auto c = std::make_shared<Clip>(clip, length);
    c->loop = loop;
    c->add_track("Root", TrackKind::POSITION);
    lib->add(clip, c);
    return lib;
}

class Npcs : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;
    void SetUp() override {
        log::set_sink([](log::Level, const std::string&) {});
        world = tree.root()->make_child<Node3D>("World");
        player = world->make_child<Node3D>("Player");
        player->add_to_group("player");
        camera = world->make_child<Camera3D>("Camera");
        camera->set_position({0, 2, 12});
        camera->make_current();
    }
    void TearDown() override {
        world->free_now();
        log::set_sink(nullptr);
    }
    template <class T = NpcCharacter>
    T* figure(const glm::vec3& at, const std::string& greeting = "¡Hola!") {
        auto f = std::make_unique<T>("Figure");
        f->idle = library("idle.fbx", "idle", 2.0f, true);
        f->greeting = greeting;
        f->set_position(at);
        auto* model = f->template make_child<Node3D>("Model");
        model->template make_child<Skeleton3D>("Skeleton")->add_bone("Root");
        return world->add_child(std::move(f));
    }
    void at(float x) {
        player->set_position({x, 0, 0});
        tree.frame(DT);
    }
    SceneTree tree;
    Node3D* world = nullptr;
    Node3D* player = nullptr;
    Camera3D* camera = nullptr;
};

TEST_F(Npcs, TalkingStartsInsideTheRadiusAndEndsHalfAMetreBeyond) {
    auto* f = figure({0, 0, 0});
    struct Step {
        float x;
        bool talking;
    } steps[] = {{6.0f, false}, {4.4f, true}, {4.9f, true}, {5.0f, false}, {4.6f, false}, {4.4f, true}};
    for (const auto& s : steps) {
        at(s.x);
        EXPECT_EQ(f->talking(), s.talking) << s.x;
    }
}

TEST_F(Npcs, AFigureWithoutGreetingNeverShowsABubbleButStillTurns) {
    auto* f = figure({0, 0, 0}, "");
    at(2.0f);
    for (int i = 0; i < 60; ++i) tree.frame(DT);
    EXPECT_TRUE(f->talking());
    EXPECT_FALSE(f->bubble_shown());
    EXPECT_NE(NpcCharacter::speaker, f);
    EXPECT_NEAR(f->model()->rotation().y, std::atan2(2.0f, 0.0f), 0.05f);
}

TEST_F(Npcs, TheCloserOfTwoTalkingFiguresSpeaks) {
    auto* a = figure({0, 0, 0});
    auto* b = figure({3, 0, 0});
    at(1.0f);
    for (int i = 0; i < 20; ++i) tree.frame(DT);
    EXPECT_EQ(NpcCharacter::speaker, a);
    EXPECT_TRUE(a->bubble_shown());
    EXPECT_FALSE(b->bubble_shown());
    at(2.5f);
    for (int i = 0; i < 20; ++i) tree.frame(DT);
    EXPECT_EQ(NpcCharacter::speaker, b);
    EXPECT_TRUE(b->bubble_shown());
    EXPECT_FLOAT_EQ(a->bubble_opacity(), 0.0f);
}

TEST_F(Npcs, ABubbleBehindTheCameraIsHidden) {
    auto* f = figure({0, 0, 0});
    at(1.0f);
    for (int i = 0; i < 20; ++i) tree.frame(DT);
    EXPECT_TRUE(f->bubble_shown());
    camera->set_position({0, 2, -12});  // looks along −z, away from the figure
    tree.frame(DT);
    EXPECT_FLOAT_EQ(f->bubble_opacity(), 1.0f);
    EXPECT_FALSE(f->bubble_shown());
}

TEST_F(Npcs, LibrariesWithTheSameBaseNameAreBothKept) {
    auto f = std::make_unique<NpcCharacter>("Figure");
    f->idle = library("idle.fbx", "idle", 2.0f, true);
    auto one = library("a/sweep.fbx", "sweep", 1.0f);
    auto two = library("b/sweep.fbx", "sweep", 1.0f);
    f->chores = {one, two, one};
    f->make_child<Node3D>("Model")->make_child<Skeleton3D>("Skeleton")->add_bone("Root");
    auto* placed = world->add_child(std::move(f));
    EXPECT_EQ(placed->library_name(one), "sweep");
    EXPECT_EQ(placed->library_name(two), "sweep_1");
}

TEST_F(Npcs, AChorePlaysAfterItsPauseAndTheIdleReturns) {
    auto f = std::make_unique<NpcCharacter>("Figure");
    f->idle = library("idle.fbx", "idle", 2.0f, true);
    f->chores = {library("sweep.fbx", "sweep", 0.5f)};
    f->chore_pause = {1.0f, 1.0f};
    f->make_child<Node3D>("Model")->make_child<Skeleton3D>("Skeleton")->add_bone("Root");
    auto* placed = world->add_child(std::move(f));
    at(50.0f);
    EXPECT_TRUE(placed->is_idle());
    for (int i = 0; i < 70; ++i) tree.frame(DT);
    EXPECT_FALSE(placed->is_idle());
    for (int i = 0; i < 60; ++i) tree.frame(DT);
    EXPECT_TRUE(placed->is_idle());
}

TEST_F(Npcs, AFifthArrowRemovesTheFirstAtOnce) {
    auto* archer = figure<NpcArcher>({0, 0, 0}, "");
    archer->target_spot = {0, 1.5f, -6};
    at(50.0f);
    std::vector<WeakRef<Node3D>> arrows;
    for (int i = 0; i < 4; ++i) {
        arrows.emplace_back(archer->shoot());
        for (int k = 0; k < 30; ++k) tree.frame(DT);  // flies 6 m in a third of a second
    }
    EXPECT_EQ(archer->stuck_count(), 4);
    archer->shoot();
    tree.frame(DT);
    EXPECT_EQ(arrows[0].get(), nullptr);
    EXPECT_NE(arrows[1].get(), nullptr);
    EXPECT_EQ(archer->stuck_count(), 3);
    for (int k = 0; k < 8 * 60 + 30; ++k) tree.frame(DT);
    EXPECT_EQ(archer->stuck_count(), 0);  // every arrow gone after its 8 s
}

}  // namespace
}  // namespace virla
