// Seeded layouts of the small decor: rain, mist and fog sheets, lamps, the pond's edge, mesh,
// hull and lily pads, butterflies, fireflies and leaves. Same seed, same layout.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/io/files.h"
#include "engine/physics/collision_object.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/critters.h"
#include "game/scenery/night_lights.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather_matter.h"

namespace virla {
namespace {

// Checks the numbers behind the decor's instance layouts without drawing a frame. Most tests hand
// a configured node to a SceneTree, after which its mesh and multimesh can be read, then copy the
// instance transforms out and compare them with expected ranges or with a second build. Settings
// such as count, seed or spots are therefore filled in before the node is added. Formulas that
// need no tree, such as the pond's edge or the lamps' ignition, are called directly. The lamp
// table and count live in ShaderGlobals, outside the tree, so the lamp tests also check what a
// node leaves there.
constexpr float PI = 3.14159265f;

// The tree takes ownership and the raw pointer comes back for the checks, so it is valid only
// while the tree lives and the node has not been freed.
template <class T>
T* add(SceneTree& tree, std::unique_ptr<T> n) {
    return tree.root()->add_child(std::move(n));
}

// Returns copies, so layouts from different trees can be compared as plain vectors. Equality on
// them is exact, float by float, and depends on the order of the instances.
std::vector<glm::mat4> transforms(const MultiMeshInstance3D* mi) {
    std::vector<glm::mat4> out;
    for (int i = 0; i < mi->multimesh->instance_count(); ++i) out.push_back(mi->multimesh->instance_transform(i));
    return out;
}

// Builds a generator with `count` elements twice, and once with more.
template <class T>
void expect_seeded(const std::string& what, int count, int more) {
    SCOPED_TRACE(what);
    // One tree for each build, so that no layout can be influenced by a sibling from another
    // build.
    SceneTree t1, t2, t3, t4;
    auto make = [](int n, uint64_t seed) {
        auto g = std::make_unique<T>();
        g->count = n;
        g->random_seed = seed;
        return g;
    };
    const auto a = transforms(add(t1, make(count, 7))->mesh());
    const auto b = transforms(add(t2, make(count, 7))->mesh());
    const auto c = transforms(add(t3, make(more, 7))->mesh());
    const auto d = transforms(add(t4, make(count, 8))->mesh());
    ASSERT_EQ(static_cast<int>(a.size()), count);
    EXPECT_EQ(a, b);
    // More elements leave the first ones where they were.
    ASSERT_EQ(static_cast<int>(c.size()), more);
    // This holds only if an element's random draws do not depend on the total count. Drawing all x
    // values first and then all y values, for example, would move element 0 as soon as the count
    // grew from 40 to 60.
    for (int i = 0; i < count; ++i) EXPECT_EQ(a[i], c[i]) << i;
    EXPECT_NE(a, d);
}

TEST(WeatherMatter, SeededLayoutsRepeatAndGrowWithoutMoving) {
    expect_seeded<RainFall>("rain", 40, 60);
    expect_seeded<GroundMist>("mist", 22, 30);
    expect_seeded<FogBanks>("fog", 12, 20);
}

TEST(WeatherMatter, RainStreaksStandInTheirBoxUnturned) {
    // The resource root and the empty shader cache have to be in place before the node is added,
    // because the shader's error text and flags are checked below.
    Resources::set_root(VIRLA_SOURCE_DIR);
    Shader::clear_cache();
    SceneTree tree;
    RainFall* rain = add(tree, std::make_unique<RainFall>());
    ASSERT_EQ(rain->mesh()->multimesh->instance_count(), 900);
    for (const glm::mat4& m : transforms(rain->mesh())) {
        const glm::vec3 p(m[3]);
        // The box is half open: 0 is allowed, but 34 or 16 is not, so a streak never sits on the
        // far face as well as the near one.
        EXPECT_TRUE(p.x >= 0 && p.x < 34 && p.y >= 0 && p.y < 16 && p.z >= 0 && p.z < 34);
        EXPECT_EQ(glm::mat3(m), glm::mat3(1.0f));
    }
    EXPECT_FALSE(rain->mesh()->cast_shadow);
    const Aabb box = rain->mesh()->multimesh->aabb();
    // The bounds are far larger than the 34 by 16 by 34 box of the transforms. They span -250 to
    // 250 in x and z and -50 to 100 in y, so they cannot have been derived from the instances
    // alone.
    EXPECT_EQ(box.position, glm::vec3(-250, -50, -250));
    EXPECT_EQ(box.size, glm::vec3(500, 150, 500));
    auto* mat = dynamic_cast<ShaderMaterial*>(rain->mesh()->material_override.get());
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(std::get<glm::vec3>(*mat->param("box")), RainFall::BOX);
    EXPECT_TRUE(mat->shader->error().empty()) << mat->shader->error();
    EXPECT_TRUE(mat->shader->flags().transparent);
}

TEST(WeatherMatter, GroundMistHasEightHighSheetsOnItsRing) {
    SceneTree tree;
    GroundMist* mist = add(tree, std::make_unique<GroundMist>());
    const auto ms = transforms(mist->mesh());
    ASSERT_EQ(ms.size(), 22u);
    int high = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        const glm::vec3 p(ms[i][3]);
        const float r = glm::length(glm::vec2(p.x, p.z));
        EXPECT_GE(r, 52.0f - 1e-3f);
        EXPECT_LE(r, 72.0f + 1e-3f);
        // The columns of the matrix are the scaled axes, so their lengths give the sheet's size
        // whatever way it is turned: column 0 is the length and column 2 the width.
        const float length = glm::length(glm::vec3(ms[i][0])), width = glm::length(glm::vec3(ms[i][2]));
        EXPECT_NEAR(width, 0.6f * length, 1e-4f);
        // Every third sheet, starting with the first, is a high one. Of 22 sheets these are 0, 3,
        // 6 and so on up to 21, which makes 8. They are also smaller: 9 to 15 times 0.6 gives
        // lengths from 5.4 to 9.
        const bool is_high = i % 3 == 0;
        high += is_high;
        EXPECT_FLOAT_EQ(p.y, is_high ? 1.35f : 0.45f);
        if (is_high) {
            EXPECT_GE(length, 9.0f * 0.6f - 1e-4f);
            EXPECT_LE(length, 15.0f * 0.6f + 1e-4f);
        } else {
            EXPECT_GE(length, 9.0f - 1e-4f);
            EXPECT_LE(length, 15.0f + 1e-4f);
        }
    }
    EXPECT_EQ(high, 8);
}

TEST(WeatherMatter, FogSheetsLieInTheirBoxAndAnEmptyCountBuildsNothing) {
    SceneTree tree;
    FogBanks* fog = add(tree, std::make_unique<FogBanks>());
    for (const glm::mat4& m : transforms(fog->mesh())) {
        const glm::vec3 p(m[3]);
        EXPECT_TRUE(p.x >= 0 && p.x < 44 && p.z >= 0 && p.z < 44);
        EXPECT_TRUE(p.y >= 0.4f && p.y <= 1.5f);
        EXPECT_NEAR(glm::length(glm::vec3(m[2])), 0.65f * glm::length(glm::vec3(m[0])), 1e-4f);
    }
    auto none = std::make_unique<FogBanks>();
    none->count = 0;
    // A count of 0 still leaves a mesh node with an empty multimesh, so callers may follow both
    // pointers without a null check.
    EXPECT_EQ(add(tree, std::move(none))->mesh()->multimesh->instance_count(), 0);
}

TEST(NightLights, TableHoldsPositionsReachIgnitionEnergyAndFlicker) {
    // The values match 0.06 + 0.54 * fract(0.3 + 0.618 * i). For i = 2 the fraction of 1.536 is
    // 0.536, which gives 0.3495. The same form explains the range checked next, 0.06 up to but not
    // including 0.6.
    const float want[] = {0.222f, 0.5557f, 0.3495f, 0.1432f, 0.477f, 0.2707f, 0.0644f, 0.3982f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(NightLights::ignition(i), want[i], 1e-4f) << i;
    for (int i = 0; i < 200; ++i) {
        EXPECT_GE(NightLights::ignition(i), 0.06f);
        EXPECT_LT(NightLights::ignition(i), 0.6f);
    }
    SceneTree tree;
    auto l = std::make_unique<NightLights>();
    // The first three numbers are the position and the fourth is the halo size. A size of 0 means
    // a light without a halo, and it also selects other reach, energy and flicker values in the
    // table.
    l->lights = {{0, 2, 0, 0.8f}, {5, 1, 0, 0}};
    NightLights* lights = add(tree, std::move(l));
    const TexturePtr& tex = lights->texture();
    ASSERT_EQ(tex->width(), 2);
    ASSERT_EQ(tex->height(), 2);
    auto near = [](glm::vec4 a, glm::vec4 b) { return glm::length(a - b) < 1e-3f; };
    // One column per light and two rows. Row 0 holds the position and the reach, row 1 the
    // ignition, energy and flicker. The light with a halo reaches 4.2 and the one without 3.1.
    EXPECT_TRUE(near(tex->value(0, 0), {0, 2, 0, 4.2f}));
    EXPECT_TRUE(near(tex->value(0, 1), {0.222f, 1.2f, 0.3f, 0}));
    EXPECT_TRUE(near(tex->value(1, 0), {5, 1, 0, 3.1f}));
    EXPECT_TRUE(near(tex->value(1, 1), {0.5557f, 0.7f, 1.0f, 0}));
    EXPECT_EQ(std::get<TexturePtr>(*ShaderGlobals::get("village_lamps")), tex);
    EXPECT_EQ(std::get<int>(*ShaderGlobals::get("village_lamp_count")), 2);
    // One halo, of size 0.8, at the lamp.
    ASSERT_NE(lights->halos(), nullptr);
    EXPECT_EQ(lights->halos()->name(), "Halos");
    ASSERT_EQ(lights->halos()->multimesh->instance_count(), 1);
    const glm::mat4 m = lights->halos()->multimesh->instance_transform(0);
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(0, 2, 0));
    EXPECT_NEAR(glm::length(glm::vec3(m[1])), 0.8f, 1e-6f);
    EXPECT_NEAR(lights->halos()->multimesh->instance_custom_data(0).x, 0.222f, 1e-4f);
    // Appending and refreshing keeps the first lights' ignition and raises the count.
    lights->lights.push_back({9, 3, 9, 0.5f});
    // The list is a plain field, so a change to it reaches the table and the global count through
    // this call. The halo count stays at 1 below even though the new light has size 0.5.
    lights->refresh();
    EXPECT_EQ(std::get<int>(*ShaderGlobals::get("village_lamp_count")), 3);
    EXPECT_NEAR(lights->texture()->value(1, 1).x, 0.5557f, 1e-4f);
    EXPECT_EQ(lights->halos()->multimesh->instance_count(), 1);
    // Leaving the world: no lights for the shaders.
    lights->free_now();
    EXPECT_EQ(std::get<int>(*ShaderGlobals::get("village_lamp_count")), 0);
}

TEST(NightLights, AnEmptyListGivesOneColumnOfZerosAndNoHalos) {
    SceneTree tree;
    NightLights* lights = add(tree, std::make_unique<NightLights>());
    // The texture keeps a width of 1 even without lights, so there is still something to bind. The
    // global count of 0 is what tells readers that the column is not a lamp.
    EXPECT_EQ(lights->texture()->width(), 1);
    EXPECT_EQ(lights->texture()->value(0, 0), glm::vec4(0.0f));
    EXPECT_EQ(lights->texture()->value(0, 1), glm::vec4(0.0f));
    EXPECT_EQ(std::get<int>(*ShaderGlobals::get("village_lamp_count")), 0);
    // Unlike an empty fog bank, which keeps an empty multimesh, a light list without halos has no
    // halo node at all, so this pointer must be checked before use.
    EXPECT_EQ(lights->halos(), nullptr);
    EXPECT_EQ(lights->find_child("Halos"), nullptr);
}

TEST(Pond, EdgeFollowsTheWobblyOval) {
    Pond p;
    struct Case {
        float a;
        glm::vec2 want;
    } cases[] = {{0.0f, {6.677f, 0}}, {PI / 2, {0, 4.005f}}, {PI, {-6.131f, 0}}, {3 * PI / 2, {0, -3.830f}}};
    for (const Case& c : cases) {
        const glm::vec2 e = p.edge(c.a);
        EXPECT_NEAR(e.x, c.want.x, 2e-3f) << c.a;
        EXPECT_NEAR(e.y, c.want.y, 2e-3f) << c.a;
    }
    for (int i = 0; i < 360; ++i) {
        const float a = i * PI / 180.0f;
        const glm::vec2 e = p.edge(a);
        // Dividing by the plain oval with half axes 6 and 4.2 at the same angle leaves only the
        // wobble factor. At angle 0 it is 6.677 / 6, about 1.113, just under the upper limit.
        const float wobble = glm::length(e) / glm::length(glm::vec2(std::cos(a) * 6.0f, std::sin(a) * 4.2f));
        EXPECT_GT(wobble, 0.87f);
        EXPECT_LT(wobble, 1.114f);
    }
}

TEST(Pond, ShoreBandValuesFallInwardOverTheBandWidth) {
    // Shore 30 m away, band 12 m.
    const float want[] = {1.0f, 0.6875f, 0.375f, 0.0625f, 0.0f, 0.0f};
    const float fractions[] = {1.0f, 7.0f / 8, 6.0f / 8, 5.0f / 8, 4.0f / 8, 1.0f / 8};
    // The value is 1 - (1 - fraction) * shore / band, held at 0 from below. At 7/8 of the way out
    // the shore is 3.75 m off, so 1 - 3.75 / 12 = 0.6875. At 4/8 it is 15 m off, beyond the band,
    // so the value is 0.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Pond::shore_value(fractions[i], 30.0f, 12.0f), want[i], 1e-5f) << i;
    EXPECT_FLOAT_EQ(Pond::shore_value(0.375f, 30.0f, 0.0f), 0.375f);  // no band: the fraction
}

TEST(Pond, BuildsWaterHullAndPadsTheSameForTheSameSettings) {
    SceneTree tree;
    Pond* a = add(tree, std::make_unique<Pond>());
    Pond* b = add(tree, std::make_unique<Pond>());
    ASSERT_NE(a->water(), nullptr);
    const Surface& s = a->water()->mesh->surface(0);
    // The water has no index buffer: each ring and segment cell writes its own two triangles, six
    // corners. The offset of the outer ring below relies on this order, ring by ring from the
    // centre.
    EXPECT_EQ(s.positions.size(), static_cast<size_t>(Pond::RINGS * Pond::SEGMENTS * 6));
    for (const glm::vec3& n : s.normals) EXPECT_EQ(n, glm::vec3(0, 1, 0));
    for (const glm::vec3& p : s.positions) EXPECT_FLOAT_EQ(p.y, 0.05f);
    // The first slice of the outer ring reaches the shore with the shore value 1.
    const size_t outer = static_cast<size_t>((Pond::RINGS - 1) * Pond::SEGMENTS * 6);
    EXPECT_NEAR(s.positions[outer + 1].x, a->edge(0).x, 1e-4f);
    EXPECT_FLOAT_EQ(s.uvs[outer + 1].x, 1.0f);
    EXPECT_FLOAT_EQ(s.uvs[0].x, 0.0f);
    EXPECT_FALSE(a->water()->cast_shadow);
    // The hull: 32 shore points, each low and high.
    auto* body = dynamic_cast<StaticBody3D*>(a->find_child("WaterCollision"));
    ASSERT_NE(body, nullptr);
    const auto pts = a->collision_points();
    ASSERT_EQ(pts.size(), 64u);
    EXPECT_FLOAT_EQ(pts[0].y, -0.3f);
    EXPECT_FLOAT_EQ(pts[1].y, 1.6f);
    // Points come in pairs for one shore angle, low then high, so index 2 is the low point of the
    // second angle, 2 * PI / 32.
    EXPECT_NEAR(pts[2].x, a->edge(2 * PI / 32).x, 1e-5f);
    // Lily pads: seed 3 for every pond, so two ponds match; they float just above the water.
    ASSERT_EQ(a->lilies()->multimesh->instance_count(), 14);
    EXPECT_EQ(transforms(a->lilies()), transforms(b->lilies()));
    for (const glm::mat4& m : transforms(a->lilies())) {
        EXPECT_FLOAT_EQ(m[3].y, 0.065f);
        const float r = glm::length(glm::vec2(m[3].x, m[3].z));
        // The pads keep to 0.78 of the shore distance. The factor 1.12 lies just above the largest
        // wobble, so this limit, about 5.24, holds at any angle.
        EXPECT_LT(r, 6.0f * 1.12f * 0.78f);
        const float size = glm::length(glm::vec3(m[0]));
        EXPECT_GE(size, 0.6f - 1e-4f);
        EXPECT_LE(size, 1.15f + 1e-4f);
    }
    // Without its body the water and pads stay.
    body->free_now();
    EXPECT_NE(a->find_child("Water"), nullptr);
    EXPECT_NE(a->find_child("Lilies"), nullptr);
}

TEST(Butterflies, KeepOutZonesRejectSpotsOnAndInsideTheRim) {
    EXPECT_EQ(Butterflies::layout(26, 10, 36, 21, {}), Butterflies::layout(26, 10, 36, 21, {}));
    EXPECT_EQ(Butterflies::layout(26, 10, 36, 21, {}).size(), 26u);
    // A zone over the whole ring: nothing after 520 attempts.
    EXPECT_TRUE(Butterflies::layout(26, 10, 36, 21, {{0, 0, 40}}).empty());
    // A zone whose rim passes exactly through the first drawn spot rejects it.
    const glm::vec3 first = Butterflies::layout(1, 10, 36, 21, {})[0];
    // The zone is centred on the origin so that its radius is exactly the spot's distance, with no
    // offset to round. The spot is rejected only if the comparison counts the rim as inside. The
    // layout then draws again until it has the one spot asked for.
    const KeepOut rim{0.0f, 0.0f, glm::length(glm::vec2(first.x, first.z))};
    const auto kept = Butterflies::layout(1, 10, 36, 21, {rim});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0], first);
    for (const glm::vec3& p : Butterflies::layout(26, 10, 36, 21, {{20, 0, 8}}))
        EXPECT_GT(glm::length(glm::vec2(p.x - 20, p.z)), 8.0f);
    SceneTree tree;
    Butterflies* b = add(tree, std::make_unique<Butterflies>());
    EXPECT_EQ(b->mesh()->multimesh->instance_count(), 26);
    const Aabb box = b->mesh()->multimesh->aabb();
    EXPECT_EQ(box.position, glm::vec3(-40, 0, -40));
    EXPECT_EQ(box.size, glm::vec3(80, 2.5f, 80));
}

