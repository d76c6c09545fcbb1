// The campfire clearing at dusk: sky, light and fog, the ground, the fire with its wood and
// pebbles, the props of the five seats with their sign posts and backpacks, the stream, the
// backdrop of trees, grass and flowers, light shafts and the ambient particles. Random
// choices come from fixed seeds, so every visit builds the same clearing.
#include <cmath>
#include <cstdint>
#include <vector>
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "engine/render/nodes.h"
#include "game/menu/character_select_stage.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/scatter.h"
#include "game/scenery/static_batch.h"
#include "game/vfx/fire_batch.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

// The clearing's fixed generator: the same numbers on every machine.
class Dice {
public:
    // A xorshift state of zero would stay zero for good, so the added constant gives seed 0 a
    // usable start. The multiplication spreads small seeds such as 5, 7 and 11 far apart.
    explicit Dice(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // Each call advances the one state, so a value depends on how many draws came before it.
    // Changing a shift, or adding or removing a draw, moves everything placed later from the same
    // generator.
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is 2 to
    // the power -53, so the fraction lies in 0 to 1. The cast to float can round the largest
    // fractions up to 1, so treat b as a possible result.
    float range(float a, float b) { return a + (b - a) * static_cast<float>((next() >> 11) * (1.0 / 9007199254740992.0)); }
    // Dropping the lowest bit leaves a value below 2 to the power 63. Callers reduce it with a
    // modulo to pick from a list.
    uint64_t whole() { return next() >> 1; }

private:
    uint64_t s_;
};

constexpr const char* GROUND_SHADER = "assets/game/shaders/region_ground";
constexpr const char* WATER_SHADER = "assets/game/shaders/water";
constexpr const char* SHAFT_SHADER = "game/ui/character_select_shafts";

// A capsule standing on the y axis, `height` tall from end to end, its ends half spheres.
Surface capsule(float radius, float height, int sides, int rings) {
    Surface s;
    // Distance from the middle to the centre of each cap. The backpack's bag, with radius 0.16 and
    // height 0.5, gets 0.09, so its top is at 0.09 + 0.16 = 0.25. A height below twice the radius
    // clamps to 0 and gives a sphere, taller than asked.
    const float half = std::max(0.0f, height * 0.5f - radius);
    // Rows from the bottom pole to the top pole: `rings` rows on each cap plus the two rims.
    std::vector<std::pair<float, float>> rows;  // (y, ring radius)
    // The angle climbs from -90 to 0 degrees here and from 0 to 90 in the next loop. With 3 rings
    // that makes rows at -90, -60, -30 and 0, then 0, 30, 60 and 90: eight in all. The two rows at
    // 0 degrees are the rims, and the quads between them form the straight wall.
    for (int i = 0; i <= rings; ++i) {
        const float a = -PI * 0.5f + PI * 0.5f * static_cast<float>(i) / rings;
        rows.emplace_back(-half + radius * std::sin(a), radius * std::cos(a));
    }
    for (int i = 0; i <= rings; ++i) {
        const float a = PI * 0.5f * static_cast<float>(i) / rings;
        rows.emplace_back(half + radius * std::sin(a), radius * std::cos(a));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto [y, ring] = rows[r];
        // Normals point away from the centre of the cap the row belongs to. On both rims that
        // direction is horizontal, so the shading runs smoothly from cap to wall.
        const float centre = y < 0.0f ? -half : half;
        // The last column repeats the first position with u = 1 instead of 0. Sharing one vertex
        // there would squeeze the whole texture backwards into the last strip.
        for (int k = 0; k <= sides; ++k) {
            const float t = 2.0f * PI * static_cast<float>(k) / sides;
            const glm::vec3 p(std::sin(t) * ring, y, std::cos(t) * ring);
            s.positions.push_back(p);
            const glm::vec3 n = p - glm::vec3(0.0f, centre, 0.0f);
            // Each vertex lies one radius from its cap centre, so the fallback is reached only
            // with a radius near zero, where normalizing would divide by zero.
            s.normals.push_back(glm::length(n) > 1e-6f ? glm::normalize(n) : glm::vec3(0.0f, y < 0.0f ? -1.0f : 1.0f, 0.0f));
            s.uvs.emplace_back(static_cast<float>(k) / sides, static_cast<float>(r) / (rows.size() - 1));
        }
    }
    const uint32_t stride = static_cast<uint32_t>(sides + 1);
    for (uint32_t r = 0; r + 1 < rows.size(); ++r)
        for (uint32_t k = 0; k < static_cast<uint32_t>(sides); ++k) {
            // Here a and b are neighbours on the lower row, c and d sit above them. With 10 sides
            // the stride is 11, so row 1, column 2 gives a = 13, b = 14, c = 24, d = 25. Both
            // triangles run counter-clockwise seen from outside; swapping two indices would turn
            // the face inward.
            const uint32_t a = r * stride + k, b = a + 1, c = a + stride, d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, c, b, d, c});
        }
    return s;
}

