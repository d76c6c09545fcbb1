// The world's root in a running tree: the placed player swapped for the saved appearance's body
// (holders follow it), the start position, the per-game windows in their order, and the respawn
// point of a death in the frost valley or elsewhere.
#include <gtest/gtest.h>

#include <map>

#include "engine/scene/scene_registry.h"
#include "game/hud/game_windows.h"
#include "game/player/player_fixture.h"
#include "game/ui/admin_panel.h"
#include "game/ui/game_menu.h"
#include "game/ui/inventory_window.h"
#include "game/ui/talent_window.h"
#include "game/world/region.h"
#include "game/world/snow_land.h"

namespace virla {
namespace {

using test::PlayerWorld;

// Builds a Region by hand on top of the PlayerWorld fixture. enter() assembles the whole subtree
// while it is detached and then hangs it under the tree root, and that last step triggers
// everything the tests look at: the swap, the start position and the windows. State meant to
// influence the entry, such as character().position or Region::windows, must therefore be set
// before enter() is called.
class RegionRoot : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        Region::add_interface = add_game_interface;  // as the program does at start
        // The registry is a singleton that outlives a single test, so the has() check keeps later
        // set-ups from registering the scenes again.
        for (const auto& a : GameState::APPEARANCES)
            if (!SceneRegistry::instance().has(a.scene)) Player::register_scene(SceneRegistry::instance());
    }
    void TearDown() override {
        // These are static members, so a factory left here by one test would add its window to the
        // regions of the next.
        Region::windows = {};
        Region::add_interface = nullptr;
        // A test that frees the region itself must set the pointer to null, or it would be freed a
        // second time here.
        if (region) region->free_now();
        PlayerWorld::TearDown();
    }
    // A root with a ground, a placed player at `placed_at` (a bare one unless `same_body`),
    // a camera that follows it, and an optional "Inventory" and valley.
    Region* enter(const glm::vec3& placed_at, bool same_body = false, bool inventory = false, bool valley = false) {
        auto r = std::make_unique<Region>("Region");
        r->playable_radius = 100.0f;
        // With this centre and these radii the pond spans x from -30 to -10 and z from 35 to 45;
        // the start position cases are measured from it.
        r->pond_center = {-20.0f, 0.0f, 40.0f};
        r->pond_radii = {10.0f, 5.0f};
        r->make_child<Node>("Before");
        std::unique_ptr<Player> p;
        if (same_body) {
            std::unique_ptr<Node> made = SceneRegistry::instance().build(GameState::appearance_scene("gatito"));
            // The registry hands back a Node, so ownership is released and taken up again as a
            // Player. The cast is unchecked and relies on the scene's root being a Player.
            p.reset(static_cast<Player*>(made.release()));
        } else {
            p = std::make_unique<Player>("Player");
        }
        p->set_position(placed_at);
        placed = r->add_child(std::move(p));
        auto* cam = r->make_child<GameCamera>("GameCamera");
        // Player and camera are linked both ways before the tree is entered, so a swap has
        // existing references to carry over.
        cam->target = placed;
        placed->camera = cam;
        if (inventory) r->make_child<Node>("Inventory");
        if (valley) r->make_child<SnowLand>("SnowLand");
        r->make_child<Node>("After");
        // The weak reference is taken before the region enters the tree, because a bare player is
        // destroyed during that entry. Afterwards the raw placed pointer dangles unless same_body
        // was set; placed_ref tells which case applies.
        placed_ref = placed;
        region = tree.root()->add_child(std::move(r));
        return region;
    }
    Region* region = nullptr;
    Player* placed = nullptr;
    WeakRef<Player> placed_ref;
};

