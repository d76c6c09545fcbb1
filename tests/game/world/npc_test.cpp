// Village figures: noticing the player with a margin, one speaker at a time, the
// bubble's visibility, library names, chores, and the archer's stuck arrows.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "engine/render/nodes.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/style/ui_theme.h"
#include "art/art_registry.h"
#include "game/character/character_model.h"
#include "game/player/player_projectile.h"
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
        gui.set_screen_size(SCREEN);
    }
    void TearDown() override {
        world->free_now();
        log::set_sink(nullptr);
    }
    template <class T = NpcCharacter>
    T* figure(const glm::vec3& at, const std::string& greeting = "¡Hola!", const std::string& shown = "",
               std::shared_ptr<Texture> portrait = nullptr) {
        auto f = std::make_unique<T>("Figure");
        f->display_name = shown;
        f->portrait = std::move(portrait);
        f->idle = library("idle.fbx", "idle", 2.0f, true);
        f->greeting = greeting;
        f->set_position(at);
        auto* model = f->template make_child<Node3D>("Model");
        model->template make_child<Skeleton3D>("Skeleton")->add_bone("Root");
        return world->add_child(std::move(f));
    }
    void at(float x) {
        player->set_position({x, 0, 0});
        frame();
    }
    // One frame of the world and of the interface laid out on a 1280 x 720 screen.
    void frame() {
        tree.frame(DT);
        gui.update(DT);
    }
    static constexpr glm::vec2 SCREEN{1280.0f, 720.0f};
    // Whether the figure's bubble is on screen: its panel shown and drawn at all.
    static bool bubble_on_screen(const NpcCharacter* f) {
        return f->bubble() && f->bubble()->is_visible() && f->bubble()->opacity() > 0.0f;
    }
    SceneTree tree;
    Gui gui{&tree};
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
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(f->talking());
    EXPECT_FALSE(f->bubble_shown());
    EXPECT_EQ(f->bubble(), nullptr);
    EXPECT_NE(NpcCharacter::speaker, f);
    EXPECT_NEAR(f->model()->rotation().y, std::atan2(2.0f, 0.0f), 0.05f);
}

TEST_F(Npcs, TheCloserOfTwoTalkingFiguresSpeaks) {
    auto* a = figure({0, 0, 0});
    auto* b = figure({3, 0, 0});
    at(1.0f);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(NpcCharacter::speaker, a);
    EXPECT_TRUE(bubble_on_screen(a));
    EXPECT_FALSE(bubble_on_screen(b));
    at(2.5f);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(NpcCharacter::speaker, b);
    EXPECT_TRUE(bubble_on_screen(b));
    EXPECT_FALSE(bubble_on_screen(a));
    EXPECT_FLOAT_EQ(a->bubble_opacity(), 0.0f);
}

TEST_F(Npcs, ABubbleBehindTheCameraIsHidden) {
    auto* f = figure({0, 0, 0});
    at(1.0f);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_TRUE(bubble_on_screen(f));
    camera->set_position({0, 2, -12});  // looks along −z, away from the figure
    frame();
    EXPECT_FLOAT_EQ(f->bubble_opacity(), 1.0f);
    EXPECT_FALSE(bubble_on_screen(f));
}

