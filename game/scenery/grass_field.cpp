/*
 * Grows grass and flowers on a square grid that follows the camera. On first entering the tree it
 * builds two layers, whose materials hold the ground layout and grid settings. From then on
 * process culls each layer: it finds the grid's base cell ahead of the camera, tests each cell
 * against the view, and lets CellRules place or reject its plant with values read back from that
 * same material. The hashes, placement rules and base cell repeat the shader's own, so a change to
 * one side must be made on the other too.
 */
#include "game/scenery/grass_field.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;

float fract(float x) { return x - std::floor(x); }

// The shader's grass_hash.
float grass_hash(glm::vec2 p) {
    glm::vec3 q(fract(p.x * 0.1031f), fract(p.y * 0.1030f), fract(p.x * 0.0973f));
    q += glm::dot(q, glm::vec3(q.y, q.z, q.x) + 33.33f);
    return fract((q.x + q.y) * q.z);
}

// A material value, else the shader's default, else `fallback`.
template <class T>
T value_of(const ShaderMaterial& m, const char* key, T fallback) {
    // A value stored under the key with another type counts as missing, so the search goes on to
    // the shader's default and then the fallback.
    if (const UniformValue* v = m.param(key))
        if (const T* t = std::get_if<T>(v)) return *t;
    if (m.shader)
        if (auto it = m.shader->defaults().find(key); it != m.shader->defaults().end())
            if (const T* t = std::get_if<T>(&it->second)) return *t;
    return fallback;
}

// One plant of a listed cell, placed as the shader places it from its cell.
struct Plant {
    glm::vec2 local{0.0f};  // from the layer's origin
    float size = 0.0f, width = 0.0f, turn = 0.0f, hash = 0.0f;
};

// The shader's placement of a cell's plant: none on the plaza, a path, the pond, a keep-out
// zone, or where the band's density thins it away.
struct CellRules {
    float flowers, plaza_radius, path_half_width, path_end, path_arms, biome_start;
    glm::vec2 pond_center, pond_radii, layout_origin;
    glm::vec4 density, heights;
    std::vector<glm::vec3> keep_out;

    explicit CellRules(const ShaderMaterial& m) {
        flowers = value_of(m, "flowers", 0.0f);
        plaza_radius = value_of(m, "plaza_radius", 0.0f);
        path_half_width = value_of(m, "path_half_width", 0.0f);
        path_end = value_of(m, "path_end", 0.0f);
        path_arms = value_of(m, "path_arms", 1.0f);
        biome_start = value_of(m, "biome_start", 60.0f);
        pond_center = value_of(m, "pond_center", glm::vec2(0.0f));
        pond_radii = value_of(m, "pond_radii", glm::vec2(0.0f));
        layout_origin = value_of(m, "layout_origin", glm::vec2(0.0f));
        density = value_of(m, "density", glm::vec4(0.75f, 1.0f, 0.85f, 0.6f));
        heights = value_of(m, "heights", glm::vec4(0.32f, 0.5f, 0.4f, 0.28f));
        // The count is stored as a float, so adding 0.5 before the cast rounds it to the nearest
        // whole number.
        const int count = static_cast<int>(value_of(m, "keep_out_count", 0.0f) + 0.5f);
        for (int i = 0; i < count && i < GrassField::MAX_KEEP_OUT; ++i) {
            const glm::vec4 k = value_of(m, GrassField::keep_out_param(i).c_str(), glm::vec4(0.0f));
            if (k.z > 0.0f) keep_out.push_back(glm::vec3(k));
        }
    }

