/*
 * Builds a round goose arena as a tree of child nodes on its first entry into the scene, then
 * drives the guards' shouts each frame. Hills, coops, fence, gate, bunting, hay and feathers
 * record small placements in kinds_, and flush_pieces_ turns each kind into one instanced mesh.
 * Ground, trees, walls, labels, chickens, guards and the navigation area become nodes of their
 * own. Placements are local to the corral's centre, mostly an angle and a distance put through
 * on_circle. Hills, trees and feathers draw from fixed seeds, so their layout repeats, while the
 * guards' timing draws from the randomly seeded rng_.
 */
#include "game/world/goose_corral.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skin.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collision_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "game/services/i18n.h"
#include "game/world/npc_character.h"

namespace virla {

namespace {

constexpr float TAU = 6.2831853f;

// Angle 0 lies on +x and a quarter turn on +z, so GATE_ANGLE puts the gate on the +z side.
glm::vec3 on_circle(float angle, float distance) { return glm::vec3(std::cos(angle), 0.0f, std::sin(angle)) * distance; }

// Moves each channel the fraction f of the way to 1 and forces alpha to 1: 0.5 with f = 0.2 gives
// 0.6.
Color lighter(const Color& c, float f) {
    return Color(c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, 1.0f);
}
Color darker(const Color& c, float f) { return Color(c.r * (1.0f - f), c.g * (1.0f - f), c.b * (1.0f - f), 1.0f); }

// A placement: at a point, turned about the vertical, sized.
glm::mat4 placed(const glm::vec3& at, float yaw, const glm::vec3& size, float tilt_x = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    if (tilt_x != 0.0f) m = glm::rotate(m, tilt_x, glm::vec3(1, 0, 0));
    // The matrices apply right to left: size first, then tilt, yaw and position. Sizes are
    // therefore measured along the piece's own axes, before any turn.
    return glm::scale(m, size);
}

// The yaw that turns an object's local -z toward the centre from a point at `angle`.
float facing_centre(float angle) {
    // At the gate this is (0, 0, -1), which gives a yaw of 0: an unturned object there already
    // faces the centre.
    const glm::vec3 to_centre = -on_circle(angle, 1.0f);
    // local -z becomes to_centre: yaw such that (−sin yaw, 0, −cos yaw) = to_centre.
    return std::atan2(-to_centre.x, -to_centre.z);
}

Surface prism() {
    // A triangular prism 1 x 1 x 1: ridge along z at the top.
    Surface s;
    const glm::vec3 p[6] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.0f, 0.5f, -0.5f},
                            {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.0f, 0.5f, 0.5f}};
    auto tri = [&](int a, int b, int c) {
        // The normal follows the corner order, so the index orders below are chosen to make every
        // face point outward. Swapping two corners would turn a face's normal inward.
        const glm::vec3 n = glm::normalize(glm::cross(p[b] - p[a], p[c] - p[a]));
        for (int k : {a, b, c}) {
            s.positions.push_back(p[k]);
            s.normals.push_back(n);
            s.uvs.emplace_back(0.0f, 0.0f);
        }
    };
    auto quad = [&](int a, int b, int c, int d) {
        tri(a, b, c);
        tri(a, c, d);
    };
    tri(0, 2, 1);
    tri(3, 4, 5);
    quad(0, 3, 5, 2);
    quad(1, 2, 5, 4);
    quad(0, 1, 4, 3);
    // Corners are not shared between faces, so each keeps its own flat normal. The 8 triangles
    // give 24 vertices and the indices simply count them.
    for (uint32_t i = 0; i < s.positions.size(); ++i) s.indices.push_back(i);
    return s;
}

// Every shape is one unit across, so the size given to placed() is the piece's real size. Kinds
// without a case here, such as "boxes", "bales", "threads" or a newly added name, become a unit
// box.
MeshPtr shape_mesh(const std::string& kind) {
    if (kind == "hills") return Mesh::from_surface(primitives::sphere(0.5f, 1.0f, 12, 6));
    if (kind == "bulbs") return Mesh::from_surface(primitives::sphere(0.5f, 1.0f, 8, 4));
    if (kind == "flags" || kind == "roofs") return Mesh::from_surface(prism());
    if (kind == "feathers") return Mesh::from_surface(primitives::plane(1.0f, 1.0f));
    return Mesh::from_surface(primitives::box(glm::vec3(1.0f)));
}