TEST(Fireflies, SpotsWinOverTheCountAndTheRingRepeats) {
    SceneTree tree;
    auto f = std::make_unique<Fireflies>();
    f->count = 50;
    f->spots = {{1, 1, 1}, {2, 1, 0}, {-3, 2, 4}};
    Fireflies* spotted = add(tree, std::move(f));
    const auto ms = transforms(spotted->mesh());
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(glm::vec3(ms[2][3]), glm::vec3(-3, 2, 4));
    auto* mat = dynamic_cast<ShaderMaterial*>(spotted->mesh()->material_override.get());
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(std::get<glm::vec3>(*mat->param("color")), glm::vec3(0.86f, 1.0f, 0.5f));
    EXPECT_EQ(std::get<float>(*mat->param("energy")), 2.2f);
    EXPECT_EQ(std::get<float>(*mat->param("wander")), 0.9f);
    const Aabb box = spotted->mesh()->multimesh->aabb();
    // The bounds grow by the wander of 0.9 plus two fixed amounts, 2.22 in all, on each side of
    // the spots. The lowest x is -3 - 2.22 = -5.22, and the heights 1 to 2 give a size of 1 + 4.44
    // = 5.44.
    const float grow = 0.9f + 0.32f + 1.0f;
    EXPECT_NEAR(box.position.x, -3 - grow, 1e-5f);
    EXPECT_NEAR(box.size.y, 1 + 2 * grow, 1e-5f);

    Fireflies ring;
    // Called twice on one node that is in no tree: the positions depend on the settings alone, and
    // the first call leaves no random state behind that would shift the second.
    const auto a = ring.positions(), b = ring.positions();
    ASSERT_EQ(a.size(), 90u);
    EXPECT_EQ(a, b);
    for (const glm::vec3& p : a) {
        const float r = glm::length(glm::vec2(p.x, p.z));
        EXPECT_TRUE(r >= 14.0f - 1e-3f && r <= 44.0f + 1e-3f);
        EXPECT_TRUE(p.y >= 0.4f && p.y <= 2.2f);
    }
}