    // Works out the plant of one cell, or returns false and leaves out untouched. world_cell
    // drives the hashes, so a plant stays put while the grid moves; cell, counted from the grid's
    // middle, serves only the thinning at the edge.
    bool place(glm::vec2 world_cell, glm::vec2 cell, float side, float gap, glm::vec2 origin, Plant* out) const {
        // The shift by 17 gives flowers another first hash than tufts with the same cell numbers;
        // the other two hashes are common to both layers.
        const float h0 = grass_hash(world_cell + (flowers > 0.5f ? 17.0f : 0.0f));
        const float h1 = grass_hash(world_cell * 1.7f + 5.3f);
        const float h2 = grass_hash(world_cell * 2.3f + 9.1f);
        // The hashes offset the plant within its own cell: cell 4 with hash 0.25 and gap 0.5 lands
        // at 2.125.
        const glm::vec2 local = (world_cell + glm::vec2(h0, h1)) * gap;
        const glm::vec2 p = local + origin;
        // Plaza, paths, pond and bands are measured from the layout origin, but keep-out zones are
        // tested against the world position p.
        const glm::vec2 lp = p - layout_origin;
        const float r = glm::length(lp);
        if (r <= plaza_radius) return false;
        if (path_half_width > 0.0f) {
            const float w = path_half_width;
            // The first arm runs toward +z, which is y here; the next three run toward +x, -z and
            // -x. Thresholds halfway between whole numbers make the float arm count safe to
            // compare.
            if (lp.y > 0.0f && lp.y < path_end && std::abs(lp.x) < w) return false;
            if (path_arms > 1.5f && lp.x > 0.0f && lp.x < path_end && std::abs(lp.y) < w) return false;
            if (path_arms > 2.5f && lp.y < 0.0f && -lp.y < path_end && std::abs(lp.x) < w) return false;
            if (path_arms > 3.5f && lp.x < 0.0f && -lp.x < path_end && std::abs(lp.y) < w) return false;
        }
        if (pond_radii.x > 0.0f) {
            // Dividing by the grown radii turns the ellipse into a unit circle, so a squared
            // length under 1 is inside. Radii of 4 and 3 reach out to 4.96 and 3.72.
            const glm::vec2 d = (lp - pond_center) / (pond_radii * GrassField::SHORE_REACH);
            if (glm::dot(d, d) < 1.0f) return false;
        }
        for (const glm::vec3& k : keep_out)
            if (glm::distance(p, glm::vec2(k)) < k.z) return false;
        // Four bands from the plaza outward pick the height and density values.
        const float band = std::clamp(r / std::max(biome_start, 1.0f), 0.0f, 3.0f);
        // With biome_start 60, a plant 90 m out has band 1.5 and takes entry 1; from 180 m on it
        // stays at entry 3.
        const int bi = static_cast<int>(std::floor(band));
        float dens = density[std::min(bi, 3)];
        const float high = heights[std::min(bi, 3)];
        if (flowers > 0.5f) dens *= 0.55f;
        // Thin toward the edge of the tile so the moving grid never shows a hard border.
        const float edge = std::max(std::abs(cell.x), std::abs(cell.y)) / (side * 0.5f);
        // Thinning starts at three quarters of the way to the border. With side 16, cell 7 has
        // edge 0.875, so t is 0.5 and the density is halved.
        const float t = std::clamp((edge - 0.75f) / 0.25f, 0.0f, 1.0f);
        dens *= 1.0f - t * t * (3.0f - 2.0f * t);
        // The hash acts as a fixed draw, so the same cell gives the same answer each frame while
        // its density is unchanged.
        if (h2 > dens) return false;
        out->local = local;
        out->size = high * (0.75f + 0.5f * h1) * (flowers > 0.5f ? 0.9f : 1.0f);
        // Only hashes up to dens get this far, so thin areas also get narrower tufts: at density
        // 0.5 the width stays at or below 2.2.
        out->width = flowers > 0.5f ? 1.0f : 1.6f + 1.2f * h2;
        out->turn = h0 * TAU;
        out->hash = h1;
        return true;
    }
};
}

GrassField::GrassField(std::string name) : Node3D(std::move(name)) {
    add_to_group(GROUP);
    set_process(true);
}

std::string GrassField::keep_out_param(int i) { return "keep_out_" + std::to_string(i); }

// The gap is only a target: tile 26 with gap 1.2 gives 21.67, rounded to 22 cells. A gap of zero
// or less returns 1 before the division.
int GrassField::grid_side(float tile, float gap) {
    if (gap <= 0.0f) return 1;
    return std::max(1, static_cast<int>(std::lround(tile / gap)));
}

// The order of the random draws is part of the shape: adding or moving one changes the tuft that a
// given seed yields.
MeshPtr GrassField::tuft_mesh(uint64_t seed, int blades) {
    EffectRandom rng(seed);
    Surface s;
    for (int b = 0; b < blades; ++b) {
        const float heading = rng.unit() * TAU;
        const glm::vec2 out(std::cos(heading), std::sin(heading));
        // The square root spreads the feet evenly over a disc of radius 0.2 instead of crowding
        // them at the middle.
        const glm::vec2 foot = out * std::sqrt(rng.unit()) * 0.2f;
        const glm::vec2 lean = out * rng.range(0.04f, 0.18f);
        const float turn = rng.range(-0.6f, 0.6f);
        const glm::vec2 across(-out.y, out.x);
        // Turns the blade's width direction by up to 0.6 radians either way, so blades don't all
        // stand square to their lean.
        const glm::vec2 side = glm::vec2(across.x * std::cos(turn) - across.y * std::sin(turn),
                                         across.x * std::sin(turn) + across.y * std::cos(turn)) *
                               rng.range(0.022f, 0.032f);
        const float height = rng.range(0.55f, 1.0f);
        s.positions.push_back({foot.x - side.x, 0.0f, foot.y - side.y});
        s.positions.push_back({foot.x + side.x, 0.0f, foot.y + side.y});
        s.positions.push_back({foot.x + lean.x, height, foot.y + lean.y});
        s.colors.push_back(Color(0, 0, 0, 1));
        s.colors.push_back(Color(0, 0, 0, 1));
        s.colors.push_back(Color(1, 0, 0, 1));
    }
    s.normals.assign(s.positions.size(), glm::vec3(0, 1, 0));
    return Mesh::from_surface(std::move(s));
}