MaterialPtr plain(bool unshaded, bool two_sided) {
    // The base stays white so that the instance's colour comes through unchanged.
    auto m = StandardMaterial::make(Color(1.0f));
    m->vertex_color_use_as_albedo = true;
    m->unshaded = unshaded;
    m->two_sided = two_sided;
    return m;
}

}  // namespace

GooseCorral::GooseCorral(std::string name) : Node3D(std::move(name)) {}

const std::array<float, 10>& GooseCorral::guard_angles() {
    // The first two guards flank the gate. At GUARD_DISTANCE, 0.2 radians is about 3.3 units to
    // each side, which clears the gate posts at 2.1.
    static const std::array<float, 10> a = {GATE_ANGLE - 0.2f, GATE_ANGLE + 0.2f, 0.2f, 0.9f, 2.3f,
                                            3.0f,              3.69f,             4.39f, 5.09f, 5.79f};
    return a;
}

std::vector<float> GooseCorral::audience_angles() {
    std::vector<float> out;
    for (int i = 0; i < AUDIENCE; ++i) {
        const float a = TAU * (static_cast<float>(i) + 0.5f) / AUDIENCE + 0.2f;
        // Takes the shorter way round the circle, so an angle just past a full turn still counts
        // as near the gate. The closest seat, i = 1 at about 1.247, is 0.324 away and passes the
        // 0.3 limit, so all nine seats are kept at present.
        float d = std::fmod(std::abs(a - GATE_ANGLE), TAU);
        d = std::min(d, TAU - d);
        if (d >= 0.3f) out.push_back(a);
    }
    return out;
}

std::vector<glm::vec3> GooseCorral::spawn_points(int count) const {
    std::vector<glm::vec3> out;
    // Before the corral is in the tree its own position is not set yet, so CENTER stands in and
    // callers get the same points early.
    const glm::vec3 c = is_inside_tree() ? global_position() : CENTER;
    // A count of zero or less skips the loop, so the division by count never meets zero and the
    // result is empty.
    for (int i = 0; i < count; ++i)
        out.push_back(c + on_circle(TAU * (static_cast<float>(i) + 0.5f) / static_cast<float>(count), RADIUS - 2.0f));
    return out;
}

void GooseCorral::enter_tree() {
    // Runs on each entry, so a corral that is moved and then re-enters the tree returns to CENTER,
    // while build_ does its work only once.
    set_global_position(CENTER);
    build_();
}

double GooseCorral::uniform_(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

// The batches exist only after flush_pieces_ has run. Before that, or for an unknown kind, the
// result is null.
MultiMeshInstance3D* GooseCorral::pieces(const std::string& kind) const {
    for (const auto& [k, mi] : batches_)
        if (k == kind) return mi;
    return nullptr;
}

// Guard indices match the order of guard_angles(), because guards are added in that order and
// building stops at the first one that fails.
Label3D* GooseCorral::shout_label(int guard) const {
    return guard >= 0 && guard < guard_count() ? guards_[static_cast<std::size_t>(guard)].label : nullptr;
}

void GooseCorral::build_() {
    if (built_) return;
    // The flag is never cleared, so a second entry cannot add a second set of nodes.
    built_ = true;
    floor_();
    hills_();
    trees_();
    coop_(GATE_ANGLE + 0.75f);
    coop_(GATE_ANGLE - 0.8f);
    fence_();
    gate_();
    bunting_();
    hay_();
    feathers_();
    audience_();
    guards_build_();
    navigation_();
    // Has to come after every step that records pieces: whatever is added to kinds_ later would
    // get no mesh.
    flush_pieces_();
}

void GooseCorral::flush_pieces_() {
    for (auto& [kind, list] : kinds_) {
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = shape_mesh(kind);
        mm->use_colors = true;
        // The count is set before the loop so that every index written below exists.
        mm->set_instance_count(static_cast<int>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            mm->set_instance_transform(static_cast<int>(i), list[i].at);
            mm->set_instance_color(static_cast<int>(i), list[i].color);
        }
        auto* mi = make_child<MultiMeshInstance3D>("Pieces_" + kind);
        mi->multimesh = mm;
        // Bulbs ignore lighting and so keep their full colour. Flags and feathers are thin and can
        // be seen from both sides.
        mi->material_override = plain(kind == "bulbs", kind == "flags" || kind == "feathers");
        mi->cast_shadow = kind != "feathers" && kind != "threads" && kind != "bulbs";
        // Keeps a plain pointer for pieces(); the node itself belongs to the corral as its child.
        batches_.emplace_back(kind, mi);
    }
    kinds_.clear();
}

// Adds one instance of a kind.
#define PIECE(kind, m, c)                                                                                              \
    do {                                                                                                               \
        auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const auto& e) { return e.first == (kind); });       \
        if (it == kinds_.end()) it = kinds_.insert(kinds_.end(), {std::string(kind), {}});                             \
        it->second.push_back({(m), (c)});                                                                              \
    } while (0)

