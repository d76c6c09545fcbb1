// Grass field layers and the horizon's rings, ridges and hills.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/scene_tree.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/horizon.h"

namespace virla {
namespace {

// Checks the grass field's two layers and the horizon's geometry through their meshes, instance
// data and material parameters. A field joins a tree with its settings filled in, and its layers
// and uniforms are then read back, mostly through this lookup. With a current camera, a tree frame
// also replaces the full grid by a list of visible plants; without one, the next frame restores
// the grid. The horizon's formulas are tested on bare objects first, and the built meshes are then
// compared with those formulas.
const UniformValue& param(const MultiMeshInstance3D* mi, const std::string& name) {
    auto m = std::static_pointer_cast<ShaderMaterial>(mi->material_override);
    // Static because the function returns a reference, which has to outlive the call. A missing
    // name reads as the float 0, and std::get for another type then throws. Tests that care
    // whether a name is present ask params().count instead.
    static const UniformValue none = 0.0f;
    auto it = m->params().find(name);
    return it == m->params().end() ? none : it->second;
}

GrassField* add_field(SceneTree& tree, std::unique_ptr<GrassField> f) { return tree.root()->add_child(std::move(f)); }

TEST(GrassField, LayersFillTheTile) {
    // The first three numbers are settings, the rest the expected cells along one side of each
    // layer and the resulting gap between grass cells.
    struct Case {
        float tile, spacing, flower_spacing;
        int grass_side, flower_side;
        float grass_gap;
    };
    // The side is tile / spacing rounded to a whole number, and the gap is then stretched or
    // shrunk so that the cells fill the tile exactly. For a tile of 10, 10 / 0.3 = 33.3 gives 33
    // cells with a gap of 10 / 33, and 10 / 4 = 2.5 rounds up to 3 flower cells.
    for (const Case& c : {Case{26, 0.5f, 1.2f, 52, 22, 0.5f}, Case{26, 0.4f, 1.2f, 65, 22, 0.4f}, Case{10, 0.3f, 4.0f, 33, 3, 10.0f / 33}}) {
        SceneTree tree;
        auto f = std::make_unique<GrassField>();
        f->tile = c.tile;
        f->spacing = c.spacing;
        f->flower_spacing = c.flower_spacing;
        GrassField* g = add_field(tree, std::move(f));
        ASSERT_TRUE(g->grass() && g->flowers());
        EXPECT_EQ(g->grass()->name(), "Grass");
        EXPECT_EQ(g->flowers()->name(), "Flowers");
        EXPECT_EQ(g->grass()->multimesh->instance_count(), c.grass_side * c.grass_side);
        EXPECT_EQ(g->flowers()->multimesh->instance_count(), c.flower_side * c.flower_side);
        EXPECT_EQ(std::get<float>(param(g->grass(), "grid_side")), float(c.grass_side));
        EXPECT_NEAR(std::get<float>(param(g->grass(), "spacing")), c.grass_gap, 1e-5f);
        EXPECT_NEAR(std::get<float>(param(g->flowers(), "spacing")), c.tile / c.flower_side, 1e-4f);
        EXPECT_EQ(std::get<float>(param(g->grass(), "flowers")), 0.0f);
        EXPECT_EQ(std::get<float>(param(g->flowers(), "flowers")), 1.0f);
        for (auto* layer : {g->grass(), g->flowers()}) {
            EXPECT_FALSE(layer->cast_shadow);
            // The instance transforms are identities, as checked below, so bounds taken from them
            // would cover a single plant at the origin. The layers therefore carry a fixed box
            // that spans 240 m in x and z and -1 to 3 in y.
            EXPECT_EQ(layer->custom_aabb.position, glm::vec3(-120, -1, -120));
            EXPECT_EQ(layer->custom_aabb.size, glm::vec3(240, 4, 240));
            EXPECT_EQ(layer->multimesh->instance_transform(7), glm::mat4(1.0f));
        }
    }
    SceneTree tree;
    GrassField* d = add_field(tree, std::make_unique<GrassField>());
    // The default field gives 22 flower cells on a tile of 26, and 26 / 22 is 1.1818.
    EXPECT_NEAR(std::get<float>(param(d->flowers(), "spacing")), 1.1818f, 1e-4f);
    EXPECT_TRUE(d->is_in_group(GrassField::GROUP));
}

TEST(GrassField, KeepOutZonesReachTheShaderUpToEight) {
    for (int zones : {0, 2, 8, 10}) {
        SceneTree tree;
        auto f = std::make_unique<GrassField>();
        for (int i = 0; i < zones; ++i) f->keep_out.push_back({float(i), float(-i), 1.0f + i});
        GrassField* g = add_field(tree, std::move(f));
        // Zones past the eighth are dropped, so ten zones give a count of 8. The count is read
        // from the grass and the slots from the flowers, which shows that both layers receive the
        // zones.
        EXPECT_EQ(std::get<float>(param(g->grass(), "keep_out_count")), float(std::min(zones, 8)));
        for (int i = 0; i < 8; ++i) {
            // A slot holds x, z, radius and 0, so zone 3 arrives as (3, -3, 4, 0). Unused slots
            // must still be written as zero vectors, since the lookup's float fallback would make
            // std::get throw here.
            const glm::vec4 want = i < zones ? glm::vec4(i, -i, 1.0f + i, 0.0f) : glm::vec4(0.0f);
            EXPECT_EQ(std::get<glm::vec4>(param(g->flowers(), GrassField::keep_out_param(i))), want) << zones << " " << i;
        }
    }
}

TEST(GrassField, CopiesOnlyTheLayoutTheGroundSets) {
    SceneTree tree;
    auto ground = ShaderMaterial::make(Shader::from_source("ground", "#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n"));
    ground->set_param("plaza_radius", 9.0f);
    ground->set_param("pond_center", glm::vec2(3, 4));
    // A name outside the field's layout list, to show that the copy is filtered and does not take
    // over the ground's parameters wholesale.
    ground->set_param("not_layout", 1.0f);
    auto f = std::make_unique<GrassField>();
    f->ground_material = ground;
    GrassField* g = add_field(tree, std::move(f));
    auto m = std::static_pointer_cast<ShaderMaterial>(g->grass()->material_override);
    EXPECT_EQ(std::get<float>(m->params().at("plaza_radius")), 9.0f);
    EXPECT_EQ(std::get<glm::vec2>(m->params().at("pond_center")), glm::vec2(3, 4));
    EXPECT_FALSE(m->params().count("not_layout"));
    // The ground never set this one, so it stays absent and is not filled in with a zero.
    EXPECT_FALSE(m->params().count("biome_start"));
    SceneTree bare;
    GrassField* b = add_field(bare, std::make_unique<GrassField>());
    auto bm = std::static_pointer_cast<ShaderMaterial>(b->grass()->material_override);
    for (const char* key : GrassField::LAYOUT) EXPECT_FALSE(bm->params().count(key)) << key;
}

TEST(GrassField, TuftShapeFollowsTheSeed) {
    // The arguments are the seed and the number of blades, each blade being one triangle, so 7
    // blades give 21 corners. The pointers are kept in variables because the surface reference
    // taken below lives inside the mesh.
    const MeshPtr a = GrassField::tuft_mesh(7, 7), b = GrassField::tuft_mesh(7, 7), c = GrassField::tuft_mesh(8, 7);
    ASSERT_EQ(a->surface(0).positions.size(), 21u);
    EXPECT_EQ(a->surface(0).positions, b->surface(0).positions);
    EXPECT_NE(a->surface(0).positions, c->surface(0).positions);
    const Surface& s = a->surface(0);
    // Each step of three is one blade: corner i lies on the ground and corner i + 2 is the tip.
    // Red runs from 0 at the foot to 1 at the tip, so it tells how far up the blade a point is.
    for (size_t i = 0; i < s.positions.size(); i += 3) {
        EXPECT_EQ(s.positions[i].y, 0.0f);
        EXPECT_LE(glm::length(glm::vec2(s.positions[i].x, s.positions[i].z)), 0.2f + 0.033f);
        EXPECT_GE(s.positions[i + 2].y, 0.55f);
        EXPECT_LE(s.positions[i + 2].y, 1.0f);
        EXPECT_EQ(s.colors[i].r, 0.0f);
        EXPECT_EQ(s.colors[i + 2].r, 1.0f);
        EXPECT_EQ(s.normals[i], glm::vec3(0, 1, 0));
    }
    EXPECT_EQ(GrassField::tuft_mesh(7, 3)->surface(0).positions.size(), 9u);
    // Another seed changes the tuft, not the grid.
    SceneTree t1, t2;
    auto f = std::make_unique<GrassField>();
    f->random_seed = 99;
    GrassField* g1 = add_field(t1, std::make_unique<GrassField>());
    GrassField* g2 = add_field(t2, std::move(f));
    EXPECT_EQ(g1->grass()->multimesh->instance_count(), g2->grass()->multimesh->instance_count());
}

// With a camera the layers list only the cells it can see that keep a plant: none behind it,
// none on the plaza, and those ahead of it on open ground are there.
TEST(GrassField, LayersListOnlyCellsInViewOffThePlaza) {
    SceneTree tree;
    auto f = std::make_unique<GrassField>();
    f->tile = 30.0f;
    f->spacing = 0.5f;
    GrassField* g = add_field(tree, std::move(f));
    auto grass_mat = std::static_pointer_cast<ShaderMaterial>(g->grass()->material_override);
    // Set straight on the grass layer's material, after the field was built but before the first
    // frame, so the cell list made in that frame has to take the plaza into account.
    grass_mat->set_param("plaza_radius", 4.0f);
    auto* cam = tree.root()->make_child<Camera3D>();
    cam->current = true;
    // At (0, 2, 0) looking along -z, a little down.
    cam->set_transform(glm::inverse(glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 0, -10), glm::vec3(0, 1, 0))));
    tree.frame(1.0 / 60.0);
    MultiMesh& mm = *g->grass()->multimesh;
    // The buffer keeps its full size of 60 * 60 cells; only the drawn count shrinks. Instances
    // from this index on are not part of the list and must not be read as plants.
    const int listed = mm.drawn_count();
    ASSERT_GT(listed, 0);
    EXPECT_LT(listed, mm.instance_count());
    // This flag has to change together with the drawn count: at 1 the plants come from the
    // instance data, at 0 the shader places the cells itself.
    EXPECT_EQ(std::get<float>(param(g->grass(), "cell_list")), 1.0f);
    int ahead_open = 0;
    for (int i = 0; i < listed; ++i) {
        // Each instance carries its plant: place, height and width, and its turn.
        const glm::vec4 plant = mm.instance_custom_data(i);
        // Takes the first two of the four numbers, x and z on the ground, so at.y below is a world
        // z. The camera stands at z = 0 and looks towards -z, which leaves a margin of 2 m behind
        // it.
        const glm::vec2 at(plant);
        EXPECT_LT(at.y, 2.0f) << "behind the camera";
        EXPECT_GT(glm::length(at), 4.0f) << "on the plaza";
        EXPECT_GT(plant.z, 0.2f) << "a plant of no height";
        EXPECT_GE(plant.w, 1.6f) << "a tuft narrower than any the field grows";
        const Color turn = mm.instance_color(i);
        // The turn is stored in red and green as a direction of length 1 rather than as an angle.
        EXPECT_NEAR(turn.r * turn.r + turn.g * turn.g, 1.0f, 1e-4f);
        // A patch of 2 by 2 m well off the plaza. At a spacing of 0.5 it holds about 16 cells, so
        // asking for more than 2 leaves room for shifted or missing plants while still catching a
        // list that is empty here.
        if (at.y < -8.0f && at.y > -10.0f && std::abs(at.x) < 1.0f) ++ahead_open;
    }
    EXPECT_GT(ahead_open, 2) << "open ground in front of the camera keeps its grass";
    // Without a camera every cell is drawn again, placed by the shader.
    cam->current = false;
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(mm.drawn_count(), mm.instance_count());
    EXPECT_EQ(std::get<float>(param(g->grass(), "cell_list")), 0.0f);
}