// The surface is taken by value and given its material before it is moved into the mesh, so
// nothing may touch it afterwards. The parent holds the new node, and the returned pointer is for
// placing it.
MeshInstance3D* add_mesh(Node3D* parent, const std::string& name, Surface s, MaterialPtr material) {
    s.material = std::move(material);
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mi->mesh = Mesh::from_surface(std::move(s));
    mi->cast_shadow = false;
    return mi;
}

// A model that cannot be instantiated is replaced by an empty node of the same name, so the caller
// still gets a node and the rest of the scene is built around the gap. Callers draw scale and yaw
// beforehand, so a missing model does not shift the random sequence either.
Node3D* place(const std::string& model, const glm::vec3& at, float scale, float yaw, Node3D* parent) {
    std::unique_ptr<Node3D> n = art::ArtRegistry::instantiate(std::string(CharacterSelectStage::NATURE) + model + ".gltf");
    if (!n) n = std::make_unique<Node3D>(model);
    n->set_position(at);
    n->set_rotation(glm::vec3(0.0f, yaw, 0.0f));
    n->set_scale(glm::vec3(scale));
    return parent->add_child(std::move(n));
}

MeshInstance3D* stool(Node3D* parent, const glm::vec3& at) {
    auto* m = add_mesh(parent, "Stool", primitives::cylinder(0.24f, 0.27f, CharacterSelectStage::SEAT_HEIGHT, 10),
                       CharacterSelectStage::_flat(CharacterSelectStage::BARK));
    // The cylinder is centred on its own origin, so half its height lifts the foot of the stool to
    // the given point.
    m->set_position(at + glm::vec3(0.0f, CharacterSelectStage::SEAT_HEIGHT * 0.5f, 0.0f));
    return m;
}

TexturePtr blanket_check() {
    auto band = [](float t) {
        // Gives 0 in the middle of each 32-texel period and 1 at its edges, with a smoothed step 3
        // texels wide between. At t = 16 the clamp yields 0, at t = 0 it yields 1, and at t = 8
        // the raw 0.67 becomes about 0.74. Two whole periods fit in 64 texels, so the pattern
        // meets itself at the borders.
        const float x = std::clamp((std::abs(std::fmod(t, 32.0f) - 16.0f) - 6.0f) / 3.0f, 0.0f, 1.0f);
        return x * x * (3.0f - 2.0f * x);
    };
    return Texture::generate(64, 64, [band](float u, float v) {
        const float x = std::floor(u * 64.0f), y = std::floor(v * 64.0f);
        // Each direction contributes half the red, which makes the check: texel (0, 0) is plain
        // cream, (16, 0) is half red, and (16, 16), where two stripes cross, is fully red.
        const float red = (1.0f - band(x)) * 0.5f + (1.0f - band(y)) * 0.5f;
        Color c = color_lerp(Color(0.97f, 0.93f, 0.86f, 1.0f), Color(0.78f, 0.2f, 0.2f, 1.0f), red);
        // Darkening every second texel in a chequer by 0.03 gives the flat colours a woven grain.
        if ((static_cast<int>(x + y) & 1) != 0) c = Color(c.r - 0.03f, c.g - 0.03f, c.b - 0.03f, 1.0f);
        return c;
    });
}

void blanket(Node3D* parent, const glm::vec3& at) {
    Surface s = primitives::box(glm::vec3(1.4f, 0.02f, 1.1f));
    for (auto& uv : s.uvs) uv *= glm::vec2(2.5f, 2.0f);
    auto m = std::make_shared<StandardMaterial>();
    m->roughness = 1.0f;
    m->albedo_texture = blanket_check();
    auto* mi = add_mesh(parent, "Blanket", std::move(s), m);
    // The box is 0.02 thick, so a centre at 0.012 leaves its underside 0.002 above the ground and
    // keeps the two surfaces from flickering through each other.
    mi->set_position(at + glm::vec3(0.0f, 0.012f, 0.0f));
    mi->set_rotation(glm::vec3(0.0f, 12.0f * DEG, 0.0f));
}