MeshPtr GrassField::flower_mesh() {
    Surface s;
    s.positions = {{-0.015f, 0, 0}, {0.015f, 0, 0}, {0, 1, 0}};
    s.colors = {Color(0, 0, 0, 1), Color(0, 0, 0, 1), Color(1, 0, 0, 1)};
    auto rim = [](int k) {
        const float a = TAU * static_cast<float>(k) / 8.0f;
        // Even corners reach out to 0.12 and odd ones only to 0.05, which makes the four points.
        // Corner 8 falls back on corner 0 and closes the star.
        const float r = k % 2 == 0 ? 0.12f : 0.05f;
        return glm::vec3(std::cos(a) * r, 1.0f, std::sin(a) * r);
    };
    for (int k = 0; k < 8; ++k) {
        s.positions.push_back({0, 1, 0});
        s.positions.push_back(rim(k));
        s.positions.push_back(rim(k + 1));
        s.colors.push_back(Color(1, 0, 0.5f, 1));
        s.colors.push_back(Color(1, 0, 1, 1));
        s.colors.push_back(Color(1, 0, 1, 1));
    }
    s.normals.assign(s.positions.size(), glm::vec3(0, 1, 0));
    return Mesh::from_surface(std::move(s));
}

void GrassField::process(double /*delta*/) {
    Camera3D* cam = camera_.of(this);
    for (MultiMeshInstance3D* layer : {grass_, flowers_}) {
        if (!layer || !layer->multimesh) continue;
        auto mat = std::dynamic_pointer_cast<ShaderMaterial>(layer->material_override);
        if (!mat) continue;
        if (!cam) {
            // With no camera there is nothing to cull against, so the list mode and the visible
            // count left by an earlier cull are both undone.
            mat->set_param("cell_list", 0.0f);
            layer->multimesh->set_visible_count(-1);
            continue;
        }
        cull_layer_(layer, *cam);
    }
}

