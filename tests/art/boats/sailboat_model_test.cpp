// The sailboat's model: its hull from the deck and keel lines, sails from tack, head and clew,
// the rail, the garland and the parts sailing turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "art/boats/sailboat_model.h"
#include "engine/io/files.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"

namespace virla {
namespace {

using M = art::SailboatModel;

inline const bool kRootSet = (Resources::set_root(VIRLA_SOURCE_DIR), true);

bool has_point(const Surface& s, const glm::vec3& p) {
    return std::any_of(s.positions.begin(), s.positions.end(), [&](const glm::vec3& q) { return glm::distance(p, q) < 1e-5f; });
}

TEST(SailboatModel, HullRunsBetweenTheDeckAndKeelLinesOnBothSides) {
    const Surface s = M::hull_surface();
    // Two sides of four spans, each three bands, a bottom and a deck quad; and the transom.
    EXPECT_EQ(s.positions.size(), std::size_t(2 * 4 * 5 * 4 + 4));
    EXPECT_EQ(s.indices.size(), std::size_t(2 * 4 * 5 * 6 + 6));
    for (const glm::vec3& p : {glm::vec3(0, 0.64f, -1.75f), glm::vec3(0.58f, 0.52f, -0.2f), glm::vec3(-0.46f, 0.55f, 1.28f),
                               glm::vec3(0.22f, 0.0f, -0.95f), glm::vec3(-0.22f, 0.08f, 1.22f), glm::vec3(0.3f, 0.0f, -0.2f),
                               glm::vec3(0.0f, 0.03f, 1.22f), glm::vec3(0.0f, 0.54f, -1.05f)})
        EXPECT_TRUE(has_point(s, p)) << p.x << " " << p.y << " " << p.z;
    const Aabb box = s.compute_aabb();
    EXPECT_NEAR(box.position.x, -0.58f, 1e-5f);
    EXPECT_NEAR(box.position.y, -0.05f, 1e-5f);
    EXPECT_NEAR(box.position.z, -1.75f, 1e-5f);
    EXPECT_NEAR(box.position.z + box.size.z, 1.28f, 1e-5f);
    // Bands: white at the top, wood, then the waterline colour at the bottom.
    int white = 0, wood = 0, water = 0;
    for (const Color& c : s.colors) {
        white += c == M::STRIPE;
        wood += c == M::WOOD;
        water += c == M::WATERLINE;
    }
    EXPECT_EQ(white, 32);
    EXPECT_EQ(wood, 32);
    EXPECT_EQ(water, 32);
    // Both sides face outward.
    glm::vec3 port(0.0f), starboard(0.0f);
    for (std::size_t i = 0; i < s.positions.size(); ++i) (s.positions[i].x > 0.01f ? starboard : port) += s.normals[i];
    EXPECT_GT(starboard.x, 0.0f);
    EXPECT_LT(port.x, 0.0f);
}

TEST(SailboatModel, SailIsATriangleOfSixRowsWithItsSurfaceCoordinates) {
    const glm::vec3 tack(0, 0.06f, 0.05f), head(0, 2.85f, 0), clew(0, 0.06f, 1.65f);
    const Surface s = M::sail_surface(tack, head, clew);
    EXPECT_EQ(s.positions.size(), 28u);
    EXPECT_EQ(s.indices.size(), std::size_t(36 * 3));
    ASSERT_EQ(s.uvs.size(), s.positions.size());
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
        const glm::vec2 uv = s.uvs[i];
        EXPECT_LE(uv.x + uv.y, 1.0f + 1e-5f);
        EXPECT_LT(glm::distance(s.positions[i], tack + (clew - tack) * uv.x + (head - tack) * uv.y), 1e-5f);
    }
    EXPECT_TRUE(has_point(s, tack));
    EXPECT_TRUE(has_point(s, head));
    EXPECT_TRUE(has_point(s, clew));
    // The triangles cover the sail once.
    float area = 0.0f;
    for (std::size_t t = 0; t < s.indices.size(); t += 3)
        area += 0.5f * glm::length(glm::cross(s.positions[s.indices[t + 1]] - s.positions[s.indices[t]],
                                              s.positions[s.indices[t + 2]] - s.positions[s.indices[t]]));
    EXPECT_NEAR(area, 0.5f * glm::length(glm::cross(clew - tack, head - tack)), 1e-4f);
}

TEST(SailboatModel, RailAndGarlandPoints) {
    const auto rail = M::rail_points();
    ASSERT_EQ(rail.size(), 20u);
    // Port first, then starboard; each side from 12 % of the line to its end.
    for (int i = 0; i < 10; ++i) {
        EXPECT_LE(rail[i].x, 0.0f);
        EXPECT_GE(rail[10 + i].x, 0.0f);
        EXPECT_NEAR(rail[i].x, -rail[10 + i].x, 1e-5f);
    }
    EXPECT_LT(glm::distance(rail[9], glm::vec3(-0.42f, 0.55f, 1.22f)), 1e-4f);
    EXPECT_LT(glm::distance(rail[19], glm::vec3(0.42f, 0.55f, 1.22f)), 1e-4f);
    const float first_piece = glm::length(glm::vec3(0.38f, -0.05f, 0.65f));
    float total = first_piece;
    total += glm::length(glm::vec3(0.15f, -0.03f, 0.8f)) + glm::length(glm::vec3(-0.02f, 0.0f, 0.8f)) +
             glm::length(glm::vec3(-0.09f, 0.03f, 0.62f));
    EXPECT_NEAR(glm::distance(rail[10], glm::vec3(0, 0.6f, -1.65f)), 0.12f * total, 1e-4f);
    // Bulbs hang on two lines from the mast top, sagging in the middle.
    const glm::vec3 top(0, 3.9f, -0.35f), bow(0, 0.66f, -1.72f), stern(0, 0.6f, 1.24f);
    for (int i : {0, 7, 15, 16, 24, 31}) {
        const float f = ((i % 16) + 1) / 17.0f;
        const glm::vec3 end = i < 16 ? bow : stern;
        EXPECT_LT(glm::distance(M::bulb_point(i), top + (end - top) * f - glm::vec3(0, std::sin(3.14159265f * f) * 0.12f, 0)), 1e-5f) << i;
    }
}

TEST(SailboatModel, BuiltPartsStandWhereSailingMovesThem) {
    Node3D hull("Hull");
    const M::Parts parts = M::build(&hull, "Luna");
    ASSERT_TRUE(parts.boom_pivot && parts.pennant_pivot && parts.main_sail && parts.jib && parts.pennant);
    EXPECT_EQ(parts.boom_pivot->position(), glm::vec3(0, 0.95f, -0.35f));
    EXPECT_EQ(parts.pennant_pivot->position(), glm::vec3(0, 3.95f, -0.35f));
    EXPECT_EQ(hull.get_node_as<Node3D>("Mastil")->position(), glm::vec3(0, 2.2f, -0.35f));
    EXPECT_EQ(parts.boom_pivot->get_node_as<Node3D>("Palo")->position(), glm::vec3(0, 0, 0.85f));
    // The pennant streams back from its pivot; the jib stands before the mast.
    const Aabb pennant = hull.get_node_as<MeshInstance3D>("Banderin/Tela")->mesh->aabb();
    EXPECT_NEAR(pennant.size.x, 0.0f, 1e-5f);
    EXPECT_NEAR(pennant.position.z + pennant.size.z, 0.7f, 1e-5f);
    EXPECT_NEAR(pennant.size.y, 0.24f, 1e-5f);
    const Aabb jib = hull.get_node_as<MeshInstance3D>("Foque")->mesh->aabb();
    EXPECT_NEAR(jib.position.z, -1.6f, 1e-5f);
    EXPECT_NEAR(jib.position.y + jib.size.y, 3.3f, 1e-5f);
    // The main sail has the stripe at its foot, the jib and pennant none; the pennant flutters more.
    EXPECT_FLOAT_EQ(std::get<float>(*parts.main_sail->param("stripe_height")), 0.07f);
    EXPECT_FLOAT_EQ(std::get<float>(*parts.jib->param("stripe_height")), 0.0f);
    EXPECT_FLOAT_EQ(std::get<float>(*parts.pennant->param("billow")), 0.0f);
    EXPECT_FLOAT_EQ(std::get<float>(*parts.pennant->param("flutter")), 0.06f);
    // Rail posts stand 0.1 above their points; the garland's bulbs take the five colours in turn.
    auto* posts = hull.get_node_as<MultiMeshInstance3D>("Postes");
    ASSERT_EQ(posts->multimesh->instance_count(), 20);
    EXPECT_LT(glm::distance(glm::vec3(posts->multimesh->instance_transform(3)[3]), M::rail_points()[3] + glm::vec3(0, 0.1f, 0)), 1e-5f);
    EXPECT_EQ(hull.get_node_as<MultiMeshInstance3D>("Barandas")->multimesh->instance_count(), 20);
    auto* bulbs = hull.get_node_as<MultiMeshInstance3D>("Guirnalda");
    ASSERT_EQ(bulbs->multimesh->instance_count(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(bulbs->multimesh->instance_color(i), M::BULBS[i % 5]);
        EXPECT_LT(glm::distance(glm::vec3(bulbs->multimesh->instance_transform(i)[3]), M::bulb_point(i)), 1e-5f);
    }
    EXPECT_FALSE(bulbs->cast_shadow);
    auto* holes = hull.get_node_as<MultiMeshInstance3D>("Ojos");
    ASSERT_EQ(holes->multimesh->instance_count(), 4);
    EXPECT_NEAR(holes->multimesh->instance_transform(0)[3].x, -0.252f, 1e-5f);
    EXPECT_NEAR(holes->multimesh->instance_transform(3)[3].x, 0.252f, 1e-5f);
    // The name on both sides, each facing out from its side.
    auto* star = hull.get_node_as<Label3D>("NombreEstribor");
    auto* port = hull.get_node_as<Label3D>("NombreBabor");
    ASSERT_TRUE(star && port);
    EXPECT_EQ(star->text(), "Luna");
    EXPECT_FALSE(star->billboard);
    EXPECT_EQ(star->position(), glm::vec3(0.47f, 0.34f, -0.85f));
    const glm::vec3 out = star->global_basis() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(out.x, 1.0f, 1e-4f);
    EXPECT_NEAR((port->global_basis() * glm::vec3(0, 0, 1)).x, -1.0f, 1e-4f);
}

}  // namespace
}  // namespace virla