// The empty-seat backpack template: a bag, a bedroll and a soft shadow.
std::unique_ptr<Node3D> backpack() {
    auto root = std::make_unique<Node3D>("Empty");
    Surface bag = capsule(0.16f, 0.5f, 10, 3);
    auto* b = add_mesh(root.get(), "Bag", std::move(bag), CharacterSelectStage::_flat(CharacterSelectStage::CANVAS));
    // The capsule reaches 0.25 below its centre, so a height of 0.22 lets the bag sink about 0.03
    // into the ground instead of balancing on a round tip.
    b->set_position(glm::vec3(0.0f, 0.22f, 0.0f));
    b->set_rotation(glm::vec3(-8.0f * DEG, 0.0f, 0.0f));
    b->set_scale(glm::vec3(1.0f, 1.0f, 0.75f));
    auto* roll = add_mesh(root.get(), "Bedroll", primitives::cylinder(0.09f, 0.09f, 0.5f, 10),
                          CharacterSelectStage::_flat(Color(0.42f, 0.62f, 0.72f, 1.0f)));
    roll->set_position(glm::vec3(0.32f, 0.09f, 0.12f));
    // The 90 degrees about z lay the roll on its side. Its radius equals the height of 0.09 set
    // above, so it rests on the ground.
    roll->set_rotation(glm::vec3(0.0f, 30.0f * DEG, 90.0f * DEG));
    auto* sh = root->make_child<MeshInstance3D>("Shadow");
    sh->mesh = CharacterSelectStage::_shadow_mesh();
    sh->cast_shadow = false;
    sh->set_position(glm::vec3(0.0f, 0.006f, 0.0f));
    sh->set_scale(glm::vec3(0.8f));
    return root;
}

// Sets what the particle clouds here have in common and returns the node without a parent, leaving
// the caller to choose shape, speed and colours before adding it. Gravity starts at zero, so a
// cloud that should fall must set its own.
std::unique_ptr<CpuParticles3D> particles(int amount, float lifetime, MaterialPtr material, float smallest, float largest,
                                          glm::vec2 quad = glm::vec2(1.0f)) {
    auto p = std::make_unique<CpuParticles3D>("Particles");
    p->system.amount = amount;
    p->system.lifetime = lifetime;
    // Running one full lifetime ahead lets a cloud appear already filled rather than starting from
    // nothing.
    p->system.preprocess = lifetime;
    p->system.gravity = glm::vec3(0.0f);
    p->system.scale_min = smallest;
    p->system.scale_max = largest;
    Surface s = primitives::quad(quad.x, quad.y);
    s.material = std::move(material);
    p->mesh = Mesh::from_surface(std::move(s));
    p->cast_shadow = false;
    return p;
}

}  // namespace

// The order matters: build_backdrop_ looks up the "Ground" node that build_environment_ creates,
// and hands its material to the grass.
void CharacterSelectStage::build_scenery_() {
    build_environment_();
    build_camp_();
    build_backdrop_();
    build_particles_();
}