void GooseCorral::floor_() {
    auto ground = [&](const std::string& name, float radius, float top, float mat_radius, const Color& grass, bool trail,
                      bool solid) {
        Surface s = primitives::cylinder(radius, radius, 0.2f, 48, 1, true, true);
        // Shifts the 0.2 thick disc so that its upper face, not its middle, lies at `top`. With
        // top = 0 it spans -0.2 to 0. The collision shape below gets the same offset and must stay
        // in step with it.
        for (auto& v : s.positions) v.y += top - 0.1f;
        auto mat = ShaderMaterial::make(Shader::load(GROUND_SHADER));
        mat->set_param("radius", mat_radius);
        mat->set_param("grass", glm::vec4(grass.r, grass.g, grass.b, 1.0f));
        mat->set_param("trail", trail ? 1.0f : 0.0f);
        s.material = mat;
        auto* mi = make_child<MeshInstance3D>(name);
        mi->mesh = Mesh::from_surface(std::move(s));
        if (solid) {
            // Only the solid disc's material is kept, so floor_material() returns the arena
            // floor's and not the plain's.
            floor_mat_ = mat;
            auto* body = make_child<StaticBody3D>("FloorBody");
            body->set_collision_layer(1);
            body->make_child<CollisionShape3D>("Shape", Shape3D::cylinder(radius, 0.2f))
                ->set_position(glm::vec3(0.0f, top - 0.1f, 0.0f));
        }
    };
    ground("Floor", RADIUS + 1.5f, 0.0f, RADIUS + 1.5f, FLOOR_COLOR, false, true);
    // The plain also runs beneath the arena floor. Its top lies 0.06 lower so that the two
    // surfaces do not fight for the same depth. It has no collision body; the fence walls hold
    // bodies on the floor.
    ground("Plain", OUTSIDE, -0.06f, 1.0f, OUTSIDE_COLOR, true, false);
}

void GooseCorral::hills_() {
    // The seed and the order of the draws together fix the layout. Adding, removing or reordering
    // a draw in the loop changes every hill after it.
    std::mt19937 g(600);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
    for (int i = 0; i < HILLS; ++i) {
        // Even places form a low, near row and odd places a tall, far one. The farthest hill
        // reaches at most 68 + 8.8 = 76.8, which stays within the plain's radius of 80.
        const bool front = i % 2 == 0;
        const float angle = TAU * static_cast<float>(i) / HILLS + static_cast<float>(u(-0.06, 0.06));
        const float width = static_cast<float>(front ? u(6, 10) : u(10, 16));
        const float dist = static_cast<float>(front ? u(40, 48) : u(58, 68));
        const float height = static_cast<float>(front ? u(3, 5.5) : u(7, 12));
        const float depth = width * static_cast<float>(u(0.7, 1.1));
        const float yaw = static_cast<float>(u(0, TAU));
        const float light = static_cast<float>(u(0, 0.12));
        const Color base = front ? Color(0.36f, 0.5f, 0.26f, 1) : Color(0.3f, 0.42f, 0.26f, 1);
        // The ellipsoid is centred at ground level, so half of it is buried. Doubling the height
        // makes the visible half exactly `height` tall.
        PIECE("hills", placed(on_circle(angle, dist), yaw, glm::vec3(width, height * 2.0f, depth)), lighter(base, light));
    }
}

