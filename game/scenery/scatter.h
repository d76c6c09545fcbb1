#pragma once
// Many copies of one model (tree, bush, flower clump, rock) as instanced meshes: at spots drawn
// in a ring or arc around `center` (optionally in clumps, around keep-out zones) or at the
// caller's `placements`. Copies are split into square cells (one instanced mesh per model part
// and cell, direct children of the scatter) so each cell is culled on its own; optional upright
// cylinder collision, foliage shader materials with sway, tint and night glow, and in tree mode
// a cheap shadow proxy. With `far_distance` set and a coarse copy of the model registered, each
// copy farther than that from the camera is drawn coarse (every cell then holds a near and a far
// instanced mesh per part, sorted again each frame). Set the fields and add it: it builds on
// entering when `source` is set; call `build` again after changing settings.
#include <map>
#include <string>
#include <vector>

#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "game/scenery/grass_field.h"

namespace virla {

class Scatter : public Node3D {
public:
    static constexpr const char* SHADER_TREE = "assets/game/shaders/foliage_tree";
    static constexpr const char* SHADER_CUTOUT = "assets/game/shaders/foliage_cutout";
    static constexpr const char* SHADER_FOLIAGE = "assets/game/shaders/foliage";
    static constexpr float COLLISION_HEIGHT = 4.0f;

    explicit Scatter(std::string name = "Scatter");

    std::string source;                 // model scene path (art registry); empty: nothing built
    int count = 50;                     // copies to draw when no placements are given
    glm::vec3 center{0.0f};             // ring centre, in this object's space
    float min_radius = 0.0f, max_radius = 30.0f;
    glm::vec2 arc{0.0f, 360.0f};        // start and end heading in degrees; end <= start wraps
    float min_scale = 0.8f, max_scale = 1.2f;
    uint64_t random_seed = 1;
    float collision_radius = 0.0f;      // > 0: an upright 4 m cylinder per copy
    bool cast_shadow = true;
    bool fade_near_camera = false;      // tree mode: "foliage_tree" and a shadow proxy
    float cell_size = 16.0f;
    float visible_distance = 0.0f;      // > 0: drawn up to this distance (4 m margin)
    float far_distance = 0.0f;          // > 0: the coarse copy beyond this distance (2 m margin)
    static constexpr float FAR_MARGIN = 2.0f;
    std::vector<KeepOut> keep_out;      // in this object's space
    std::vector<glm::mat4> placements;  // when not empty: used as they are, nothing drawn
    glm::vec2 clumps{0.0f, 0.0f};       // number of clump centres, clump radius
    // Wind and shading.
    float wind_sway = 0.0f;
    float upright_normals = 0.0f;
    float rounded_leaves = 0.0f;
    Color leaf_tint{1.0f};
    Color leaf_color{0.0f, 0.0f, 0.0f, 0.0f};
    Color night_glow_color{0.0f, 0.0f, 0.0f, 1.0f};

    // Removes and frees every child, then builds everything anew from the settings.
    void build();
    // The copy transforms relative to this object: the placements, or the drawn layout.
    std::vector<glm::mat4> transforms() const;
    // Cell of a position: (floor(x / cell_size), floor(z / cell_size)).
    static glm::ivec2 cell_of(const glm::vec3& p, float cell_size);
    // Foliage materials made so far, keyed by their inputs.
    size_t foliage_material_count() const { return _foliage_cache.size(); }
    // The static body of the copies' collision, or null.
    StaticBody3D* collision_body() const { return body_; }
    // Whether cells switch to a coarse copy (far_distance set and one registered for the source).
    bool has_far_copy() const { return !lod_cells_.empty(); }
    // Sorts every copy into the near or far meshes for a camera at `eye` (world space); the
    // per-frame update calls it with the current camera.
    void sort_by_distance(const glm::vec3& eye);
    // How many copies are drawn coarse now.
    int far_count() const;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    struct Part {
        MeshPtr mesh;
        glm::mat4 offset{1.0f};
        bool shadow = true;
        bool shadow_only = false;
    };
    MeshPtr dress_(const MeshPtr& mesh);
    MaterialPtr foliage_material_(const StandardMaterial& src, const glm::vec3& canopy, const glm::vec3& crown);
    MeshPtr shadow_proxy_(const std::vector<Part>& parts) const;
    // One cell's copies with their near and far meshes (one pair per model part).
    struct LodCell {
        std::vector<glm::mat4> copies;
        std::vector<glm::mat4> offsets;
        std::vector<MultiMeshInstance3D*> near, far;
        std::vector<bool> is_far;
    };
    static void fill_(const LodCell& cell);

    std::vector<LodCell> lod_cells_;
    CurrentCamera camera_;

    std::map<std::string, MaterialPtr> _foliage_cache;
    StaticBody3D* body_ = nullptr;
    bool built_ = false;
};

}  // namespace virla