void CharacterSelectStage::build_environment_() {
    auto* env = make_child<WorldEnvironment>("Environment");
    Environment& e = *env->environment;
    e.background = Environment::Background::SKY;
    e.sky_top = Color(0.42f, 0.48f, 0.82f, 1.0f);
    e.sky_horizon = Color(1.0f, 0.76f, 0.6f, 1.0f);
    e.sky_ground = Color(0.36f, 0.42f, 0.3f, 1.0f);
    e.sky_curve = 0.14f;
    e.sun_disc = true;
    e.sun_size_degrees = 20.0f;
    e.ambient_color = AMBIENT;
    e.ambient_energy = 0.75f;
    e.fog_enabled = true;
    e.fog_color = FOG;
    e.fog_begin = 20.0f;
    e.fog_end = 70.0f;

    auto* sun = make_child<DirectionalLight3D>("Sun");
    sun->set_rotation(glm::vec3(-28.0f * DEG, 28.0f * DEG, 0.0f));
    sun->color = SUN;
    sun->energy = 1.1f;
    // The sun casts no shadows. The dark patches under characters and backpacks are flat meshes
    // laid just above the ground.
    sun->shadow_enabled = false;

    // The ground, with the stream's bed under the stream.
    // The world's ground shader, laid out for the clearing: no plaza and no path, and its pond
    // a long narrow strip under the stream.
    auto ground_mat = ShaderMaterial::make(Shader::load(GROUND_SHADER));
    ground_mat->name = "ground";
    ground_mat->set_param("plaza_radius", 0.0f);
    ground_mat->set_param("path_half_width", 0.0f);
    ground_mat->set_param("path_end", 0.0f);
    ground_mat->set_param("pond_center", glm::vec2(0.0f, STREAM_Z));
    // The bed is 0.15 wider than the water on each side. The length of 80 is far beyond the
    // stream's ends at 11, which keeps the edges nearly straight: an ellipse with these radii
    // still has about 99% of its width at x = 11.
    ground_mat->set_param("pond_radii", glm::vec2(80.0f, STREAM_WIDTH * 0.5f + 0.15f));
    auto* ground = add_mesh(this, "Ground", primitives::plane(90.0f, 90.0f, 8), ground_mat);
    ground->cast_shadow = false;
    // This value is shared by all shaders that read it, not stored in the ground material, so
    // without this line one set by another scene would carry over into the menu.
    ShaderGlobals::set("player_position", glm::vec3(0.0f));
}