TEST(FallingLeaves, ColoursBeyondTheListAreAmberAndPhasesStepByTheGoldenRatio) {
    SceneTree tree;
    auto l = std::make_unique<FallingLeaves>();
    l->leaves = {{0, 4, 0, 4}, {1, 5, 0, 5}, {2, 3, 1, 3}, {-1, 6, 2, 6}};
    l->colors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1)};
    FallingLeaves* leaves = add(tree, std::move(l));
    const MultiMesh& mm = *leaves->mesh()->multimesh;
    ASSERT_EQ(mm.instance_count(), 4);
    // Each phase is the fraction of 0.618 * i, so leaf 2 has 1.236 - 1 = 0.236. Neighbouring
    // leaves end up far apart in phase without a random draw.
    const float phases[] = {0.0f, 0.618f, 0.236f, 0.854f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(mm.instance_custom_data(i).w, phases[i], 1e-4f) << i;
        // The fourth number of a leaf travels as the length of the y axis, while the x axis keeps
        // length 1. Anything reading this transform must not take the y scale for the leaf's size.
        EXPECT_NEAR(glm::length(glm::vec3(mm.instance_transform(i)[1])), leaves->leaves[i].w, 1e-5f);
        EXPECT_NEAR(glm::length(glm::vec3(mm.instance_transform(i)[0])), 1.0f, 1e-6f);
    }
    EXPECT_EQ(glm::vec3(mm.instance_custom_data(0)), glm::vec3(1, 0, 0));
    EXPECT_EQ(glm::vec3(mm.instance_custom_data(2)), glm::vec3(0.9f, 0.7f, 0.25f));
    EXPECT_EQ(glm::vec3(mm.instance_custom_data(3)), glm::vec3(0.9f, 0.7f, 0.25f));
    const Aabb box = mm.aabb();
    // The starts span x from -1 to 2 and z from 0 to 2, each widened by 3 on both sides. In y the
    // box runs from 0, which is y minus w for these leaves, to 7, one above the highest start.
    EXPECT_EQ(box.position, glm::vec3(-4, 0, -3));
    EXPECT_EQ(box.size, glm::vec3(9, 7, 8));
}

}  // namespace
}  // namespace virla