TEST_F(RegionRoot, PlacedPlayerIsSwappedForTheBodyAndEveryHolderFollowsIt) {
    enter({3.0f, 0.0f, 4.0f});
    EXPECT_FALSE(placed_ref.valid()) << "the placed player is destroyed at once";
    Player* body = region->player();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_meta("scene"), GameState::appearance_scene("gatito"));
    EXPECT_NE(body->model, nullptr);
    EXPECT_EQ(body->name(), "Player");
    // Same place among the children (after the game menu that now comes first).
    EXPECT_EQ(region->child(0)->name(), "GameMenu");
    // The player was added second, at index 1; the menu put in front moves "Before" to 1 and the
    // body to 2.
    EXPECT_EQ(region->child(1)->name(), "Before");
    EXPECT_EQ(region->child(2), body);
    auto* cam = dynamic_cast<GameCamera*>(region->find_child("GameCamera"));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->target.get(), body);
    EXPECT_EQ(body->camera.get(), cam);
    EXPECT_EQ(tree.nodes_in_group("player").size(), 1u) << "the body, and no old one";
}

TEST_F(RegionRoot, TheStartPositionIsTakenOncePerLoad) {
    character().position = {30.0f, 0.0f, -20.0f};
    enter({2.0f, 0.0f, 3.0f}, true);
    Player* body = region->player();
    body->teleport({5.0f, 0.0f, 5.0f});
    auto* holder = tree.root()->make_child<Node3D>("Holder");
    // Reparenting makes the region leave the tree and enter it again. If the saved position were
    // applied a second time, the body would jump from (5, 5) back to (30, -20).
    region->reparent(holder);
    EXPECT_EQ(region->player(), body);
    EXPECT_NEAR(body->global_position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(body->global_position().z, 5.0f, 1e-4f);
    // The region is now a child of the holder, so it goes first; freeing the holder first would
    // leave the region pointer dangling.
    region->free_now();
    region = nullptr;
    holder->free_now();
}

TEST_F(RegionRoot, ThePlacedBodyOfTheSavedAppearanceStays) {
    enter({3.0f, 0.0f, 4.0f}, true);
    EXPECT_TRUE(placed_ref.valid());
    EXPECT_EQ(region->player(), placed);
    EXPECT_EQ(dynamic_cast<GameCamera*>(region->find_child("GameCamera"))->target.get(), placed);
}

TEST_F(RegionRoot, StartPositionFollowsThePlayableRule) {
    const glm::vec3 placed_at(2.0f, 0.0f, 3.0f);
    struct Case {
        const char* what;
        glm::vec3 saved;
        glm::vec3 expected;
    };
    // The disc has radius 100: (60, 80) lies exactly on it, while (60, 80.02) is about 100.016 out
    // and falls back to SPAWN. Along x the lake counts as 12 wide from its centre at -20, not 10,
    // so -8 is still accepted and -8.1 is not. An all-zero position means nothing was saved.
    const Case cases[] = {
        {"none saved", {0, 0, 0}, placed_at},
        {"on the disc edge", {60, 0, 80}, {60, 0, 80}},
        {"a hair beyond the edge", {60, 0, 80.02f}, Region::SPAWN},
        {"on the enlarged lake's rim", {-8, 0, 40}, {-8, 0, 40}},
        {"inside the enlarged lake", {-8.1f, 0, 40}, Region::SPAWN},
    };
    for (const Case& c : cases) {
        character().position = {c.saved.x, c.saved.y, c.saved.z};
        enter(placed_at, true);
        const glm::vec3 at = region->player()->position();
        EXPECT_NEAR(glm::distance(at, c.expected), 0.0f, 1e-4f) << c.what;
        region->free_now();
        region = nullptr;
    }
}

TEST_F(RegionRoot, ACharacterSavedInTheValleyStartsThereOnBuiltGround) {
    // This point is far outside the playable radius of 100, so it is kept only because it belongs
    // to the valley.
    character().position = {-850.0f, 0.0f, 60.0f};
    enter({2.0f, 0.0f, 3.0f}, true, false, true);
    EXPECT_EQ(region->player()->position(), glm::vec3(-850.0f, 0.0f, 60.0f));
    auto* valley = dynamic_cast<SnowLand*>(region->find_child("SnowLand"));
    ASSERT_NE(valley, nullptr);
    // No frame has been run since enter(), so the ground must have been built during the entry
    // itself.
    EXPECT_TRUE(valley->built()) << "before the first frame";
    EXPECT_EQ(valley->build_count(), 1);
    // The refuge is a safe zone for the mobs while the valley exists.
    EXPECT_TRUE(Mob::is_safe(SnowLand::CENTER + glm::vec3(5.0f, 0.0f, 5.0f)));
}

TEST_F(RegionRoot, WindowsTakeTheirPlacesAmongTheChildren) {
    // The factories name their nodes "x" and "o", yet the lookups below use "ChatBox" and
    // "OnlineWindow", so the region has to assign the final names.
    Region::windows.chat = [] { return std::make_unique<Node>("x"); };
    Region::windows.online = [] { return std::make_unique<Node>("o"); };
    enter({2.0f, 0.0f, 3.0f}, true);
    // Returns -1 for a missing window, so the test reports it and carries on instead of
    // dereferencing null.
    auto index = [&](const char* name) {
        Node* n = region->find_child(name);
        EXPECT_NE(n, nullptr) << name;
        return n ? n->index() : -1;
    };
    EXPECT_EQ(index("GameMenu"), 0) << "the game menu takes its keys first";
    EXPECT_EQ(index("AdminPanel"), index("Player") + 1);
    EXPECT_EQ(index("CharacterWindow"), index("Inventory") + 1);
    EXPECT_EQ(index("TalentWindow"), index("CharacterWindow") + 1);
    EXPECT_EQ(index("OnlineWindow"), index("TalentWindow") + 1);
    for (const char* name : {"SkillBar", "HUD", "InspectWindow", "GuideWindow", "CatalogWindow", "ChatBox"})
        EXPECT_GE(index(name), 0);
    // Each once, and every window follows the body after the swap.
    std::map<std::string, int> seen;
    for (const auto& c : region->children()) ++seen[c->name()];
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    auto* menu = dynamic_cast<GameMenu*>(region->find_child("GameMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->player, static_cast<PlayerLink*>(region->player()));
    EXPECT_EQ(menu->admin.get(), region->find_child("AdminPanel"));
    auto* inventory = dynamic_cast<InventoryWindow*>(region->find_child("Inventory"));
    ASSERT_NE(inventory, nullptr);
    auto* talents = dynamic_cast<TalentWindow*>(region->find_child("TalentWindow"));
    ASSERT_NE(talents, nullptr);
    EXPECT_EQ(talents->player.get(), region->player());
}

TEST_F(RegionRoot, WithoutAPlayerNoWindowsAreMade) {
    auto r = std::make_unique<Region>("Region");
    r->make_child<Node>("Inventory");
    region = tree.root()->add_child(std::move(r));
    // Only the "Inventory" node added above remains; not even the game menu is created.
    EXPECT_EQ(region->child_count(), 1);
}

// A death comes back at the valley's arrival point inside the valley's area, else in the village.
TEST_F(RegionRoot, RespawnPointDependsOnWhereThePlayerDied) {
    struct Case {
        glm::vec3 died;
        glm::vec3 back;
    };
    // The two middle cases bracket the valley's edge along x: 229 from -900 still returns to the
    // arrival point, 231 goes to the village.
    const Case cases[] = {
        {{-900.0f + 60.0f, 0.0f, 20.0f}, SnowLand::CENTER + SnowLand::ARRIVAL},
        {{-900.0f + 229.0f, 0.0f, 0.0f}, SnowLand::CENTER + SnowLand::ARRIVAL},
        {{-900.0f + 231.0f, 0.0f, 0.0f}, PlayerCombat::RESPAWN_POINT},
        {{60.0f, 0.0f, 0.0f}, PlayerCombat::RESPAWN_POINT},
    };
    add_player({60.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        player->teleport(c.died);
        run(0.1);
        // 2^40 is roughly 1.1 trillion damage, meant to kill in one hit whatever the player's
        // health.
        combat->take_damage(int64_t(1) << 40, nullptr, 0.99);
        ASSERT_TRUE(combat->respawning());
        run(cfg().respawn_delay + 0.2);
        // The same player dies again in the next case, so the loop must not go on before this
        // respawn has finished.
        ASSERT_FALSE(combat->respawning());
        const glm::vec3 at = player->global_position();
        EXPECT_NEAR(at.x, c.back.x, 0.2f) << c.died.x;
        EXPECT_NEAR(at.z, c.back.z, 0.2f) << c.died.x;
    }
}

}  // namespace
}  // namespace virla