void GooseCorral::trees_() {
    std::mt19937 g(602);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
    auto near_gate = [](float a, float lim) {
        float d = std::fmod(std::abs(a - GATE_ANGLE), TAU);
        return std::min(d, TAU - d) < lim;
    };
    for (int i = 0; i < FOREST; ++i) {
        const float angle = TAU * static_cast<float>(i) / FOREST + static_cast<float>(u(-0.05, 0.05));
        // A skipped place has used one draw only, so changing the 0.22 limit also moves the trees
        // that follow.
        if (near_gate(angle, 0.22f)) continue;
        // The clamp keeps the index inside TREES even if the draw rounds up to 6.
        const int kind = std::min(5, static_cast<int>(u(0, 6)));
        const float dist = RADIUS + static_cast<float>(i % 2 == 0 ? u(8, 12) : u(15, 22));
        const float size = TREES[static_cast<std::size_t>(kind)].scale * static_cast<float>(u(0.85, 1.3));
        const float yaw = static_cast<float>(u(0, TAU));
        std::unique_ptr<Node3D> m = art::ArtRegistry::instantiate(TREES[static_cast<std::size_t>(kind)].scene);
        // All draws for this tree are already made, so a scene that fails to load leaves a gap
        // without moving the others.
        if (!m) continue;
        m->set_name("Tree" + std::to_string(i));
        m->set_position(on_circle(angle, dist));
        m->set_rotation(glm::vec3(0, yaw, 0));
        m->set_scale(glm::vec3(size));
        add_child(std::move(m));
        tree_places_.push_back(i);
    }
    for (int i = 0; i < SHRUBS; ++i) {
        const float angle = TAU * (static_cast<float>(i) + 0.3f) / SHRUBS;
        // Places 3 and 4, at about 1.296 and 1.689, lie within 0.3 of the gate and are dropped,
        // which leaves 14 of the 16.
        if (near_gate(angle, 0.3f)) continue;
        const float dist = RADIUS + static_cast<float>(u(4.5, 6.0));
        const float size = static_cast<float>(u(0.9, 1.3));
        const Color tone = lighter(Color(0.32f, 0.5f, 0.24f, 1), static_cast<float>(u(0, 0.15)));
        const float yaw = static_cast<float>(u(0, TAU));
        std::unique_ptr<Node3D> m = art::ArtRegistry::instantiate(BUSH);
        if (!m) continue;
        auto mat = StandardMaterial::make(tone);
        // Walks the whole scene with a stack and gives every mesh in this bush the same tinted
        // material. The raw pointers stay valid because m still owns the nodes.
        std::vector<Node*> todo = {m.get()};
        while (!todo.empty()) {
            Node* n = todo.back();
            todo.pop_back();
            if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) mi->material_override = mat;
            for (const auto& c : n->children()) todo.push_back(c.get());
        }
        m->set_name("Bush" + std::to_string(i));
        m->set_position(on_circle(angle, dist));
        m->set_rotation(glm::vec3(0, yaw, 0));
        m->set_scale(glm::vec3(size));
        add_child(std::move(m));
        bush_places_.push_back(i);
    }
}

void GooseCorral::coop_(float angle) {
    const glm::vec3 at = on_circle(angle, RADIUS + 7.5f);
    const float yaw = facing_centre(angle);
    // Parts are given in the coop's own space, where -z is the front and faces the arena. The
    // roof's base and the top of the body meet at y = 2.0.
    const glm::mat4 base = placed(at, yaw, glm::vec3(1.0f));
    auto part = [&](const char* kind, const glm::vec3& local, const glm::vec3& size, const Color& c, float tilt = 0.0f) {
        PIECE(kind, base * placed(local, 0.0f, size, tilt), c);
    };
    part("boxes", {0, 1.15f, 0}, {2.6f, 1.7f, 2.0f}, Color(0.72f, 0.28f, 0.24f, 1));
    for (float x : {-1.1f, 1.1f})
        for (float z : {-0.8f, 0.8f}) part("boxes", {x, 0.2f, z}, {0.2f, 0.4f, 0.2f}, Color(0.42f, 0.28f, 0.18f, 1));
    part("boxes", {0, 1.0f, -1.02f}, {0.7f, 0.9f, 0.06f}, Color(0.96f, 0.93f, 0.85f, 1));
    part("boxes", {0, 1.7f, -1.03f}, {0.26f, 0.26f, 0.04f}, Color(0.25f, 0.18f, 0.14f, 1));
    // The negative tilt lowers the outer end. The ramp runs from the ground at about z = -2.2 up
    // to about 0.56 at the front wall, level with the bottom of the pale panel at 0.55.
    part("boxes", {0, 0.28f, -1.6f}, {0.6f, 0.06f, 1.3f}, Color(0.6f, 0.44f, 0.28f, 1), -0.45f);
    // The roof's ridge runs across the coop's front.
    PIECE("roofs", base * placed({0, 2.5f, 0}, 1.5707963f, {2.5f, 1.0f, 3.1f}), Color(0.3f, 0.42f, 0.5f, 1));
}