TEST(GrassField, FlowerIsAFourPointedStar) {
    const MeshPtr flower = GrassField::flower_mesh();
    const Surface& s = flower->surface(0);
    // One triangle for the stem and eight for the head, 3 + 8 * 3 = 27 corners. The head's
    // triangles therefore start at corner 3.
    ASSERT_EQ(s.positions.size(), 27u);
    EXPECT_EQ(s.colors[2], Color(1, 0, 0, 1));
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 rim = s.positions[3 + k * 3 + 1];
        // The rim alternates between 0.12 for a point and 0.05 for a notch, so eight rim corners
        // make four points. For k = 1 the corner is 7, a notch.
        EXPECT_NEAR(glm::length(glm::vec2(rim.x, rim.z)), k % 2 == 0 ? 0.12f : 0.05f, 1e-5f);
        EXPECT_EQ(rim.y, 1.0f);
        // Red is 1 over the whole head, and blue tells the parts apart: 0 on the stem, 0.5 at a
        // triangle's first corner and 1 on the rim.
        EXPECT_EQ(s.colors[3 + k * 3], Color(1, 0, 0.5f, 1));
        EXPECT_EQ(s.colors[3 + k * 3 + 1], Color(1, 0, 1, 1));
    }
}

TEST(Horizon, RingsRidgesAndHillsMatchTheirFormulas) {
    Horizon h;
    // The rings lie closer together near the viewer. Over the 99 m from 76 to 175 the first step
    // is 0.03 of the way, 2.97 m, and the last 0.23, 22.77 m.
    const float want[] = {76.0f, 78.97f, 82.93f, 87.88f, 94.81f, 102.73f, 112.63f, 124.51f, 137.38f, 152.23f, 175.0f};
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(h.ring_radius(i), want[i], 0.01f) << i;
    // The inner edge lies 0.3 below zero at each angle tried, so the hills start under flat ground
    // at height 0 instead of meeting it in an open seam.
    for (float a : {0.0f, 1.0f, 2.5f, 4.0f}) EXPECT_NEAR(h.hill_height_at(a, 76.0f), -0.3f, 1e-5f);
    EXPECT_NEAR(h.hill_height_at(0.0f, 175.0f), 14.22f, 0.01f);
    EXPECT_NEAR(Horizon::ridge_height(h.near_ridge, 0.0f), 22.46f, 0.01f);
    EXPECT_NEAR(Horizon::ridge_height(h.far_ridge, 0.0f), 69.91f, 0.01f);
    float near_max = 0, far_max = 0;
    for (int i = 0; i < Horizon::RIDGE_SEGMENTS; ++i) {
        const float a = 6.2831853f * i / Horizon::RIDGE_SEGMENTS;
        near_max = std::max(near_max, Horizon::ridge_height(h.near_ridge, a));
        far_max = std::max(far_max, Horizon::ridge_height(h.far_ridge, a));
    }
    EXPECT_NEAR(near_max, 60.8f, 0.6f);
    EXPECT_NEAR(far_max, 120.4f, 1.0f);
}

