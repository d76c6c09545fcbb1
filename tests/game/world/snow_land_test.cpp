// The frost valley: its areas, forest spots, building once, the player held inside, the snow
// look, and travel through the portals both ways.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "engine/scene/scene_tree.h"
#include "game/scenery/day_night.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/scatter.h"
#include "game/world/snow_land.h"
#include "game/world/snow_portal.h"

namespace virla {
namespace {

constexpr double DT = 1.0 / 60.0;

// A world with a stand-in player body in the group "player", a camera and the valley.
struct World {
    SceneTree tree;
    // The tree owns these nodes; the pointers are borrowed and valid only while it lives.
    Node3D* player = nullptr;
    Camera3D* cam = nullptr;
    SnowLand* land = nullptr;
    GrassField* village_grass = nullptr;
    // The player and camera exist before the valley joins the tree, and saved_position is set
    // before add_child, because a save inside the valley must find it built before any frame runs.
    // Without a saved point the player starts in the village at (0, 0, 10).
    explicit World(std::optional<glm::vec3> saved = std::nullopt) {
        player = tree.root()->make_child<Node3D>("Kitten");
        player->add_to_group("player");
        player->set_position(saved.value_or(glm::vec3(0, 0, 10)));
        cam = tree.root()->make_child<Camera3D>("GameCamera");
        cam->current = true;
        village_grass = tree.root()->make_child<GrassField>();
        auto l = std::make_unique<SnowLand>();
        l->saved_position = saved;
        land = tree.root()->add_child(std::move(l));
        follow();
    }
    // Keeps the camera 8 above and 8 behind the player. It has to be moved by hand after each
    // frame, since travel moves the player hundreds of units at once.
    void follow() { cam->set_position(player->global_position() + glm::vec3(0, 8, 8)); }
    // Steps whole frames, so 0.5 seconds is about 30 of them.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += DT) {
            tree.frame(DT);
            follow();
        }
    }
};

TEST(SnowLand, AreasAndRespawnPoints) {
    struct Case {
        glm::vec3 p;
        bool area, refuge;
    };
    // The points straddle the limits around (-900, 0): x -670.5 is 229.5 away and inside, -669.5
    // is 230.5 away and outside. The refuge ends between 14.9 and 15.1. Height doesn't count: at
    // height 5 and z 14.9 the full distance is about 15.7, yet the point is still in the refuge.
    const Case cases[] = {
        {{-900, 0, 0}, true, true},       {{-900, 5, 14.9f}, true, true}, {{-900, 0, 15.1f}, true, false},
        {{-850, 0, 60}, true, false},     {{-670.5f, 0, 0}, true, false}, {{-669.5f, 0, 0}, false, false},
        {{0, 0, 10}, false, false},       {{-900, 0, 230.5f}, false, false},
    };
    const glm::vec3 village(0, 0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        EXPECT_EQ(SnowLand::contains(c.p), c.area);
        EXPECT_EQ(SnowLand::in_refuge(c.p), c.refuge);
        // Anywhere in the valley leads to one fixed point inside the refuge; outside it, the
        // village point passed in comes back unchanged.
        EXPECT_EQ(SnowLand::respawn_point(c.p, village), c.area ? glm::vec3(-900, 0, 4.5f) : village);
    }
    // The second argument widens the refuge: 16 is beyond 15 but within 15 + 1.5.
    EXPECT_TRUE(SnowLand::in_refuge({-900, 0, 16}, 1.5f));
}