void GooseCorral::fence_() {
    const float r = RADIUS + 0.6f;
    // Arc length between posts, about 2.72. At a wall's inner face, radius 15.4, each of the 36
    // sides needs only about 2.69, so neighbouring walls overlap and the ring has no slit.
    const float gap = TAU * r / POSTS;
    for (int i = 0; i < POSTS; ++i) {
        const float a = TAU * static_cast<float>(i) / POSTS;
        PIECE("boxes", placed(on_circle(a, r) + glm::vec3(0, 0.65f, 0), 0.0f, {0.28f, 1.3f, 0.28f}),
              POST_COLORS[static_cast<std::size_t>(i % 4)]);
        const float m = TAU * (static_cast<float>(i) + 0.5f) / POSTS;
        // Tangent: the rail's length (its local z) runs along the circle.
        const float yaw = -m;
        const glm::vec3 mid = on_circle(m, r);
        // An offset of 2 makes each rail differ in colour from the posts at both its ends, which
        // use i and i + 1.
        const Color rail = lighter(POST_COLORS[static_cast<std::size_t>((i + 2) % 4)], 0.15f);
        for (float h : {0.45f, 0.9f}) PIECE("boxes", placed(mid + glm::vec3(0, h, 0), yaw, {0.12f, 0.14f, gap}), rail);
        // The wall no body passes, the gate included.
        auto* wall = make_child<StaticBody3D>("Wall" + std::to_string(i));
        wall->set_collision_layer(1);
        wall->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(0.4f, 2.4f, gap)))
            ->set_position(glm::vec3(0.0f));
        // The box is centred on its body, so raising the body by half the wall's 2.4 height stands
        // it on the ground.
        wall->set_position(mid + glm::vec3(0, 1.2f, 0));
        wall->set_rotation(glm::vec3(0, yaw, 0));
    }
}

void GooseCorral::gate_() {
    const float r = RADIUS + 0.6f;
    const glm::vec3 at = on_circle(GATE_ANGLE, r);
    const float yaw = facing_centre(GATE_ANGLE);
    const glm::mat4 base = placed(at, yaw, glm::vec3(1.0f));
    for (float x : {-2.1f, 2.1f}) {
        PIECE("boxes", base * placed({x, 1.8f, 0}, 0, {0.42f, 3.6f, 0.42f}), POST_COLORS[0]);
        PIECE("boxes", base * placed({x, 3.75f, 0}, 0, {0.6f, 0.3f, 0.6f}), POST_COLORS[1]);
    }
    PIECE("boxes", base * placed({0, 3.35f, 0}, 0, {5.0f, 0.4f, 0.4f}), POST_COLORS[2]);
    PIECE("boxes", base * placed({0, 2.6f, 0}, 0, {3.6f, 0.8f, 0.12f}), Color(0.96f, 0.9f, 0.74f, 1));
    auto* title = make_child<Label3D>("Title");
    // Translated once, when the gate is built, unlike the shouts, which are looked up each time
    // they appear.
    title->set_text(I18n::t("Corral Revuelto"));
    title->set_font_size(80);
    title->pixel_size = 0.006f;
    title->set_outline_size(16);
    title->set_modulate(Color(0.62f, 0.16f, 0.12f, 1));
    title->set_outline_modulate(Color(0.98f, 0.92f, 0.78f, 1));
    title->billboard = false;
    // On the board's inner face (its local -z faces the centre), readable from inside.
    title->set_transform(base * placed({0, 2.6f, -0.08f}, 3.14159265f, glm::vec3(1.0f)));
}