// Sorts the camp into two groups. Props that stay put go into the batch, while the fire, its light
// and the seat nodes hang directly on the stage. It also fills spots_, which seating, picking and
// the sign labels read later, so it has to run before a character is shown.
void CharacterSelectStage::build_camp_() {
    // Filled before it joins the stage: a batch gathers what lies below it when it enters.
    auto camp_batch = std::make_unique<StaticBatch>("Camp");
    auto* camp = camp_batch.get();
    // One sequence serves the fire's pebbles and then the turn of each backpack, so an extra draw
    // among the pebbles would turn all five packs differently.
    Dice dice(11);
    // Firewood.
    for (float yaw : {0.0f, 60.0f, 120.0f}) {
        auto* w = add_mesh(camp, "Wood", primitives::cylinder(0.07f, 0.07f, 0.7f, 8), _flat(BARK));
        w->set_position(FIRE + glm::vec3(0.0f, 0.08f, 0.0f));
        // A pitch of 80 degrees lays each upright cylinder 10 degrees short of flat, and the yaws
        // of 0, 60 and 120 cross the three logs into a star with six ends.
        w->set_rotation(glm::vec3(80.0f * DEG, yaw * DEG, 0.0f));
    }
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * PI * i / 8.0f;
        // Scale and yaw are drawn in separate statements because C++ does not fix the order in
        // which call arguments are evaluated. Two draws inside one call could swap between
        // compilers and change the clearing.
        const float scale = dice.range(0.9f, 1.2f);
        const float yaw = dice.range(0.0f, 2.0f * PI);
        place("Pebble_Round_2", FIRE + glm::vec3(std::sin(a), 0.0f, std::cos(a)) * 0.5f, scale, yaw, camp);
    }
    // The fire itself lives beside the batch.
    if (auto fire = FireBatch::create("campfire", {glm::vec3(0.0f)})) {
        for (auto& s : fire->spots) s.w = 0.75f;
        fire->shader_overrides["smoke_fire_lit"] = 1.0f;
        fire->shader_overrides["smoke_size"] = glm::vec2(0.3f, 1.15f);
        fire->shader_overrides["smoke_opacity"] = 0.5f;
        fire->shader_overrides["smoke_rate"] = 0.1f;
        fire->shader_overrides["smoke_rise"] = 3.2f;
        // The fire's single spot is at its own origin, so moving the node places it, at the same
        // height as the middle of the logs.
        fire->set_position(FIRE + glm::vec3(0.0f, 0.08f, 0.0f));
        fire->set_name("Fire");
        add_child(std::move(fire));
    }
    // The light does not depend on the flames: if the fire could not be created, the camp is still
    // lit and built.
    auto* glow = make_child<OmniLight3D>("FireLight");
    glow->color = Campfire::LIGHT_COLOR;
    glow->energy = 1.6f;
    glow->range = 6.0f;
    glow->set_position(FIRE + glm::vec3(0.0f, 0.6f, 0.0f));

    // This template is never added to the stage and is freed when the function ends. The copies on
    // the seats share its meshes but have nodes of their own.
    std::unique_ptr<Node3D> pack = backpack();
    for (int i = 0; i < 5; ++i) {
        const SpotDef& d = SPOTS[i];
        const float yaw = facing(i);
        // Unit vector pointing where the sitter faces, so subtracting it moves behind the seat.
        // With a yaw of 0 it is (0, 0, 1), and the log or rock goes SEAT_BACK towards lower z.
        const glm::vec3 back(std::sin(yaw), 0.0f, std::cos(yaw));
        const glm::vec3 behind = d.pos - back * SEAT_BACK;
        // Held as a string so that the comparisons below test the text and not the address of a
        // literal. A kind that matches none of them gets no prop, but still its post, node and
        // backpack.
        const std::string kind = d.kind;
        if (kind == "log") {
            auto* log = add_mesh(camp, "Log", primitives::cylinder(0.21f, 0.23f, 1.5f, 10), _flat(BARK));
            log->set_position(behind + glm::vec3(0.0f, 0.21f, 0.0f));
            // Level along the seat's sideways direction.
            log->set_rotation(glm::vec3(0.0f, yaw, 90.0f * DEG));
        } else if (kind == "blanket") {
            blanket(camp, d.pos + glm::vec3(0.1f, 0.0f, 0.1f));
            stool(camp, d.pos - back * STOOL_BACK);
            place("Mushroom_Common", d.pos + glm::vec3(0.8f, 0.0f, -0.4f), 1.1f, 0.4f, camp);
        } else if (kind == "tree") {
            place("CommonTree_2", d.pos + glm::vec3(-0.5f, 0.0f, -0.9f), 0.95f, 1.3f, camp);
            place("Fern_1", d.pos + glm::vec3(-0.9f, 0.0f, 0.1f), 0.8f, 0.3f, camp);
        } else if (kind == "rock") {
            place("Rock_Medium_2", behind, 0.26f, 0.6f, camp);
            place("Flower_3_Group", d.pos + glm::vec3(0.6f, 0.0f, 0.3f), 0.5f, 1.0f, camp);
        } else if (kind == "stream") {
            stool(camp, d.pos - back * STOOL_BACK);
            place("Grass_Wispy_Tall", d.pos + glm::vec3(-0.7f, 0.0f, -0.3f), 0.6f, 0.0f, camp);
        }
        Spot& s = spots_[i];
        s.rest = d.rest;
        // Kept in stage coordinates, not relative to the seat node. The post stands here, and
        // label_point adds SIGN_HEIGHT to find its top, so the sign's label follows when this
        // moves.
        s.sign_at = d.pos + d.sign;
        auto* post = add_mesh(camp, "Post", primitives::cylinder(0.025f, 0.03f, SIGN_HEIGHT, 6), _flat(BARK));
        post->set_position(s.sign_at + glm::vec3(0.0f, SIGN_HEIGHT * 0.5f, 0.0f));

        // The seat node stays out of the batch because its body, shadow and backpack are shown,
        // hidden and replaced while the menu runs.
        s.node = make_child<Node3D>("Spot" + std::to_string(i + 1));
        s.node->set_position(d.pos);
        s.shadow = s.node->make_child<MeshInstance3D>("Shadow");
        s.shadow->mesh = _shadow_mesh();
        s.shadow->cast_shadow = false;
        s.shadow->set_position(glm::vec3(0.0f, 0.006f, 0.0f));
        // An empty seat shows no character shadow; show_slot hides it again when a character is
        // removed.
        s.shadow->hide();
        std::unique_ptr<Node3D> copy = std::make_unique<Node3D>("Empty");
        // Copies just the direct children that are mesh instances, with name, mesh and transform.
        // A part of another type, or one nested deeper in the template, would be missing from the
        // seats.
        for (const auto& c : pack->children()) {
            auto* src = dynamic_cast<MeshInstance3D*>(c.get());
            if (!src) continue;
            auto* mi = copy->make_child<MeshInstance3D>(src->name());
            mi->mesh = src->mesh;
            mi->cast_shadow = false;
            mi->set_transform(src->transform());
        }
        // Up to 0.6 radians, about 34 degrees, either way, so the five copies do not look lined
        // up.
        copy->set_rotation(glm::vec3(0.0f, dice.range(-0.6f, 0.6f), 0.0f));
        s.empty = s.node->add_child(std::move(copy));
    }

    // The stream: a strip of quads from each bank to the centre line.
    Surface strip;
    const float half = STREAM_WIDTH * 0.5f;
    // Each step is 1 wide, from x = -11 to 11, and adds one quad per bank. The u coordinate is 1
    // on the bank and 0 on the centre line, so the water shader can tell how far across a point
    // lies.
    for (int i = 0; i < 22; ++i) {
        const float x0 = -11.0f + i, x1 = x0 + 1.0f;
        for (float bank : {-half, half}) {
            const uint32_t base = static_cast<uint32_t>(strip.positions.size());
            for (auto [x, z, u] : {std::tuple{x0, bank, 1.0f}, {x1, bank, 1.0f}, {x1, 0.0f, 0.0f}, {x0, 0.0f, 0.0f}}) {
                strip.positions.emplace_back(x, 0.0f, z);
                strip.normals.emplace_back(0.0f, 1.0f, 0.0f);
                strip.uvs.emplace_back(u, 0.0f);
                strip.colors.emplace_back(1.0f);
            }
            // Both halves list their corners bank first, which mirrors them, so each needs its own
            // index order to face upward. With one order for both, half of the stream would face
            // down.
            if (bank < 0.0f) strip.indices.insert(strip.indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
            else strip.indices.insert(strip.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    auto water = ShaderMaterial::make(Shader::load(WATER_SHADER));
    water->name = "water";
    auto* stream = add_mesh(camp, "Stream", std::move(strip), water);
    stream->cast_shadow = false;
    stream->set_position(glm::vec3(0.0f, 0.02f, STREAM_Z));
    // A generator of its own keeps these pebbles in place when draws are added to or removed from
    // the camp's sequence.
    Dice pebbles(5);
    for (int i = 0; i < 18; ++i) {
        const float x = pebbles.range(-9.0f, 9.0f);
        // Even pebbles go to one bank and odd ones to the other, up to 0.1 off the water's edge.
        const float z = STREAM_Z + (i % 2 == 0 ? half : -half) + pebbles.range(-0.1f, 0.1f);
        const float scale = pebbles.range(0.8f, 1.4f);
        const float yaw = pebbles.range(0.0f, 2.0f * PI);
        place("Pebble_Round_2", glm::vec3(x, 0.0f, z), scale, yaw, camp);
    }
    add_child(std::move(camp_batch));
}

void CharacterSelectStage::build_backdrop_() {
    auto trees_batch = std::make_unique<StaticBatch>("Trees");
    auto* trees = trees_batch.get();
    // One sequence runs through the fixed trees, the wall, the bushes and the mushrooms in that
    // order. Adding a fixed tree therefore also rearranges all that follows it.
    Dice dice(7);
    struct Fixed {
        const char* model;
        float x, z, scale;
    };
    for (const Fixed& f : {Fixed{"CommonTree_3", 2.5f, -18.0f, 1.6f}, {"CommonTree_1", -6.5f, -10.5f, 1.1f},
                           {"CommonTree_3", -2.0f, -15.5f, 1.15f}, {"CommonTree_5", 9.0f, -15.0f, 1.1f},
                           {"CommonTree_1", -11.0f, -19.0f, 1.2f}, {"Pine_1", 1.5f, -23.0f, 1.3f},
                           {"CommonTree_3", 14.0f, -21.0f, 1.2f}})
        place(f.model, glm::vec3(f.x, 0.0f, f.z), f.scale, dice.range(0.0f, 2.0f * PI), trees);
    static const char* WALL[] = {"CommonTree_1", "CommonTree_3", "CommonTree_5", "Pine_1", "Pine_3"};
    for (int i = 0; i < WALL_TREES; ++i) {
        // Spreads the trees evenly from -WALL_ARC to +WALL_ARC degrees, then shifts each by up to
        // 3. The first index gives the left end and the last the right end; dividing by WALL_TREES
        // - 1 requires at least two trees.
        const float angle = (-WALL_ARC + 2.0f * WALL_ARC * i / (WALL_TREES - 1) + dice.range(-3.0f, 3.0f)) * DEG;
        // Even trees form a near ring and odd ones a far ring, so the far trunks stand in the gaps
        // of the near ones. Either branch takes exactly one draw.
        const float radius = i % 2 == 0 ? dice.range(21.0f, 25.0f) : dice.range(27.0f, 32.0f);
        // The modulo must equal the number of names in WALL: a larger one would read past the
        // array, a smaller one would leave models unused.
        const char* model = WALL[dice.whole() % 5];
        // Angle 0 points along -z, and positive angles swing towards +x.
        const glm::vec3 at = glm::vec3(std::sin(angle), 0.0f, -std::cos(angle)) * radius;
        const float scale = dice.range(1.2f, 1.6f);
        place(model, at, scale, dice.range(0.0f, 2.0f * PI), trees);
    }
    for (int i = 0; i < 7; ++i) {
        // Seven bushes from -70 to 70 degrees, about 23 apart, so index 3 is straight ahead before
        // the shift of up to 6 degrees.
        const float angle = (-70.0f + 140.0f * i / 6.0f + dice.range(-6.0f, 6.0f)) * DEG;
        const glm::vec3 at = glm::vec3(std::sin(angle), 0.0f, -std::cos(angle)) * dice.range(5.6f, 6.4f);
        const float scale = dice.range(0.6f, 0.85f);
        place("Bush_Common_Flowers", at, scale, dice.range(0.0f, 2.0f * PI), trees);
    }
    for (const glm::vec3& at : {glm::vec3(-3.3f, 0.0f, -5.9f), glm::vec3(4.1f, 0.0f, -5.6f), glm::vec3(1.0f, 0.0f, -6.6f)}) {
        const float scale = dice.range(0.9f, 1.3f);
        place("Mushroom_Common", at, scale, dice.range(0.0f, 2.0f * PI), trees);
    }

    add_child(std::move(trees_batch));
    auto* grass = make_child<GrassField>("Pasto");
    // The ground is found by name, so renaming it in build_environment_ would leave the grass
    // without its material and raise no error. A ground with another kind of material gives a null
    // pointer here.
    if (auto* ground = dynamic_cast<MeshInstance3D*>(find_child("Ground")); ground && ground->mesh)
        grass->ground_material = std::dynamic_pointer_cast<ShaderMaterial>(ground->mesh->surface_material(0));
    // These are plain numbers, not derived from SPOTS, so moving a seat does not move the areas
    // kept free of grass.
    grass->keep_out = {{0.0f, 0.0f, 1.1f},   {-1.7f, 0.5f, 0.95f}, {1.6f, 0.9f, 1.05f}, {-2.8f, -1.6f, 0.9f},
                       {2.0f, -1.8f, 0.95f}, {-0.3f, -2.7f, 0.8f}, {0.0f, 1.9f, 0.7f}};
    auto* flowers = make_child<Scatter>("Flowers");
    flowers->source = std::string(NATURE) + "Flower_4_Group.gltf";
    flowers->count = 26;
    flowers->min_radius = 5.0f;
    flowers->max_radius = 12.0f;
    flowers->min_scale = 0.3f;
    flowers->max_scale = 0.45f;
    // The flowers have their own seed, so changing them leaves the trees and bushes where they
    // are.
    flowers->random_seed = 42;
    flowers->cast_shadow = false;
    flowers->cell_size = 40.0f;
    flowers->keep_out = {{0.0f, 20.0f, 18.0f}};

    // Light shafts between the trees: soft panes of the light-shaft shader.
    auto shafts_batch = std::make_unique<StaticBatch>("Shafts");
    auto* shafts = shafts_batch.get();
    auto shaft = ShaderMaterial::make(Shader::load(SHAFT_SHADER));
    shaft->name = "shafts";
    Surface unit = primitives::quad(1.0f, 1.0f);
    unit.material = shaft;
    // The five shafts share this one unit pane and get their width and height from the node's
    // scale. The material has to be set before the surface is moved into the mesh.
    MeshPtr pane = Mesh::from_surface(std::move(unit));
    struct Shaft {
        float x, z, w, h;
    };
    for (const Shaft& s : {Shaft{-6.0f, -7.0f, 1.8f, 12.0f}, {-2.6f, -9.0f, 2.6f, 14.0f}, {3.0f, -7.5f, 1.6f, 12.0f},
                           {7.2f, -9.5f, 2.8f, 15.0f}, {0.6f, -13.0f, 3.6f, 17.0f}}) {
        auto* mi = shafts->make_child<MeshInstance3D>("Shaft");
        mi->mesh = pane;
        mi->cast_shadow = false;
        // A centre at 0.32 of the height puts the lower 18% of the pane underground and hides its
        // bottom edge. Before the tilt, a shaft 12 tall has its centre at 3.84 and runs from -2.16
        // to 9.84.
        mi->set_position(glm::vec3(s.x, 0.32f * s.h, s.z));
        mi->set_rotation(glm::vec3(0.0f, 0.0f, SHAFT_TILT * DEG));
        mi->set_scale(glm::vec3(s.w, s.h, 1.0f));
    }
    add_child(std::move(shafts_batch));
}

void CharacterSelectStage::build_particles_() {
    const Color fly(0.92f, 1.0f, 0.55f, 1.0f);
    auto flies = particles(28, 6.0f, _glow_dot(fly), 0.06f, 0.1f);
    flies->set_name("Fireflies");
    auto& f = flies->system;
    f.shape = ParticleSystem::Shape::BOX;
    f.box_extents = glm::vec3(8.0f, 1.0f, 4.5f);
    f.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    // A spread of 180 degrees allows every direction, so the upward direction has no effect and
    // the flies drift about slowly.
    f.spread = 180.0f;
    f.velocity_min = 0.05f;
    f.velocity_max = 0.22f;
    f.color_ramp = _blink_ramp();
    flies->set_position(glm::vec3(0.0f, 1.2f, -1.5f));
    add_child(std::move(flies));

    auto petal = std::make_shared<StandardMaterial>();
    petal->unshaded = true;
    petal->transparency = StandardMaterial::Transparency::ALPHA;
    petal->billboard = StandardMaterial::Billboard::PARTICLES;
    petal->billboard_keep_scale = true;
    // The colour ramp reaches the petals through the vertex colour; without this flag neither its
    // pink tints nor its fading would show.
    petal->vertex_color_use_as_albedo = true;
    petal->albedo_texture = _soft_dot(0.65f);
    auto petals = particles(20, 9.0f, petal, 0.06f, 0.09f, glm::vec2(1.0f, 0.7f));
    petals->set_name("Petals");
    auto& p = petals->system;
    p.shape = ParticleSystem::Shape::BOX;
    p.box_extents = glm::vec3(8.0f, 0.4f, 5.0f);
    p.direction = glm::vec3(0.3f, -1.0f, 0.1f);
    p.spread = 25.0f;
    p.velocity_min = 0.25f;
    p.velocity_max = 0.45f;
    // Replaces the zero gravity set by particles(). Over the 9 second life the downward pull adds
    // 0.5 * 0.08 * 81 = 3.24 of fall, and the starting speed up to about 4 more, enough to bring
    // petals from 6.5 down near the ground.
    p.gravity = glm::vec3(0.1f, -0.08f, 0.03f);
    p.angle_min = 0.0f;
    p.angle_max = 360.0f;
    p.angular_velocity_min = -90.0f;
    p.angular_velocity_max = 90.0f;
    // Alpha is 0 at both ends, so a petal fades in over its first 0.9 seconds and out over its
    // last 1.35 instead of popping.
    p.color_ramp = Gradient{{0.0f, Color(1.0f, 0.8f, 0.88f, 0.0f)}, {0.1f, Color(1.0f, 0.78f, 0.86f, 1.0f)},
                            {0.85f, Color(1.0f, 0.86f, 0.92f, 1.0f)}, {1.0f, Color(1.0f, 0.9f, 0.94f, 0.0f)}};
    petals->set_position(glm::vec3(0.0f, 6.5f, -1.0f));
    add_child(std::move(petals));

    auto glow = particles(3, 2.5f, _glow_dot(fly), 0.06f, 0.09f);
    glow->set_name("Firefly");
    auto& g = glow->system;
    g.shape = ParticleSystem::Shape::SPHERE;
    g.sphere_radius = 0.25f;
    g.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    g.spread = 180.0f;
    g.velocity_min = 0.02f;
    g.velocity_max = 0.08f;
    g.color_ramp = _blink_ramp();
    // Kept in a member because place_glow_ moves this small swarm to the selected character. It
    // stays hidden until a seat with a body is selected.
    glow_ = add_child(std::move(glow));
    glow_->hide();
}

}  // namespace virla