TEST(SnowLand, ForestKeepsOffTheCampTheLaneAndTheSpawners) {
    int total = 0;
    for (const auto& row : SnowLand::forest_rows()) {
        SCOPED_TRACE(row.name);
        const auto spots = SnowLand::forest_spots(row);
        // Two calls must give identical spots, so the layout can't depend on random state kept
        // between calls.
        EXPECT_EQ(spots, SnowLand::forest_spots(row));
        // The row's count is a ceiling; a row may end up with fewer spots, but never none.
        EXPECT_LE(static_cast<int>(spots.size()), row.count);
        EXPECT_GT(spots.size(), 0u);
        total += static_cast<int>(spots.size());
        for (const auto& m : spots) {
            // The fourth column of the matrix is the translation, measured from the valley's
            // centre.
            const glm::vec3 p(m[3]);
            const float r = glm::length(glm::vec2(p.x, p.z));
            // The larger limit wins: with a margin of 1 the camp keeps trees 20 away, unless the
            // row's own min_radius is greater.
            EXPECT_GE(r, std::max(19.0f + row.margin, row.min_radius) - 1e-3f);
            EXPECT_LE(r, row.max_radius + 1e-3f);
            // The lane runs along +z from the centre to 32 and is 4 plus the margin wide on each
            // side, so wider plants stand further back.
            EXPECT_FALSE(std::abs(p.x) < 4.0f + row.margin && p.z > 0 && p.z < 32);
            for (const auto& s : SnowLand::SPAWNS) EXPECT_GE(glm::length(glm::vec2(p.x - s.x, p.z - s.z)), s.radius + 4 + row.margin);
            // The length of the first column is the scale along x, which stands for the whole size
            // when scaling is uniform.
            const float scale = glm::length(glm::vec3(m[0]));
            EXPECT_GE(scale, row.min_scale - 1e-4f);
            EXPECT_LE(scale, row.max_scale + 1e-4f);
        }
    }
    EXPECT_EQ(SnowLand::forest_rows().size(), 19u);
    EXPECT_GT(total, 400);
}

TEST(SnowLand, SavedInsideTheAreaBuildsBeforeTheFirstFrame) {
    // This point is about 78 from the centre: inside the valley but well outside the refuge.
    World w(glm::vec3(-850, 0, 60));
    EXPECT_EQ(SnowLand::instance, w.land);
    EXPECT_EQ(w.land->position(), SnowLand::CENTER);
    // No frame has run yet, so the build must have happened while the valley was being added to
    // the tree.
    EXPECT_TRUE(w.land->built());
    for (const char* name : {"Nieve", "Piso", "Montañas", "Refugio", "Navegacion", "Nevada", "Pinos1", "PinosLejos5", "Secos3",
                             "Piedras2", "Arbustos", "Refugio/PortalALaAldea"})
        EXPECT_TRUE(w.land->get_node(name)) << name;
    auto* back = w.land->get_node_as<SnowPortal>("Refugio/PortalALaAldea");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->to_valley);
    EXPECT_EQ(back->global_position(), SnowLand::CENTER + SnowLand::RETURN_PORTAL);
    auto* mountains = w.land->get_node_as<MeshInstance3D>("Montañas/Mountains");
    ASSERT_TRUE(mountains);
    // The cast is unchecked and relies on the mountains using a ShaderMaterial. A missing
    // snow_line or one that isn't a float throws on the next line and fails the test.
    auto mat = std::static_pointer_cast<ShaderMaterial>(mountains->mesh->surface(0).material);
    EXPECT_EQ(std::get<float>(mat->params().at("snow_line")), 16.0f);
    auto* pines = w.land->get_node_as<Scatter>("Pinos1");
    EXPECT_EQ(pines->visible_distance, 170.0f);
    EXPECT_EQ(pines->cell_size, 48.0f);
    EXPECT_TRUE(pines->fade_near_camera);
    EXPECT_FALSE(pines->cast_shadow);
    EXPECT_EQ(pines->leaf_tint, SnowLand::FROST);
    EXPECT_EQ(w.land->get_node_as<Scatter>("Arbustos")->cell_size, 24.0f);
    // Without mob data every spawn row is skipped; the rest stands.
    EXPECT_FALSE(w.land->find_child("Escarcha", false));
    w.run(0.1);
    // Frames with the player already inside must not trigger another build.
    EXPECT_EQ(w.land->build_count(), 1);
    EXPECT_EQ(DayNight::snowy, 1.0f);
}