void GooseCorral::bunting_() {
    const float r = RADIUS + 2.5f;
    for (int i = 0; i < BUNTING_POLES; ++i) {
        const float a0 = TAU * static_cast<float>(i) / BUNTING_POLES;
        // For the last pole this is a full turn, which lands on the first pole and closes the
        // ring.
        const float a1 = TAU * static_cast<float>(i + 1) / BUNTING_POLES;
        PIECE("boxes", placed(on_circle(a0, r) + glm::vec3(0, 2.2f, 0), 0, {0.16f, 4.4f, 0.16f}), Color(0.5f, 0.34f, 0.22f, 1));
        const glm::vec3 pa = on_circle(a0, r) + glm::vec3(0, 4.2f, 0), pb = on_circle(a1, r) + glm::vec3(0, 4.2f, 0);
        glm::vec3 prev = pa;
        for (int k = 0; k < 10; ++k) {
            const float t = static_cast<float>(k + 1) / 10.0f;
            // A parabola that is zero at both poles and deepest halfway: at t = 0.5 the factor
            // 4t(1 - t) is 1, so the string hangs 0.7 below its 4.2 attachment height.
            const glm::vec3 p = glm::mix(pa, pb, t) - glm::vec3(0, SAG * 4.0f * t * (1.0f - t), 0);
            const glm::vec3 d = p - prev;
            const float len = glm::length(d);
            const float yaw = std::atan2(d.x, d.z);
            // Turning about x tips local +z downward for positive angles, hence the minus sign.
            // The floor on len avoids dividing by zero, and the clamp keeps rounding from pushing
            // asin out of its range.
            const float pitch = -std::asin(std::clamp(d.y / std::max(len, 1e-4f), -1.0f, 1.0f));
            glm::mat4 m = glm::translate(glm::mat4(1.0f), (p + prev) * 0.5f);
            m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
            m = glm::rotate(m, pitch, glm::vec3(1, 0, 0));
            PIECE("threads", glm::scale(m, glm::vec3(0.025f, 0.025f, len)), Color(0.95f, 0.92f, 0.85f, 1));
            // The tenth point is the next pole itself, so it gets a thread but no flag or bulb.
            if (k < FLAGS) {
                // Uses the direction from pole to pole, not that of the sagging segment, so the
                // flags of one span hang parallel. The quarter turn added below lays the flag's
                // width along the string.
                const float along = std::atan2(pb.x - pa.x, pb.z - pa.z);
                // Point down: the prism's ridge turned to the bottom.
                glm::mat4 f = glm::translate(glm::mat4(1.0f), p - glm::vec3(0, 0.23f, 0));
                f = glm::rotate(f, along + 1.5707963f, glm::vec3(0, 1, 0));
                f = glm::rotate(f, 3.14159265f, glm::vec3(0, 0, 1));
                PIECE("flags", glm::scale(f, glm::vec3(0.36f, 0.42f, 0.02f)),
                      lighter(POST_COLORS[static_cast<std::size_t>((i + k) % 4)], 0.1f));
                PIECE("bulbs", placed(p + glm::vec3(0, 0.02f, 0), 0, glm::vec3(0.14f)),
                      LIGHT_COLORS[static_cast<std::size_t>((i + k) % 3)]);
            }
            prev = p;
        }
    }
}

void GooseCorral::hay_() {
    int j = 0;
    auto bale = [&](float angle, float dist, float along, float up) {
        const glm::vec3 c = on_circle(angle, dist);
        // The direction in which the point moves as the angle grows, so `along` shifts a bale
        // sideways on the circle.
        const glm::vec3 tangent(-std::sin(angle), 0.0f, std::cos(angle));
        const glm::vec3 at = c + tangent * along + glm::vec3(0, up, 0);
        const float yaw = std::atan2(tangent.x, tangent.z);  // the bale's length (local z) along the circle
        PIECE("bales", placed(at, yaw, {0.6f, 0.5f, 1.1f}), darker(Color(0.86f, 0.7f, 0.38f, 1), 0.06f * static_cast<float>(j % 3)));
        // The two straps are slightly larger than the bale, 0.62 by 0.52 against 0.6 by 0.5, so
        // they show on its surface instead of sharing its faces.
        for (float s : {-0.3f, 0.3f})
            PIECE("bales", placed(at + tangent * s, yaw, {0.62f, 0.52f, 0.05f}), Color(0.45f, 0.32f, 0.2f, 1));
        ++j;
    };
    for (int i = 0; i < 6; ++i) {
        const float a = TAU * static_cast<float>(i) / 6.0f + 0.3f;
        // Two bales lie end to end with a gap of 0.04, since they are 1.1 long and 1.14 apart, and
        // the third rests across the gap.
        bale(a, RADIUS - 1.0f, -0.57f, 0.25f);
        bale(a, RADIUS - 1.0f, 0.57f, 0.25f);
        bale(a, RADIUS - 1.0f, 0.0f, 0.75f);
    }
    // Two stacked bales per seat reach a height of 1.0. audience_ puts its chickens at that
    // height, with the same angles and distance, so these values must change together.
    for (float a : audience_angles()) {
        bale(a, RADIUS + 3.0f, 0.0f, 0.25f);
        bale(a, RADIUS + 3.0f, 0.0f, 0.75f);
    }
}

