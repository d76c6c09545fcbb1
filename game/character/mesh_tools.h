#pragma once
// Mesh operations shared by the dressing code: the flat-colour bake of weapon
// models, bind-pose look-ups in skins, a few rotation helpers, and the keys under
// which things fitted to one body scene are cached.
#include <cstdint>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/render/mesh.h"

namespace virla {

class MeshTools {
public:
    // The mesh as one surface with its colours in the vertices; null when every
    // surface does not carry a plain standard material of one common look, or the
    // mesh has fewer than two surfaces.
    static MeshPtr bake_flat_colors(const MeshPtr& mesh);

    // The skin's bind pose of a bone (by name, or an unnamed bind of the bone's
    // index), else the inverse of the bone's global rest; identity without the bone.
    static glm::mat4 bind_pose(const Skin& skin, const Skeleton3D& skeleton, const std::string& bone_name);

    // Rotation from Euler angles in degrees composed Ry * Rx * Rz (about z first).
    static glm::mat3 euler_basis(const glm::vec3& degrees);
    // The shortest-arc rotation turning direction `from` onto `to`; for opposite
    // directions a half turn about an axis perpendicular to `from`.
    static glm::quat shortest_arc(const glm::vec3& from, const glm::vec3& to);
    // Columns normalised and made perpendicular (Gram-Schmidt, x first).
    static glm::mat3 orthonormalized(const glm::mat3& m);

    // Remembers that `root` is an instance of the scene file `path`.
    static void mark_scene_file(Node* root, const std::string& path);
    // The scene file of the nearest marked node among `node` and its ancestors; "" for none.
    static std::string scene_file_of(const Node* node);
    // A number that names a living object for the whole run (1, 2, ... in first-asked order).
    static int64_t instance_number(const Node* node);
};

}  // namespace virla