// The refuge's fence rings the camp with one opening only: 20 degrees either side of +z,
// toward the arrival point; everywhere else its pieces stand shoulder to shoulder.
TEST(SnowLand, TheRefugeFenceIsOpenOnlyTowardTheArrival) {
    World w(glm::vec3(-850, 0, 60));
    auto* ring = w.land->get_node_as<Node3D>("Refugio/Cerca");
    ASSERT_TRUE(ring && ring->child_count() > 0) << "no fence round the refuge";
    std::vector<float> angles;
    for (const auto& piece : ring->children()) {
        // Positions are relative to the ring, so distance and angle can be measured from the
        // origin. The cast relies on each child being a Node3D.
        const glm::vec3 p = static_cast<Node3D*>(piece.get())->position();
        EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), SnowLand::FENCE_RADIUS, 0.01f);
        // With x as the first argument, the angle is 0 toward +z and 90 toward +x. Negative
        // results are then moved into 0 to 360.
        float a = glm::degrees(std::atan2(p.x, p.z));  // 0 toward +z
        if (a < 0.0f) a += 360.0f;
        angles.push_back(a);
        // Takes the shorter way round to +z, so a piece at 350 degrees counts as 10 away and would
        // stand in the opening.
        EXPECT_GE(std::min(a, 360.0f - a), SnowLand::FENCE_GAP) << "a piece stands in the opening";
    }
    // The loops below compare neighbours, so the angles must be in order around the circle.
    std::sort(angles.begin(), angles.end());
    float widest = 0.0f, widest_at = 0.0f, step = 360.0f;
    for (size_t i = 0; i < angles.size(); ++i) {
        // The last piece is followed by the first one a full turn later; without adding 360 the
        // gap across +z would come out negative.
        const float next = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 360.0f;
        const float gap = next - angles[i];
        // The smallest spacing serves as the width of one piece, and the tolerances below are
        // measured in it.
        step = std::min(step, gap);
        // The middle is wrapped back into one turn: pieces at 340 and 20 give a gap of 40 with its
        // middle at 360, which becomes 0.
        if (gap > widest) widest = gap, widest_at = std::fmod(angles[i] + gap * 0.5f, 360.0f);
    }
    // The opening is about 40 degrees wide, centred on +z; no other gap is wider than a piece.
    EXPECT_NEAR(widest, 2.0f * SnowLand::FENCE_GAP + step, step + 0.5f);
    EXPECT_LT(std::min(widest_at, 360.0f - widest_at), step);
    int wide = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        const float next = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 360.0f;
        // Each comparison adds 0 or 1. The half step of slack lets pieces be spaced a little
        // unevenly without counting as a second opening.
        wide += next - angles[i] > step * 1.5f;
    }
    EXPECT_EQ(wide, 1);
}