void GooseCorral::feathers_() {
    std::mt19937 g(601);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
    const Color tones[4] = {Color(0.97f, 0.96f, 0.92f, 1), Color(0.93f, 0.88f, 0.76f, 1), Color(0.8f, 0.78f, 0.74f, 1),
                            Color(0.95f, 0.7f, 0.35f, 1)};
    for (int i = 0; i < FEATHERS; ++i) {
        const float a = static_cast<float>(u(0, TAU));
        // The square root spreads feathers evenly by area. A draw of 0.25 gives 7, half the
        // radius, and that inner disc holds a quarter of the area.
        const float d = 14.0f * std::sqrt(static_cast<float>(u(0, 1)));
        const float yaw = static_cast<float>(u(0, TAU));
        PIECE("feathers", placed(on_circle(a, d) + glm::vec3(0, 0.02f, 0), yaw, {0.1f, 1.0f, 0.32f}),
              tones[std::min(i % 7, 3)]);
    }
}

void GooseCorral::audience_() {
    for (float a : audience_angles()) {
        std::unique_ptr<Node3D> chicken = art::ArtRegistry::instantiate(CHICKEN_SCENE);
        // All seats use the same scene, so one failure ends the loop. audience_n_ then counts only
        // the chickens already placed.
        if (!chicken) return;
        // Only the first skinned mesh stays; the companion chicken mesh replaces its body when it loads.
        const art::MeshAsset* asset = art::ArtRegistry::mesh(CHICKEN_MESH);
        MeshPtr body = asset ? asset->mesh : nullptr;
        MaterialPtr mat = art::ArtRegistry::material(CHICKEN_MATERIAL);
        bool kept = false;
        std::vector<Node*> todo = {chicken.get()};
        std::vector<Node*> drop;
        ClipPlayer* anim = nullptr;
        while (!todo.empty()) {
            Node* n = todo.back();
            todo.pop_back();
            if (auto* sm = dynamic_cast<SkinnedMesh3D*>(n)) {
                if (kept) {
                    // Freed after the walk, not during it. The children of a dropped mesh are not
                    // visited, so no node is listed inside another and freed twice, and no clip
                    // player is taken from a branch about to go.
                    drop.push_back(n);
                    continue;
                }
                kept = true;
                if (body) {
                    // The replacement material is applied only together with the replacement mesh;
                    // without the mesh the scene keeps its own look.
                    sm->mesh = body;
                    if (mat) sm->material_override = mat;
                }
            }
            if (!anim) anim = dynamic_cast<ClipPlayer*>(n);
            for (const auto& c : n->children()) todo.push_back(c.get());
        }
        for (Node* n : drop) n->free_now();
        chicken->set_name("Chicken" + std::to_string(audience_n_));
        chicken->set_position(on_circle(a, RADIUS + 3.0f) + glm::vec3(0, 1.0f, 0));
        chicken->set_rotation(glm::vec3(0, facing_centre(a) + 3.14159265f, 0));
        chicken->set_scale(glm::vec3(CHICKEN_SCALE));
        Node3D* placed_chicken = add_child(std::move(chicken));
        (void)placed_chicken;
        // The chicken was moved into the tree, but anim still points at a node inside it. The seat
        // angle gives each a different starting time, 0.549 for the first and about 0.247 for the
        // second, so they do not move in step.
        if (anim && anim->play("MonsterArmature|Idle")) anim->seek(std::fmod(a, 1.0f), true);
        ++audience_n_;
    }
}

void GooseCorral::guards_build_() {
    // Random first waits keep the guards from all shouting at once when the arena opens.
    std::uniform_real_distribution<double> first(0.3, 6.0);
    for (float a : guard_angles()) {
        std::unique_ptr<Node3D> look = art::ArtRegistry::instantiate(GUARD_SCENE);
        if (!look) return;
        auto npc = std::make_unique<NpcCharacter>("Guard" + std::to_string(guards_.size()));
        npc->display_name.clear();
        npc->greeting.clear();
        npc->talk_radius = 0.0f;
        npc->chore_pause = glm::vec2(0.4f, 1.6f);
        npc->speed = uniform_(0.95, 1.15);
        // A separate seed for each guard, drawn from the corral's generator.
        npc->seed = static_cast<unsigned>(rng_());
        // The guard scene's clip player brings the idle and the chores.
        if (auto* player = dynamic_cast<ClipPlayer*>(look->find_child("AnimationPlayer", true))) {
            for (const std::string& key : player->library_keys()) {
                ClipLibraryPtr lib = player->library(key);
                if (!lib) continue;
                // The first library that loads becomes the idle and all later ones become chores,
                // so the order of library_keys() decides which is which.
                if (!npc->idle)
                    npc->idle = lib;
                else
                    npc->chores.push_back(lib);
            }
            // Cleared only after the loop, once npc holds the libraries it needs.
            player->clear_libraries();
        }
        npc->add_child(std::move(look));
        npc->set_position(on_circle(a, GUARD_DISTANCE));
        npc->set_rotation(glm::vec3(0, facing_centre(a) + 3.14159265f, 0));
        Guard g;
        g.body = add_child(std::move(npc));
        auto label = std::make_unique<Label3D>("Shout");
        label->set_font_size(72);
        label->pixel_size = 0.0075f;
        label->set_outline_size(12);
        label->no_depth_test = true;
        // Alpha 0 hides the label until the guard's first shout; process raises it.
        label->set_modulate(Color(1.0f, 0.93f, 0.55f, 0.0f));
        label->set_outline_modulate(Color(0.35f, 0.16f, 0.08f, 0.0f));
        label->set_position(glm::vec3(0, 2.55f, 0));
        // The label is a child of the guard and moves with it. The Guard record holds plain
        // pointers and owns neither node.
        g.label = g.body->add_child(std::move(label));
        g.countdown = first(rng_);
        guards_.push_back(g);
    }
}