// The shader's grid (the same base as it would take itself) with only the cells whose ground
// box, grown by a plant's reach and a margin for a frame of camera motion, meets the view, and
// of those only the cells that keep a plant: each instance carries its plant placed.
void GrassField::cull_layer_(MultiMeshInstance3D* layer, const Camera3D& cam) {
    auto mat = std::static_pointer_cast<ShaderMaterial>(layer->material_override);
    MultiMesh& mm = *layer->multimesh;
    // Both parameters are read without a check, so add_layer_ must have set them, and as floats.
    const int side = static_cast<int>(std::lround(std::get<float>(*mat->param("grid_side"))));
    const float gap = std::get<float>(*mat->param("spacing"));
    const glm::mat4 xf = layer->global_transform();
    const glm::vec3 origin(xf[3]);
    const glm::mat4 cam_xf = cam.global_transform();
    const glm::vec3 eye(cam_xf[3]);
    const glm::vec3 fwd = -glm::vec3(cam_xf[2]);
    glm::vec2 ahead(0.0f);
    // Looking almost straight down leaves no usable heading to normalize, so the grid then stays
    // centred under the eye.
    if (glm::length(glm::vec2(fwd.x, fwd.z)) > 0.01f) ahead = glm::normalize(glm::vec2(fwd.x, fwd.z));
    // Moves the grid's middle 0.38 of its side ahead, 9.88 m for a 26 m tile, so fewer cells lie
    // behind the camera. The floor makes it move by whole cells, which keeps the hashes of each
    // place the same.
    const glm::vec2 base = glm::floor((glm::vec2(eye.x, eye.z) + ahead * (static_cast<float>(side) * gap * 0.38f) -
                                       glm::vec2(origin.x, origin.z)) /
                                      gap);
    glm::vec4 planes[6];
    frustum_planes(cam.lens.projection(MAX_ASPECT) * glm::inverse(cam_xf), planes);
    const CellRules rules(*mat);
    const glm::vec2 origin2(origin.x, origin.z);
    constexpr float REACH = 1.5f;  // a tuft's spread and lean, and a frame's turn of the camera
    const float top = 1.6f;
    int n = 0;
    const float half = static_cast<float>(side) * 0.5f;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const glm::vec2 cell = glm::vec2(static_cast<float>(i), static_cast<float>(j)) - half;
            // The box grows by REACH on both sides, so a 0.5 m cell is tested as 3.5 m across; in
            // height it runs from 1.5 m below the origin to 1.6 m above.
            const glm::vec2 lo = (base + cell) * gap + glm::vec2(origin.x, origin.z) - REACH;
            const float across = gap + 2.0f * REACH;
            const bool in = box_in_frustum(planes, Aabb{glm::vec3(lo.x, origin.y - REACH, lo.y),
                                                        glm::vec3(across, top + REACH, across)});
            Plant plant;
            if (in && rules.place(base + cell, cell, static_cast<float>(side), gap, origin2, &plant)) {
                // Kept plants are packed from index 0 without holes, since the visible count below
                // covers only the first n. Both writes must use the same index, so n advances in
                // the second.
                mm.set_instance_custom_data(n, glm::vec4(plant.local, plant.size, plant.width));
                mm.set_instance_color(n++, Color(std::cos(plant.turn), std::sin(plant.turn), plant.hash, 1.0f));
            }
        }
    // One plant at least (of no size), so the material is still drawn (and warmed up) with
    // nothing in view.
    if (n == 0) {
        mm.set_instance_custom_data(n, glm::vec4(0.0f));
        mm.set_instance_color(n++, Color(1.0f, 0.0f, 0.0f, 1.0f));
    }
    // Goes with the plants written above; process sets it back to 0 when the camera is gone.
    mat->set_param("cell_list", 1.0f);
    mm.set_visible_count(n);
}

void GrassField::enter_tree() {
    // Entering the tree again must not add a second pair of layers. Fields changed after the first
    // entry therefore have no effect on the layers.
    if (built_) return;
    built_ = true;
    grass_ = add_layer_("Grass", tuft_mesh(random_seed, blades), spacing, false);
    flowers_ = add_layer_("Flowers", flower_mesh(), flower_spacing, true);
}

MultiMeshInstance3D* GrassField::add_layer_(const std::string& name, MeshPtr mesh, float gap, bool flowers) {
    const int side = grid_side(tile, gap);
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = std::move(mesh);
    // One instance per cell is the most that cull_layer_ can write, so its index never runs past
    // the end.
    mm->set_instance_count(side * side);
    // The mesh itself lies near the origin while its plants are spread over the grid, so the
    // bounds are given by hand: 120 m each way, from 1 m below to 3 m above.
    mm->set_custom_aabb(Aabb{glm::vec3(-120, -1, -120), glm::vec3(240, 4, 240)});

    auto mat = ShaderMaterial::make(Shader::load(SHADER));
    mat->name = "grass_field";
    // Only parameters set on the ground material are copied; the others keep the shader's
    // defaults, which value_of falls back to as well.
    if (ground_material)
        for (const char* key : LAYOUT)
            if (auto it = ground_material->params().find(key); it != ground_material->params().end())
                mat->set_param(key, it->second);
    mat->set_param("grid_side", static_cast<float>(side));
    // The true gap after rounding, so the cells fill the tile exactly: 26 m over 22 cells gives
    // about 1.18 m, not 1.2.
    mat->set_param("spacing", tile / static_cast<float>(side));
    mat->set_param("heights", heights);
    mat->set_param("density", density);
    mat->set_param("flowers", flowers ? 1.0f : 0.0f);
    const int count = std::min<int>(static_cast<int>(keep_out.size()), MAX_KEEP_OUT);
    for (int i = 0; i < MAX_KEEP_OUT; ++i) {
        const glm::vec4 v = i < count ? glm::vec4(keep_out[i].x, keep_out[i].z, keep_out[i].radius, 0.0f) : glm::vec4(0.0f);
        mat->set_param(keep_out_param(i), v);
    }
    mat->set_param("keep_out_count", static_cast<float>(count));

    auto* mi = make_child<MultiMeshInstance3D>(name);
    mi->multimesh = mm;
    mi->material_override = mat;
    mi->cast_shadow = false;
    mi->custom_aabb = Aabb{glm::vec3(-120, -1, -120), glm::vec3(240, 4, 240)};
    return mi;
}

}  // namespace virla