TEST(Horizon, BuildsNamedChildrenTheSameEveryTime) {
    SceneTree t1, t2;
    auto* a = t1.root()->make_child<Horizon>();
    auto* b = t2.root()->make_child<Horizon>();
    auto* m = a->get_node_as<MeshInstance3D>("Mountains");
    auto* hills = a->get_node_as<MeshInstance3D>("Hills");
    ASSERT_TRUE(m && hills && a->get_node_as<StaticBody3D>("HillsCollision"));
    EXPECT_FALSE(m->cast_shadow);
    EXPECT_FALSE(hills->cast_shadow);
    const Surface& ms = m->mesh->surface(0);
    ASSERT_EQ(ms.positions.size(), 2u * 128 * 6);
    // Far ridge first (black), then near (red); each segment's first corner 40 m below ground.
    EXPECT_EQ(ms.colors.front(), Color(0, 0, 0, 1));
    EXPECT_EQ(ms.colors.back(), Color(1, 0, 0, 1));
    EXPECT_EQ(ms.positions[0], glm::vec3(420.0f, -40.0f, 0.0f));
    EXPECT_NEAR(ms.positions[1].y, Horizon::ridge_height(a->far_ridge, 0.0f), 1e-4f);
    // The far ridge fills the first 128 * 6 = 768 corners, so this index is the near ridge's first
    // corner, at radius 330 instead of 420.
    EXPECT_NEAR(glm::length(glm::vec2(ms.positions[128 * 6].x, ms.positions[128 * 6].z)), 330.0f, 1e-3f);
    EXPECT_EQ(std::static_pointer_cast<ShaderMaterial>(ms.material)->name, "mountains");
    const Surface& hs = hills->mesh->surface(0);
    EXPECT_EQ(hs.positions.size(), 11u * 128);
    // Unlike the mountains, the hills share corners through indices: 11 rings of 128 points
    // enclose 10 * 128 quads of two triangles. No column is doubled at the seam, so the last quad
    // of a ring has to refer back to its first points.
    EXPECT_EQ(hs.indices.size(), 10u * 128 * 6);
    EXPECT_EQ(hs.positions, b->get_node_as<MeshInstance3D>("Hills")->mesh->surface(0).positions);
    EXPECT_EQ(ms.positions, b->get_node_as<MeshInstance3D>("Mountains")->mesh->surface(0).positions);
    // Smooth normals point up-ish on the hills.
    EXPECT_GT(hs.normals[5 * 128].y, 0.5f);
}

TEST(Horizon, ValleySettingsRaiseTheHillsLater) {
    Horizon h;
    h.hill_start = 113;
    h.hill_end = 200;
    h.hill_height = 13;
    h.hill_variation = 7;
    // The first ring lies 2 m inside hill_start, 113 - 2 = 111. At 112 the ground is still at its
    // lowest, so the rise begins at hill_start and not at the first ring.
    EXPECT_NEAR(h.ring_radius(0), 111.0f, 1e-4f);
    EXPECT_NEAR(h.hill_height_at(1.0f, 112.0f), -0.3f, 1e-5f);
    EXPECT_GT(h.hill_height_at(1.0f, 150.0f), 4.0f);
}

}  // namespace
}  // namespace virla
