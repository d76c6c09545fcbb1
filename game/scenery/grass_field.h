#pragma once
// Grass tufts and small flowers over the ground, drawn entirely by one shader: two instanced
// meshes ("Grass", "Flowers"), each a square grid of identical instances that the shader
// "grass_field" places, sizes, tints and thins from the instance index and from the ground's
// layout parameters. Set the fields, then add it to the tree: it builds when it enters.
#include <array>
#include <vector>

#include "engine/render/nodes.h"

namespace virla {

// A zone without decor on the ground plane: centre (x, z) and radius, in metres.
struct KeepOut {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

class GrassField : public Node3D {
public:
    static constexpr const char* SHADER = "assets/game/shaders/grass_field";
    // Ground layout parameters copied from `ground_material`, in this order.
    static constexpr std::array<const char*, 17> LAYOUT = {
        "grass_shadow", "grass_base",   "grass_sun",   "plaza_radius", "path_half_width", "path_end",
        "biome_start",  "meadow_tint",  "forest_tint", "gloom_grass",  "gloom_moss",      "gloom_leaves",
        "dead_start",   "dead_straw",   "pond_center", "pond_radii",   "layout_origin"};
    static constexpr int MAX_KEEP_OUT = 8;
    // No grass inside the pond's ellipse grown by this: the water and the sandy shore the
    // ground paints round it (out to 1.18 x 1.05 of "pond_radii"). The shader uses the same.
    static constexpr float SHORE_REACH = 1.24f;
    // Group of every grass field in the world (the frost valley hides the others).
    static constexpr const char* GROUP = "grass_fields";

    explicit GrassField(std::string name = "GrassField");

    std::shared_ptr<ShaderMaterial> ground_material;  // its set layout parameters are copied
    float tile = 26.0f;                               // side of the square grid, metres
    float spacing = 0.5f;                             // target gap between tufts
    float flower_spacing = 1.2f;                      // target gap between flowers
    int blades = 7;                                   // blades in one tuft
    glm::vec4 heights{0.32f, 0.5f, 0.4f, 0.28f};
    glm::vec4 density{0.75f, 1.0f, 0.85f, 0.6f};
    uint64_t random_seed = 7;                         // seed of the tuft's shape
    std::vector<KeepOut> keep_out;                    // at most the first 8 are used

    // The tuft mesh drawn from a seed: `blades` triangles, red 0 at the foot and 1 at the tip.
    static MeshPtr tuft_mesh(uint64_t seed, int blades);
    // The fixed flower mesh: a stem and a four-pointed star head (blue 0.5 centre, 1 rim).
    static MeshPtr flower_mesh();
    // Instances per side of a layer: tile / gap rounded, at least 1.
    static int grid_side(float tile, float gap);
    // Shader parameter of keep-out entry i (0..7): (x, z, radius, 0), zero when unused.
    static std::string keep_out_param(int i);

    MultiMeshInstance3D* grass() const { return grass_; }
    MultiMeshInstance3D* flowers() const { return flowers_; }

    // Widest screen the cell culling allows for (width over height).
    static constexpr float MAX_ASPECT = 2.4f;

protected:
    void enter_tree() override;
    // Hands each layer the grid cells the current camera can see, so the rest cost nothing.
    void process(double delta) override;

private:
    MultiMeshInstance3D* add_layer_(const std::string& name, MeshPtr mesh, float gap, bool flowers);
    void cull_layer_(MultiMeshInstance3D* layer, const Camera3D& cam);
    CurrentCamera camera_;
    MultiMeshInstance3D* grass_ = nullptr;
    MultiMeshInstance3D* flowers_ = nullptr;
    bool built_ = false;
};

}  // namespace virla
