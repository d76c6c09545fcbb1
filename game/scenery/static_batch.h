#pragma once
// Three objects that make placed static scenery cheaper to draw, each working once, when it
// enters the tree, on the mesh objects below it:
// - `FlatPaint` repaints untextured models in place: all plain-colour surfaces of a model merge
//   into one vertex-coloured surface with levels of detail, drawn with one shared "world_flat"
//   material; other models only get their colours retinted.
// - `StaticBatch` replaces the mesh objects below it by one instanced mesh per distinct
//   (mesh, material) pair, flat-painted where possible; no shadows unless asked for.
// - `ShadowOff` turns shadow casting off below it and ends visibility at a distance.
#include <map>
#include <string>

#include "engine/render/nodes.h"

namespace virla {

// Material name -> colour multiplied onto that material's colour.
using Retint = std::map<std::string, Color>;
// Source material -> its retinted copy.
using RetintCache = std::map<const Material*, MaterialPtr>;

class FlatPaint : public Node3D {
public:
    static constexpr const char* SHADER = "assets/game/shaders/world_flat";
    // The painted surface's levels of detail: normals within the merge angle weld, faces
    // meeting at more than the split angle keep their own normals (degrees).
    static constexpr float LOD_MERGE_ANGLE = 25.0f;
    static constexpr float LOD_SPLIT_ANGLE = 60.0f;
    explicit FlatPaint(std::string name = "FlatPaint");
    Retint retint;

    // The painted mesh, or null when the mesh was made at run time (`from_file` false: it comes
    // from no model file; see `ArtRegistry::scene_file_of`) or cannot be painted (a textured,
    // transparent or non-standard material, or a surface not made of triangles). Vertex alpha is
    // 0 on surfaces whose material name begins with "Window", 1 elsewhere. The painted mesh
    // carries its levels of detail.
    static MeshPtr paint(const MeshPtr& mesh, const Retint& retint = {}, bool from_file = true);
    static std::shared_ptr<ShaderMaterial> new_material();
    // Null unless `m` is a standard material named in `retint`; then its copy with the albedo
    // multiplied by the table's colour, made once per material and kept in `cache`.
    static MaterialPtr retinted(const MaterialPtr& m, const Retint& retint, RetintCache& cache);
    // Whether a mesh object is skinned (its mesh has bone weights, or it has bone matrices).
    static bool skinned(const MeshInstance3D& mi);

protected:
    void enter_tree() override;

private:
    bool done_ = false;
};

class StaticBatch : public Node3D {
public:
    explicit StaticBatch(std::string name = "StaticBatch");
    bool cast_shadow = false;
    Retint retint;
    std::map<std::string, MaterialPtr> overrides;  // mesh object name -> material of its copies

protected:
    void enter_tree() override;

private:
    bool done_ = false;
};

class ShadowOff : public Node3D {
public:
    static constexpr float END_MARGIN = 2.0f;
    explicit ShadowOff(std::string name = "ShadowOff");
    float visible_distance = 42.0f;

protected:
    void enter_tree() override;

private:
    bool done_ = false;
};

}  // namespace virla