// The greeting shows in a parchment bubble centred above the head: the name over the
// translated greeting, wrapped to at most 230 pixels, fading in over 0.2 s.
TEST_F(Npcs, AGreetingShowsInABubbleCentredAboveTheHead) {
    auto face = std::make_shared<Texture>();
    face->resize(8, 8);
    auto* f = figure({0, 0, 0}, "¡Buen día, viajero! Si buscás pociones, pasá por el puesto de la plaza.", "Tomillo", face);
    ASSERT_NE(f->bubble()->find_child("Retrato", true), nullptr);
    at(1.0f);
    frame();
    ASSERT_NE(f->bubble(), nullptr);
    EXPECT_TRUE(bubble_on_screen(f));
    EXPECT_LT(f->bubble()->opacity(), 0.5f);  // still fading in
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(f->bubble()->opacity(), 1.0f);
    Label* text = f->bubble_text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), f->greeting);
    EXPECT_GE(text->lines().size(), 3u);
    EXPECT_LE(text->size().x, NpcCharacter::BUBBLE_WIDTH + 0.5f);
    const Rect2 r = f->bubble()->global_rect();
    const glm::vec2 anchor = camera->unproject_position({0.0f, f->bubble_height, 0.0f}, SCREEN);
    EXPECT_NEAR(r.position.x + r.size.x * 0.5f, anchor.x, 1.0f);
    EXPECT_NEAR(r.position.y + r.size.y, anchor.y, 1.0f);
    EXPECT_EQ(r.position, glm::round(r.position));
    // No part of it takes the mouse: clicks go on to the world.
    std::vector<Node*> parts{f->bubble()};
    while (!parts.empty()) {
        Node* n = parts.back();
        parts.pop_back();
        if (auto* c = dynamic_cast<Control*>(n)) EXPECT_EQ(c->mouse_filter(), MouseFilter::IGNORE) << c->name();
        for (const auto& ch : n->children()) parts.push_back(ch.get());
    }
    // A short greeting is as wide as its text, the name above it.
    auto* g = figure({0, 0, -40}, "¡Hola!", "Romero");
    player->set_position({0, 0, -40});
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(bubble_on_screen(g));
    EXPECT_EQ(g->bubble_text()->lines().size(), 1u);
    EXPECT_LT(g->bubble_text()->size().x, 80.0f);

    std::string why;
    std::unique_ptr<GlContext> context = GlContext::create(64, 64, false, "npc-bubble", &why);
    if (!context) GTEST_SKIP() << why;
    gl_shaders::set_es(false);
    GlCanvasRenderer renderer;
    std::vector<uint8_t> px;
    ASSERT_EQ(render_gui_to_pixels(gui, renderer, glm::ivec2(SCREEN), Color(0, 0, 0, 1), &px), "");
    const Rect2 gr = g->bubble()->global_rect();
    // Parchment inside the bubble (off its text), the clear colour beside it.
    const auto pixel = [&](glm::vec2 p) {
        const size_t i = (static_cast<size_t>(p.y) * static_cast<size_t>(SCREEN.x) + static_cast<size_t>(p.x)) * 4;
        return Color(px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1.0f);
    };
    const Color inside = pixel(gr.position + glm::vec2(5.0f, gr.size.y * 0.5f));
    EXPECT_NEAR(inside.r, UiTheme::PARCHMENT.r, 0.08f);
    EXPECT_NEAR(inside.b, UiTheme::PARCHMENT.b, 0.08f);
    EXPECT_LT(pixel(gr.position + glm::vec2(gr.size.x * 0.5f, gr.size.y + 30.0f)).r, 0.1f);
}