TEST(SnowLand, PortalsTravelBothWaysAndTheValleyBuildsOnce) {
    World w;
    w.run(0.1);
    // With the player in the village the valley stays unbuilt, so its cost is put off until the
    // first trip.
    EXPECT_FALSE(w.land->built());
    EXPECT_EQ(DayNight::snowy, 0.0f);
    EXPECT_TRUE(w.village_grass->visible());
    auto portal = std::make_unique<SnowPortal>("PortalAlValle");
    SnowPortal* there = w.tree.root()->add_child(std::move(portal));
    EXPECT_TRUE(there->is_in_group("interactables"));
    EXPECT_EQ(there->label_text(), "Portal al Valle de la Escarcha");
    std::vector<std::string> notes;
    // The callback is static and captures locals by reference, so it must be cleared before this
    // test returns.
    SnowLand::arrived = [&](Node* who, const std::string& note) {
        EXPECT_EQ(who, w.player);
        notes.push_back(note);
    };
    there->interact();
    there->interact();  // a second press while travelling makes no second trip
    // Travel starts at once but takes several frames; the veil is already up before the first of
    // them.
    EXPECT_TRUE(w.land->travelling());
    ASSERT_TRUE(w.land->get_node("Velo"));
    EXPECT_EQ(static_cast<CanvasLayer*>(w.land->get_node("Velo"))->layer(), SnowLand::VEIL_LAYER);
    w.run(0.5);
    EXPECT_FALSE(w.land->travelling());
    // The player is set down 0.1 above the arrival point. After half a second the move is
    // finished, while the veil is given longer to disappear.
    EXPECT_EQ(w.player->global_position(), SnowLand::CENTER + SnowLand::ARRIVAL + glm::vec3(0, 0.1f, 0));
    EXPECT_NEAR(w.player->rotation().y, 3.14159265f, 1e-5f);
    EXPECT_TRUE(w.land->built());
    EXPECT_EQ(DayNight::snowy, 1.0f);
    EXPECT_FALSE(w.village_grass->visible());
    w.run(1.2);
    EXPECT_FALSE(w.land->get_node("Velo"));
    // Back through the refuge's portal.
    auto* back = w.land->get_node_as<SnowPortal>("Refugio/PortalALaAldea");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label_text(), "Portal a la Aldea");
    back->interact();
    w.run(1.5);
    // The way back ends at the valley's village_return, with the same 0.1 lift.
    EXPECT_EQ(w.player->global_position(), w.land->village_return + glm::vec3(0, 0.1f, 0));
    EXPECT_EQ(DayNight::snowy, 0.0f);
    EXPECT_TRUE(w.village_grass->visible());
    // And again: the valley is not built a second time.
    there->interact();
    w.run(1.5);
    EXPECT_TRUE(SnowLand::contains(w.player->global_position()));
    EXPECT_EQ(w.land->build_count(), 1);
    SnowLand::arrived = nullptr;
    // Three trips give exactly three notes, which also shows that the second press above caused no
    // extra arrival.
    EXPECT_EQ(notes, (std::vector<std::string>{"Valle de la Escarcha: el Refugio es zona segura", "De vuelta en la aldea",
                                               "Valle de la Escarcha: el Refugio es zona segura"}));
}

TEST(SnowLand, TravelNeedsAPlayerAliveAndAValley) {
    {
        // The inner scope destroys this world before the last checks, which need the valley gone.
        World w;
        SnowLand::player_is_dead = [](Node*) { return true; };
        SnowLand::travel(true);
        // The hook is cleared before the next attempt, so that one can fail only for want of a
        // player.
        SnowLand::player_is_dead = nullptr;
        EXPECT_FALSE(w.land->travelling());
        // Travel finds the player through this group, so leaving it is the same as having no
        // player.
        w.player->remove_from_group("player");
        SnowLand::travel(true);
        EXPECT_FALSE(w.land->travelling());
    }
    // Destroying the valley must clear the static pointer, or the next travel call would use a
    // dead object.
    EXPECT_EQ(SnowLand::instance, nullptr);
    SnowLand::travel(true);  // nothing happens without a valley
    EXPECT_EQ(DayNight::snowy, 0.0f);
}

TEST(SnowLand, ThePlayerIsHeldOnTheValleyCircle) {
    World w(glm::vec3(-900, 0, 0));
    w.run(0.05);
    // This offset is 130 from the centre, beyond the circle. One frame must pull the player back
    // to VALLEY_RADIUS along the same direction, leaving the height of 1.5 alone.
    w.player->set_position(SnowLand::CENTER + glm::vec3(120, 1.5f, 50));
    w.tree.frame(DT);
    const glm::vec3 p = w.player->global_position();
    EXPECT_NEAR(glm::length(glm::vec2(p.x - SnowLand::CENTER.x, p.z)), SnowLand::VALLEY_RADIUS, 1e-3f);
    EXPECT_EQ(p.y, 1.5f);
    EXPECT_NEAR(std::atan2(p.z, p.x - SnowLand::CENTER.x), std::atan2(50.0f, 120.0f), 1e-5f);
    // Inside the circle nothing moves.
    w.player->set_position(SnowLand::CENTER + glm::vec3(30, 0, -20));
    w.tree.frame(DT);
    // About 36 from the centre, the position must come back exactly equal, so the hold may not
    // rewrite points already inside.
    EXPECT_EQ(w.player->global_position(), SnowLand::CENTER + glm::vec3(30, 0, -20));
}

}  // namespace
}  // namespace virla
