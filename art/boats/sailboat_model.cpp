/*
 * Builds a small sailing boat from outlines fixed in code and hangs it under a node the caller
 * supplies. The bow points to negative z and y is up; the outlines run from bow to stern on the
 * positive x side and are mirrored for the other. build() turns the surface and point helpers into
 * child nodes, using instancing for repeated pieces such as rail posts and bulbs. It returns the
 * boom and pennant pivots with the three cloth materials, so these can be moved and tuned after
 * the build.
 */
#include "art/boats/sailboat_model.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"

namespace virla::art {

namespace {
constexpr float PI = 3.14159265359f;

// Deck and keel are paired by index: point i of one lies above point i of the other, so both need
// the same count and order. The first point has x 0, where the two sides meet at the bow.
const glm::vec3 DECK_LINE[5] = {{0, 0.64f, -1.75f}, {0.42f, 0.56f, -1.05f}, {0.58f, 0.52f, -0.2f}, {0.56f, 0.52f, 0.6f}, {0.46f, 0.55f, 1.28f}};
const glm::vec3 KEEL_LINE[5] = {{0, 0.1f, -1.5f}, {0.22f, 0.0f, -0.95f}, {0.3f, 0.0f, -0.2f}, {0.28f, 0.0f, 0.6f}, {0.22f, 0.08f, 1.22f}};
const glm::vec3 RAIL_LINE[5] = {{0, 0.6f, -1.65f}, {0.38f, 0.55f, -1.0f}, {0.53f, 0.52f, -0.2f}, {0.51f, 0.52f, 0.6f}, {0.42f, 0.55f, 1.22f}};

glm::vec3 mirrored(glm::vec3 p, float side) { return {p.x * side, p.y, p.z}; }

// A quad of the upper edge a, b and the lower edge c, d as the triangles a-b-c and a-c-d
// (flipped for the port side, so both sides face outward).
void quad(Surface& s, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const Color& color, bool flip) {
    // Every quad brings its own four vertices, so neighbours never blend colours across an edge.
    // The second quad starts at base 4 and, unflipped, adds 4-5-6 and 4-6-7.
    const auto base = static_cast<uint32_t>(s.positions.size());
    for (const glm::vec3& p : {a, b, c, d}) {
        s.positions.push_back(p);
        s.colors.push_back(color);
    }
    if (flip)
        s.indices.insert(s.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    else
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::shared_ptr<StandardMaterial> flat(const Color& c, float roughness = 0.8f) {
    auto m = StandardMaterial::make(c);
    m->roughness = roughness;
    return m;
}

MeshPtr post_mesh(float radius, float height) {
    return Mesh::from_surface(primitives::cylinder(radius * 0.8f, radius, height, 8, 1));
}

MeshInstance3D* mesh_child(Node3D* parent, const std::string& name, Surface s, MaterialPtr m, const glm::vec3& at) {
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mi->mesh = Mesh::from_surface(std::move(s));
    mi->material_override = std::move(m);
    mi->set_position(at);
    return mi;
}

MultiMeshInstance3D* instanced(Node3D* parent, const std::string& name, Surface s, MaterialPtr m, const std::vector<glm::mat4>& at) {
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = Mesh::from_surface(std::move(s));
    // The count is set first because the transforms are then written by index, one per matrix.
    mm->set_instance_count(static_cast<int>(at.size()));
    for (std::size_t i = 0; i < at.size(); ++i) mm->set_instance_transform(static_cast<int>(i), at[i]);
    auto* mi = parent->make_child<MultiMeshInstance3D>(name);
    mi->multimesh = mm;
    mi->material_override = std::move(m);
    return mi;
}

// The point at a share of a polyline's length, walked piece by piece (the last point beyond it).
glm::vec3 along(const std::vector<glm::vec3>& line, float fraction) {
    // Needs at least one point. For pieces of length 2 and 3 and a fraction of 0.6, the distance
    // to walk is 3: the first piece uses up 2, and the result lies a third of the way along the
    // second.
    float total = 0.0f;
    for (std::size_t i = 1; i < line.size(); ++i) total += glm::length(line[i] - line[i - 1]);
    float left = fraction * total;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const float piece = glm::length(line[i] - line[i - 1]);
        // The length test avoids a division by zero when two points coincide.
        if (left <= piece && piece > 0.0f) return line[i - 1] + (line[i] - line[i - 1]) * (left / piece);
        left -= piece;
    }
    // Also catches a fraction of 1 whose remainder ends just above the last piece through
    // rounding.
    return line.back();
}
}  // namespace

Surface SailboatModel::hull_surface() {
    Surface s;
    const Color bottom = color_darkened(WOOD, 0.25f), transom = color_darkened(WOOD, 0.1f);
    struct Band {
        float from, to;
        Color color;
    };
    // Shares of the way from deck to keel, each starting where the one before ends so the side has
    // no gap. At the middle station, with the deck at 0.52 and the keel at 0, the stripe runs down
    // to 0.416, the wood to about 0.146 and the last band to 0.
    const Band bands[3] = {{0.0f, 0.2f, STRIPE}, {0.2f, 0.72f, WOOD}, {0.72f, 1.0f, WATERLINE}};
    for (float side : {1.0f, -1.0f}) {
        const bool flip = side < 0.0f;
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 d0 = mirrored(DECK_LINE[i], side), d1 = mirrored(DECK_LINE[i + 1], side);
            const glm::vec3 k0 = mirrored(KEEL_LINE[i], side), k1 = mirrored(KEEL_LINE[i + 1], side);
            for (const Band& b : bands) {
                const glm::vec3 a = glm::mix(d0, k0, b.from), bb = glm::mix(d1, k1, b.from);
                const glm::vec3 c = glm::mix(d1, k1, b.to), d = glm::mix(d0, k0, b.to);
                quad(s, a, bb, c, d, b.color, flip);
            }
            // The bottom to the centre line, 0.05 lower.
            quad(s, k0, k1, {0, k1.y - 0.05f, k1.z}, {0, k0.y - 0.05f, k0.z}, bottom, !flip);
            // The deck to the centre line, 0.02 lower.
            quad(s, d0, d1, {0, d1.y - 0.02f, d1.z}, {0, d0.y - 0.02f, d0.z}, DECK, flip);
        }
    }
    const glm::vec3 d = DECK_LINE[4], k = KEEL_LINE[4];
    // One quad closes the stern between the two sides; the bow needs none because both sides meet
    // there.
    quad(s, d, mirrored(d, -1.0f), mirrored(k, -1.0f), k, transom, false);
    s.generate_normals();
    return s;
}

// Fills the triangle with a grid whose rows shrink towards the head: row v has steps - v + 1
// points. Two steps give 6 points and 4 triangles.
Surface SailboatModel::sail_surface(const glm::vec3& tack, const glm::vec3& head, const glm::vec3& clew, int steps) {
    Surface s;
    // Zero or negative steps would break the divisions and the row count below.
    steps = std::max(1, steps);
    std::vector<std::vector<uint32_t>> at(steps + 1);
    for (int v = 0; v <= steps; ++v)
        for (int u = 0; u + v <= steps; ++u) {
            const float fu = static_cast<float>(u) / steps, fv = static_cast<float>(v) / steps;
            at[v].push_back(static_cast<uint32_t>(s.positions.size()));
            s.positions.push_back(tack + (clew - tack) * fu + (head - tack) * fv);
            // The texture coordinates are shares of the sail itself, 0 to 1 towards the clew and
            // towards the head, whatever its size.
            s.uvs.emplace_back(fu, fv);
        }
    for (int v = 0; v < steps; ++v)
        for (int u = 0; u < steps - v; ++u) {
            s.indices.insert(s.indices.end(), {at[v][u], at[v][u + 1], at[v + 1][u]});
            // The last cell of a row is only half a cell: the row above has no point u + 1 there,
            // so it gets no second triangle.
            if (u + 1 < steps - v) s.indices.insert(s.indices.end(), {at[v][u + 1], at[v + 1][u + 1], at[v + 1][u]});
        }
    s.generate_normals();
    return s;
}

std::vector<glm::vec3> SailboatModel::rail_points() {
    std::vector<glm::vec3> out;
    // The negative x side comes first, then the other, RAIL_POINTS each; build() relies on this
    // grouping to find where a side ends.
    for (float side : {-1.0f, 1.0f}) {
        std::vector<glm::vec3> line;
        for (const glm::vec3& p : RAIL_LINE) line.push_back(mirrored(p, side));
        // Runs from 12% of the line's length to its very end, leaving the bow open. RAIL_POINTS
        // must be at least 2 for the division.
        for (int k = 0; k < RAIL_POINTS; ++k) out.push_back(along(line, 0.12f + 0.88f * k / (RAIL_POINTS - 1)));
    }
    return out;
}

glm::vec3 SailboatModel::bulb_point(int index) {
    const glm::vec3 top{0.0f, 3.9f, -0.35f};
    // Two strings leave the masthead: indices 0 to 15 go to the bow, those from 16 on to the
    // stern.
    const glm::vec3 end = index < 16 ? glm::vec3(0.0f, 0.66f, -1.72f) : glm::vec3(0.0f, 0.6f, 1.24f);
    // Dividing by 17 keeps bulbs off both ends: the shares run from 1/17 to 16/17. The sine below
    // adds a sag that is deepest, 0.12, at mid-span.
    const float f = static_cast<float>((index % 16) + 1) / 17.0f;
    return top + (end - top) * f - glm::vec3(0.0f, std::sin(PI * f) * 0.12f, 0.0f);
}

std::shared_ptr<ShaderMaterial> SailboatModel::sail_material(const Color& color, float stripe_height, float billow, float flutter) {
    // A new material per call, so the parameters of mainsail, jib and pennant can change
    // independently.
    auto m = ShaderMaterial::make(Shader::load(SAIL_SHADER));
    m->set_param("color", color);
    m->set_param("stripe_height", static_cast<double>(stripe_height));
    m->set_param("billow", static_cast<double>(billow));
    m->set_param("flutter", static_cast<double>(flutter));
    return m;
}

// The pivots in the result are nodes below `hull`, so they must not be used once it is freed.
SailboatModel::Parts SailboatModel::build(Node3D* hull, const std::string& boat_name) {
    Parts parts;
    auto hull_mat = StandardMaterial::make(Color(1.0f));
    hull_mat->vertex_color_use_as_albedo = true;
    hull_mat->two_sided = true;
    hull_mat->roughness = 0.8f;
    mesh_child(hull, "Casco", hull_surface(), hull_mat, glm::vec3(0.0f));

    // Mast, boom and sails.
    const Color spar = color_darkened(WOOD, 0.2f);
    auto* mast = hull->make_child<MeshInstance3D>("Mastil");
    mast->mesh = post_mesh(0.06f, 3.4f);
    mast->material_override = StandardMaterial::make(spar);
    // The post is centred on its position, so a height of 3.4 spans 0.5 to 3.9: from just below
    // the deck to the point where the garland starts.
    mast->set_position({0.0f, 2.2f, -0.35f});

    parts.boom_pivot = hull->make_child<Node3D>("Botavara");
    // On the mast's axis, so turning this node swings boom and mainsail together around the mast.
    parts.boom_pivot->set_position({0.0f, 0.95f, -0.35f});
    auto* boom = parts.boom_pivot->make_child<MeshInstance3D>("Palo");
    boom->mesh = post_mesh(0.045f, 1.75f);
    boom->material_override = StandardMaterial::make(spar);
    boom->set_position({0.0f, 0.0f, 0.85f});
    // The post stands along y; a quarter turn about x lays it along z, reaching from the mast to
    // about 1.73 behind it.
    boom->set_rotation({PI / 2.0f, 0.0f, 0.0f});

    parts.main_sail = sail_material(SAIL, 0.07f, 0.3f, 0.02f);
    auto* main = mesh_child(parts.boom_pivot, "Vela", sail_surface({0, 0.06f, 0.05f}, {0, 2.85f, 0}, {0, 0.06f, 1.65f}),
                            parts.main_sail, glm::vec3(0.0f));
    main->cast_shadow = false;
    parts.jib = sail_material(JIB, 0.0f, 0.3f, 0.02f);
    // Attached to the hull and not to the boom pivot, so it stays put when the boom swings.
    auto* jib = mesh_child(hull, "Foque", sail_surface({0, 0.72f, -1.6f}, {0, 3.3f, -0.42f}, {0, 0.95f, -0.55f}), parts.jib,
                           glm::vec3(0.0f));
    jib->cast_shadow = false;
    parts.pennant_pivot = hull->make_child<Node3D>("Banderin");
    parts.pennant_pivot->set_position({0.0f, 3.95f, -0.35f});
    parts.pennant = sail_material(PENNANT, 0.0f, 0.0f, 0.06f);
    // The sail shape serves as a flag: tack and head form the short edge at the mast, and the clew
    // is the tip 0.7 away.
    auto* pennant = mesh_child(parts.pennant_pivot, "Tela", sail_surface({0, -0.12f, 0}, {0, 0.12f, 0}, {0, 0, 0.7f}),
                               parts.pennant, glm::vec3(0.0f));
    pennant->cast_shadow = false;

    // The rail: a post on every point and a bar to the next point of the same side.
    const std::vector<glm::vec3> rail = rail_points();
    std::vector<glm::mat4> posts, bars;
    for (std::size_t i = 0; i < rail.size(); ++i) {
        // Raised by half the post's height of 0.2, so its foot stands on the rail point.
        posts.push_back(glm::translate(glm::mat4(1.0f), rail[i] + glm::vec3(0.0f, 0.1f, 0.0f)));
        // Without this test the last point of one side would be joined to the first of the other,
        // across the boat. It takes itself as `next` instead and gets a bar only 0.001 long.
        const bool last = (i % RAIL_POINTS) == RAIL_POINTS - 1;
        const glm::vec3 next = last ? rail[i] : rail[i + 1];
        const glm::vec3 span = next - rail[i];
        const float length = std::max(0.001f, glm::length(span));
        glm::mat4 m = glm::translate(glm::mat4(1.0f), (rail[i] + next) * 0.5f + glm::vec3(0.0f, 0.2f, 0.0f));
        // A zero span has no direction, and the pitch below would divide by its length.
        if (glm::length(span) > 1e-6f) {
            const float yaw = std::atan2(span.x, span.z);
            // Negative because a positive turn about x tips the z axis down: a span rising 0.1
            // over 0.1 gives -45 degrees and a bar that climbs. The clamp keeps rounding from
            // pushing asin out of its range.
            const float pitch = -std::asin(std::clamp(span.y / glm::length(span), -1.0f, 1.0f));
            m = glm::rotate(m, yaw, {0, 1, 0});
            m = glm::rotate(m, pitch, {1, 0, 0});
        }
        // The scale acts first on the box, which is 1 long in z, so the bar is stretched along its
        // own axis before it is turned and moved.
        bars.push_back(glm::scale(m, {1.0f, 1.0f, length}));
    }
    instanced(hull, "Postes", primitives::cylinder(0.01f, 0.012f, 0.2f, 6, 1), flat(STRIPE), posts);
    instanced(hull, "Barandas", primitives::box({0.016f, 0.016f, 1.0f}), flat(STRIPE), bars);

    // Cabin, roof and portholes.
    mesh_child(hull, "Cabina", primitives::box({0.5f, 0.2f, 0.62f}), flat(color_lightened(WOOD, 0.15f)), {0.0f, 0.62f, 0.2f});
    // Its underside is at 0.7175, slightly below the cabin's top at 0.72, so no gap shows.
    mesh_child(hull, "Techo", primitives::box({0.56f, 0.035f, 0.68f}), flat(STRIPE), {0.0f, 0.735f, 0.2f});
    std::vector<glm::mat4> holes;
    for (int i = 0; i < 4; ++i) {
        const float side = i < 2 ? -1.0f : 1.0f;
        // The cabin wall is at 0.25, so a disc 0.012 thick centred at 0.252 stands out by 0.008.
        // The remainder of i picks z 0.05 or 0.33.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), {side * 0.252f, 0.63f, 0.05f + 0.28f * (i % 2)});
        holes.push_back(glm::rotate(m, PI / 2.0f, {0, 0, 1}));
    }
    instanced(hull, "Ojos", primitives::cylinder(0.035f, 0.035f, 0.012f, 10, 1), flat(color_darkened(WATERLINE, 0.3f)), holes);

    // The garland.
    std::vector<glm::mat4> bulbs;
    for (int i = 0; i < BULB_COUNT; ++i) bulbs.push_back(glm::translate(glm::mat4(1.0f), bulb_point(i)));
    auto bulb_mat = ShaderMaterial::make(Shader::load(BULB_SHADER));
    auto* garland = instanced(hull, "Guirnalda", primitives::sphere(0.03f, 0.06f, 6, 3), bulb_mat, bulbs);
    garland->multimesh->use_colors = true;
    // The colours repeat every five bulbs, so BULBS needs at least five entries.
    for (int i = 0; i < BULB_COUNT; ++i) garland->multimesh->set_instance_color(i, BULBS[i % 5]);
    garland->cast_shadow = false;

    // The name on both sides, facing out.
    if (!boat_name.empty()) {
        for (float side : {-1.0f, 1.0f}) {
            auto* label = hull->make_child<Label3D>(side < 0 ? "NombreBabor" : "NombreEstribor");
            label->set_text(boat_name);
            label->set_font_size(44);
            label->pixel_size = 0.005f;
            label->set_outline_size(8);
            label->set_modulate({1.0f, 0.95f, 0.85f, 1.0f});
            label->set_outline_modulate({0.3f, 0.15f, 0.08f, 1.0f});
            label->billboard = false;
            // The side is only about 0.37 from the centre at this height, so the text floats clear
            // of it.
            label->set_position({side * 0.47f, 0.34f, -0.85f});
            label->set_rotation({0.0f, side * PI / 2.0f, 0.0f});
        }
    }
    return parts;
}

}  // namespace virla::art