// Near the edge of the view the bubble stays whole on screen.
TEST_F(Npcs, ABubbleNearTheEdgeStaysInsideTheView) {
    camera->set_position({-9.0f, 2.0f, 6.0f});
    auto* f = figure({0, 0, 0});
    at(1.0f);
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(bubble_on_screen(f));
    const Rect2 r = f->bubble()->global_rect();
    EXPECT_GE(r.position.x, 0.0f);
    EXPECT_LE(r.position.x + r.size.x, SCREEN.x);
    EXPECT_GE(r.position.y, 0.0f);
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

// A villager with a celebration plays it when it celebrates (a vendor after a lesson, a quest
// giver after a quest), not one of its chores; without one it plays a chore.
TEST_F(Npcs, CelebratingPlaysTheCelebrationElseAChore) {
    struct Counting : NpcCharacter {
        using NpcCharacter::NpcCharacter;
        std::vector<ClipLibraryPtr> chores_started;
        void chore_started(const ClipLibraryPtr& l) override { chores_started.push_back(l); }
    };
    for (bool with_celebration : {true, false}) {
        auto f = std::make_unique<Counting>("Figure");
        f->idle = library("idle.fbx", "idle", 2.0f, true);
        f->chores = {library("sweep.fbx", "sweep", 0.5f)};
        f->chore_pause = {100.0f, 100.0f};
        if (with_celebration) f->celebration = library("cheer.fbx", "cheer", 0.8f);
        f->make_child<Node3D>("Model")->make_child<Skeleton3D>("Skeleton")->add_bone("Root");
        auto* placed = world->add_child(std::move(f));
        at(50.0f);
        tree.frame(DT);
        ASSERT_TRUE(placed->is_idle());
        placed->celebrate();
        tree.frame(DT);
        EXPECT_FALSE(placed->is_idle()) << with_celebration;
        EXPECT_EQ(placed->chores_started.size(), with_celebration ? 0u : 1u) << with_celebration;
        placed->free_now();
    }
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

// The archer holds its bow in the left hand, draws before it lets go (the arrow leaves at the
// release moment, not when the shot starts) and the arrow, the players' arrow, leaves the bow.
TEST_F(Npcs, TheArcherDrawsItsBowAndLooseFromTheHand) {
    art::ArtRegistry::add_scene("test/arco.gltf", [] {
        auto bow = std::make_unique<Node3D>("Bow");
        bow->make_child<MeshInstance3D>("Mesh")->mesh = Mesh::from_surface(primitives::box({0.05f, 1.0f, 0.05f}));
        return bow;
    });
    auto a = std::make_unique<NpcArcher>("Archer");
    a->idle = library("idle.fbx", "idle", 2.0f, true);
    a->target_spot = {0, 1.5f, -8};
    a->bow_scene = "test/arco.gltf";
    a->speed = 1.0;
    auto* model = a->make_child<Node3D>("Model");
    auto* sk = model->make_child<Skeleton3D>(NpcArcher::BOW_SKELETON);
    sk->add_bone("Root");
    sk->add_bone(NpcArcher::BOW_BONE);
    sk->set_bone_parent(1, 0);
    sk->set_bone_rest(1, glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, 1.1f, 0.2f)));
    auto* archer = world->add_child(std::move(a));
    at(50.0f);
    // The bow in the left hand with the hold grip.
    Node3D* bow = archer->bow();
    ASSERT_NE(bow, nullptr);
    auto* hand = dynamic_cast<BoneAttachment3D*>(bow->parent());
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->bone_name(), "LeftHand");
    EXPECT_NEAR(bow->scale().x, archer->bow_scale, 1e-5f);
    EXPECT_NEAR(glm::length(bow->position() - NpcArcher::BOW_GRIP_OFFSET), 0.0f, 1e-5f);
    // The shot is its chore; the release comes after the draw.
    ASSERT_EQ(archer->chores.size(), 1u);
    EXPECT_EQ(archer->chores[0], archer->shot());
    EXPECT_GT(archer->release_moment(), 0.1);
    auto arrows = [&] {
        int n = 0;
        for (const auto& c : archer->children()) n += c->name().rfind("Arrow", 0) == 0;
        return n;
    };
    archer->play_chore();
    frame();
    EXPECT_EQ(arrows(), 0) << "no arrow before the string is let go";
    const int frames = static_cast<int>(archer->release_moment() / DT);
    for (int i = 0; i < frames - 3; ++i) frame();
    EXPECT_EQ(arrows(), 0);
    for (int i = 0; i < 8; ++i) frame();
    ASSERT_EQ(arrows(), 1);
    // Shot from the bow hand, with the players' arrow.
    auto* arrow = dynamic_cast<MeshInstance3D*>(archer->find_child("Arrow"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->mesh, PlayerProjectile::arrow_mesh());
    Node3D* fresh = archer->shoot();
    EXPECT_LT(glm::distance(fresh->global_position(), bow->global_position()), 1e-3f);
}

}  // namespace
}  // namespace virla