void GooseCorral::shout_(Guard& g) {
    // The wait is 4.1 to 7.6 seconds, longer than the 1.9 a shout takes to show and fade, so a
    // guard's next shout does not cut off the last one.
    g.countdown = uniform_(SHOUT_MIN, SHOUT_MAX) + SHOUT_SHOWN;
    const int r = std::uniform_int_distribution<int>(0, 8)(rng_);
    // The step is 1 to 9 over a table of 10, so it never comes back to the same entry: two shouts
    // in a row differ, even from different guards. From index 7 with r = 5 the next is 13 % 10 =
    // 3. The upper bound 8 is the table size less 2 and has to follow it.
    shout_index_ = (shout_index_ + 1 + r) % static_cast<int>(SHOUTS.size());
    shown_.push_back(shout_index_);
    g.label->set_text(I18n::t(SHOUTS[static_cast<std::size_t>(shout_index_)]));
    g.shown = 0.0;
}

void GooseCorral::process(double delta) {
    for (Guard& g : guards_) {
        // A negative `shown` means that no shout is on display.
        if (g.shown >= 0.0 && g.label) {
            // Half size to full in 0.18 s with a slight overshoot, opaque in 0.12 s, held, then faded in 0.3 s.
            g.shown += delta;
            const double t = g.shown;
            float size = 1.0f;
            if (t < 0.18) {
                const float u = static_cast<float>(t / 0.18);
                // The sine term vanishes at u = 1, so the size arrives at exactly 1.0. Halfway, at
                // 0.09 s, it is 0.795.
                size = 0.5f + 0.5f * (1.0f + 0.18f * std::sin(u * 3.14159265f)) * u;
            }
            float alpha = t < 0.12 ? static_cast<float>(t / 0.12) : 1.0f;
            // At t = 1.75 half of the fade has passed and alpha is 0.5. The floor of 0 matters
            // when a long frame jumps beyond the end.
            if (t > SHOUT_SHOWN) alpha = std::max(0.0f, 1.0f - static_cast<float>((t - SHOUT_SHOWN) / 0.3));
            g.label->set_scale(glm::vec3(size));
            g.label->set_modulate(Color(1.0f, 0.93f, 0.55f, alpha));
            g.label->set_outline_modulate(Color(0.35f, 0.16f, 0.08f, alpha));
            if (t > SHOUT_SHOWN + 0.3) g.shown = -1.0;
        }
        // Checked after the animation, so a new shout first becomes visible on the next frame. The
        // countdown is set afresh and not made up, so a long frame starts at most one shout per
        // guard.
        g.countdown -= delta;
        if (g.countdown > 0.0) continue;
        shout_(g);
    }
}

void GooseCorral::navigation_() {
    nav_corners_.clear();
    std::vector<int> poly;
    for (int k = 0; k < 16; ++k) {
        // Corners are local to the corral, without CENTER added. The radius of 14.4 stays a unit
        // inside the walls' inner face, and the edges come no closer to the centre than about
        // 14.1, so the spawn points at 13 lie within the area.
        nav_corners_.push_back(on_circle(TAU * static_cast<float>(k) / 16.0f, RADIUS - 0.6f));
        poly.push_back(k);
    }
    nav_ = make_child<NavRegion3D>("Navigation");
    nav_->build_from_polygons(nav_corners_, {poly});
}

#undef PIECE

}  // namespace virla
