/*
 * Builds a bonfire, a wall torch, a lantern and a wizard from simple shapes and registers a scene
 * builder for each. Build merges coloured pieces into one surface, and the mesh functions keep
 * each result in a function static, so the work is done once and later scenes share it. The public
 * functions wrap those shared meshes in new nodes on each call, so a caller may move its nodes
 * freely, but editing a mesh or material changes every prop that uses it.
 */
#include "art/props/fire_props.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/gear/gear_meshes.h"
#include "art/mesh_kit.h"
#include "engine/render/nodes.h"

namespace virla::art {

namespace {

namespace P = primitives;
constexpr float PI = 3.14159265f;

// These helpers take degrees and are chained by multiplication, where the rightmost matrix acts
// first: T * Ry * S scales, then turns, then moves.
glm::mat4 T(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }
glm::mat4 Rx(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {1, 0, 0}); }
glm::mat4 Ry(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 1, 0}); }
glm::mat4 Rz(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 0, 1}); }
glm::mat4 S(float x, float y, float z) { return glm::scale(glm::mat4(1.0f), {x, y, z}); }
Color rgb(float r, float g, float b) { return Color(r, g, b, 1.0f); }

const Color STONE = rgb(0.6f, 0.58f, 0.56f), STONE_DARK = rgb(0.44f, 0.43f, 0.45f), LOG = rgb(0.5f, 0.33f, 0.2f),
            LOG_END = rgb(0.85f, 0.66f, 0.42f), CHAR = rgb(0.2f, 0.15f, 0.13f), EMBER = rgb(1.0f, 0.5f, 0.18f),
            IRON = rgb(0.3f, 0.3f, 0.36f), IRON_LIGHT = rgb(0.46f, 0.46f, 0.52f), BRASS = rgb(0.86f, 0.64f, 0.3f),
            GLASS = rgb(1.0f, 0.88f, 0.6f), ROBE = rgb(0.3f, 0.35f, 0.7f), ROBE_TRIM = rgb(0.95f, 0.8f, 0.35f);

// Vertex-coloured pieces merged into one surface, with a gentle light-at-the-top gradient.
struct Build {
    Surface out;
    // Takes the piece by value, so the caller's surface is not changed. shade is the brightness
    // swing from bottom to top; 0 gives one even colour.
    void add(Surface s, const Color& c, const glm::mat4& m = glm::mat4(1.0f), float shade = 0.12f) {
        // Has to come before the bounds are measured, so that the gradient follows height in the
        // finished pose. A leaning log is then lighter towards its raised end.
        transform_surface(&s, m);
        const Aabb box = s.compute_aabb();
        s.colors.resize(s.positions.size());
        for (size_t i = 0; i < s.positions.size(); ++i) {
            // A piece with almost no height would divide by zero, so it takes the midpoint 0.5,
            // which makes k exactly 1.
            const float t = box.size.y > 1e-4f ? (s.positions[i].y - box.position.y) / box.size.y : 0.5f;
            // With the default shade of 0.12, k runs from 0.88 at the bottom to 1.12 at the top.
            // Bright colours can pass 1 there (0.96 * 1.12 = 1.075), hence the clamps below.
            const float k = 1.0f - shade + 2.0f * shade * t;
            s.colors[i] = Color(std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), 1.0f);
        }
        // Pieces without a full set of UVs get zeros, which keeps the arrays equally long when
        // surfaces are joined.
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
    // Moves the collected surface out, so call it once, after the last add.
    MeshPtr mesh(const std::string& name, const MaterialPtr& material) {
        out.material = material;
        out.name = name;
        auto m = std::make_shared<Mesh>();
        m->add_surface(std::move(out));
        return m;
    }
};

// One material shared by all painted props. Its base colour is white because the colours come from
// the vertices.
MaterialPtr painted() {
    static auto mat = [] {
        auto m = toon_material(Color(1, 1, 1, 1), 0.0f, 0.8f);
        m->vertex_color_use_as_albedo = true;
        return m;
    }();
    return mat;
}

MaterialPtr metal() {
    static auto mat = [] {
        auto m = toon_material(Color(1, 1, 1, 1), 0.35f, 0.45f);
        m->vertex_color_use_as_albedo = true;
        return m;
    }();
    return mat;
}

// Takes its colour from GLASS and does not turn on vertex colours, unlike the two materials above.
MaterialPtr glowing_glass() {
    static auto mat = [] {
        auto m = toon_material(GLASS, 0.0f, 0.3f);
        m->emission_enabled = true;
        m->emission = rgb(1.0f, 0.72f, 0.35f);
        m->emission_energy = 0.9f;
        return m;
    }();
    return mat;
}

std::unique_ptr<Node3D> scene_of(const std::string& name, std::initializer_list<std::pair<const char*, MeshPtr>> meshes) {
    auto root = std::make_unique<Node3D>(name);
    for (const auto& [child, mesh] : meshes) root->make_child<MeshInstance3D>(child)->mesh = mesh;
    return root;
}

// A ring of chunky stones round a cone of crossed logs on a bed of embers; about 0.3 m across.
MeshPtr bonfire_mesh() {
    static MeshPtr m = [] {
        Build b;
        constexpr int STONES = 9;
        for (int i = 0; i < STONES; ++i) {
            const float a = 2.0f * PI * i / STONES;
            const float r = 0.27f;
            // (i * 5) % 3 runs 0, 2, 1 and repeats, so neighbouring stones differ in size: 0.07,
            // 0.1, 0.085.
            const float size = 0.07f + 0.015f * static_cast<float>((i * 5) % 3);
            b.add(P::sphere(1.0f, 2.0f, 12, 7), i % 2 ? STONE : STONE_DARK,
                  T(std::sin(a) * r, size * 0.55f, std::cos(a) * r) * Ry(glm::degrees(a)) * S(size * 1.3f, size, size));
        }
        b.add(P::cylinder(0.2f, 0.22f, 0.03f, 16), CHAR, T(0, 0.015f, 0), 0.0f);
        for (int i = 0; i < 5; ++i) {
            const float a = 2.0f * PI * i / 5 + 0.3f;
            b.add(P::sphere(1.0f, 2.0f, 8, 5), EMBER, T(std::sin(a) * 0.1f, 0.03f, std::cos(a) * 0.1f) * S(0.035f, 0.02f, 0.035f), 0.0f);
        }
        // Logs lean in to a point, their cut ends lighter.
        constexpr int LOGS = 5;
        for (int i = 0; i < LOGS; ++i) {
            const float a = 2.0f * PI * i / LOGS;
            // Read from the right: tip the log 55 degrees inward, push its foot out to 0.16, spin
            // it to its place and lift it by 0.02. Each log crosses the middle axis at a height of
            // about 0.13 and pokes out on the far side.
            const glm::mat4 lean = T(0, 0.02f, 0) * Ry(glm::degrees(a)) * T(0, 0, 0.16f) * Rx(-55.0f);
            // Half the length of 0.34 is added first, so the log turns about its foot and not its
            // centre.
            b.add(P::cylinder(0.028f, 0.034f, 0.34f, 10), LOG, lean * T(0, 0.17f, 0));
            b.add(P::cylinder(0.029f, 0.029f, 0.006f, 10), LOG_END, lean * T(0, 0.0f, 0), 0.0f);
        }
        return b.mesh("Bonfire", painted());
    }();
    return m;
}

// An iron wall torch: a plate on the wall (facing +z), an arm out to a cup whose flame sits
// at TORCH_FLAME, a ring round its neck.
MeshPtr torch_mesh() {
    static MeshPtr m = [] {
        Build b;
        // The upright, the neck ring and the cup are placed from this point, but the plate and the
        // arm use fixed numbers. If the flame point moves, the arm has to be fitted again.
        const glm::vec3 f = FireProps::TORCH_FLAME;
        b.add(P::box({0.14f, 0.3f, 0.03f}), IRON, T(0, 0.05f, 0.015f));
        for (int s : {-1, 1}) b.add(P::sphere(1.0f, 2.0f, 8, 5), IRON_LIGHT, T(s * 0.045f, 0.16f, 0.035f) * S(0.016f, 0.016f, 0.012f));
        // The arm rises from the plate and curves out under the cup.
        b.add(P::cylinder(0.018f, 0.018f, 0.22f, 8), IRON, T(0, 0.08f, 0.14f) * Rx(70.0f));
        b.add(P::cylinder(0.02f, 0.02f, 0.16f, 8), IRON, T(0, f.y - 0.17f, f.z) );
        b.add(P::sphere(1.0f, 2.0f, 10, 6), IRON_LIGHT, T(0, f.y - 0.09f, f.z) * S(0.032f, 0.022f, 0.032f));
        // The cup: a flared bowl with a rim.
        b.add(P::cylinder(0.075f, 0.035f, 0.09f, 14), IRON, T(0, f.y - 0.04f, f.z));
        b.add(P::cylinder(0.085f, 0.085f, 0.015f, 14), IRON_LIGHT, T(0, f.y + 0.006f, f.z), 0.0f);
        b.add(P::cylinder(0.06f, 0.06f, 0.02f, 12), CHAR, T(0, f.y - 0.004f, f.z), 0.0f);
        return b.mesh("Torch_Metal", metal());
    }();
    return m;
}

// A standing lantern: a square foot, a post, a cage of four glass panes round the flame at
// LANTERN_FLAME, a pyramid roof and a ring on top.
MeshPtr lantern_frame_mesh() {
    static MeshPtr m = [] {
        Build b;
        const float y = FireProps::LANTERN_FLAME;
        b.add(P::cylinder(0.16f, 0.2f, 0.08f, 4), IRON, T(0, 0.04f, 0) * Ry(45.0f));
        // The post starts on top of the foot at 0.08 and ends at y - 0.12, the centre of the cage
        // floor, so it stretches with the flame height.
        b.add(P::cylinder(0.035f, 0.05f, y - 0.2f, 10), IRON, T(0, 0.08f + (y - 0.2f) * 0.5f, 0));
        b.add(P::cylinder(0.15f, 0.12f, 0.06f, 4), IRON_LIGHT, T(0, y - 0.12f, 0) * Ry(45.0f));
        for (int i = 0; i < 4; ++i) {
            // The posts stand on the diagonals, where the four-sided shapes, each turned by 45
            // degrees, have their corners.
            const float a = 90.0f * i + 45.0f;
            const glm::mat4 corner = Ry(a) * T(0, 0, 0.135f);
            b.add(P::box({0.025f, 0.28f, 0.025f}), IRON, T(0, y + 0.04f, 0) * corner);
        }
        b.add(P::cylinder(0.04f, 0.19f, 0.14f, 4), BRASS, T(0, y + 0.25f, 0) * Ry(45.0f));
        b.add(P::cylinder(0.14f, 0.15f, 0.03f, 4), IRON_LIGHT, T(0, y + 0.18f, 0) * Ry(45.0f));
        b.add(P::cylinder(0.035f, 0.035f, 0.012f, 12), BRASS, T(0, y + 0.37f, 0) * Rx(90.0f));
        return b.mesh("Lantern", metal());
    }();
    return m;
}

// Kept apart from the frame because a Build yields one surface with one material. Its height and
// centre equal those of the corner posts, so change them together.
MeshPtr lantern_glass_mesh() {
    static MeshPtr m = [] {
        Build b;
        b.add(P::cylinder(0.13f, 0.13f, 0.28f, 4, 1, false, false), GLASS, T(0, FireProps::LANTERN_FLAME + 0.04f, 0) * Ry(45.0f), 0.0f);
        return b.mesh("Lantern_Glass", glowing_glass());
    }();
    return m;
}

// The wizard: a round robed body with a pointed hat, and the staff as a mesh of its own,
// lying along +z at 1 / 0.75 of its size in the hand (the hand's 0.2 of the weapon scene).
MeshPtr wizard_body_mesh() {
    static MeshPtr m = [] {
        Build b;
        b.add(P::cylinder(0.18f, 0.32f, 0.7f, 16), ROBE, T(0, 0.35f, 0));
        b.add(P::cylinder(0.33f, 0.33f, 0.05f, 16), ROBE_TRIM, T(0, 0.03f, 0), 0.0f);
        b.add(P::sphere(0.25f, 0.5f, 18, 10), rgb(0.96f, 0.84f, 0.7f), T(0, 0.92f, 0));
        b.add(P::cylinder(0.34f, 0.34f, 0.03f, 18), ROBE, T(0, 1.1f, 0));
        // The hat is tipped about its own centre before being raised, so its base stays near the
        // brim at 1.1.
        b.add(P::cylinder(0.0f, 0.2f, 0.45f, 16), ROBE, T(0, 1.33f, 0) * Rz(-8.0f));
        return b.mesh("Wizard_Body", painted());
    }();
    return m;
}

MeshPtr wizard_staff_mesh() {
    static MeshPtr m = [] {
        auto staff = GearMeshes::weapon_scene("wizard_staff");
        auto* mi = staff ? dynamic_cast<MeshInstance3D*>(staff->find_child("Mesh")) : nullptr;
        auto out = std::make_shared<Mesh>();
        // If the weapon scene or its mesh is not found, the empty mesh is returned and stays in
        // the static for the rest of the run, so the weapon has to be available on the first call.
        if (!mi || !mi->mesh) return out;
        // Dividing by 0.75 cancels the node scale set in wizard(); the staff there ends up at 1 /
        // WEAPON_AUTHORED_SCALE.
        const float k = 1.0f / (GearMeshes::WEAPON_AUTHORED_SCALE * 0.75f);
        for (int i = 0; i < mi->mesh->surface_count(); ++i) {
            // Works on a copy, so the gear mesh keeps its own size and direction.
            Surface s = mi->mesh->surface(i);
            transform_surface(&s, Rx(90.0f) * S(k, k, k));
            s.name = FireProps::WIZARD_STAFF;
            out->add_surface(std::move(s));
        }
        return out;
    }();
    return m;
}

}  // namespace

std::unique_ptr<Node3D> FireProps::bonfire() { return scene_of("Bonfire", {{"Bonfire", bonfire_mesh()}}); }

std::unique_ptr<Node3D> FireProps::torch_metal() { return scene_of("Torch_Metal", {{"Torch_Metal", torch_mesh()}}); }

std::unique_ptr<Node3D> FireProps::lantern() {
    return scene_of("Lantern", {{"Lantern", lantern_frame_mesh()}, {"Lantern_Glass", lantern_glass_mesh()}});
}

std::unique_ptr<Node3D> FireProps::wizard() {
    auto root = std::make_unique<Node3D>("Wizard");
    root->make_child<MeshInstance3D>("Wizard_Body")->mesh = wizard_body_mesh();
    // The staff rests in the wizard's right hand, standing up beside the body.
    auto* staff = root->make_child<MeshInstance3D>(WIZARD_STAFF);
    staff->mesh = wizard_staff_mesh();
    staff->set_position({0.32f, 0.05f, 0.1f});
    // Radians here, unlike Rx. The quarter turn brings the staff from +z, where its mesh lies, to
    // upright.
    staff->set_rotation({-PI * 0.5f, 0.0f, 0.0f});
    staff->set_scale(glm::vec3(0.75f));
    return root;
}

// Each callback builds a new node tree when it is called, so no two users share nodes.
void FireProps::install() {
    ArtRegistry::add_scene(BONFIRE, [] { return bonfire(); });
    ArtRegistry::add_scene(TORCH_METAL, [] { return torch_metal(); });
    ArtRegistry::add_scene(LANTERN, [] { return lantern(); });
    ArtRegistry::add_scene(WIZARD, [] { return wizard(); });
}

}  // namespace virla::art
