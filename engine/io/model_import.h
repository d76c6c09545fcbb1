#pragma once
// Model files (glTF/GLB, FBX and the other formats assimp reads) into our own meshes,
// skeletons, skins and clips.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/skin.h"
#include "engine/render/mesh.h"
#include "engine/scene/node3d.h"

namespace virla {

struct ImportedBone {
    std::string name;
    int parent = -1;          // index into the bone list, parents before children
    glm::mat4 rest{1.0f};     // relative to the parent
};

struct ImportedModel {
    // One surface per mesh of the file. Static meshes are baked into the model's space;
    // skinned ones stay in their own space, deformed through `skin`.
    MeshPtr mesh;
    bool skinned = false;
    std::vector<ImportedBone> bones;
    glm::mat4 skeleton_transform{1.0f};  // where the skeleton sits in the model's space
    SkinPtr skin;                         // the mesh's bone index i is bind i
    ClipLibraryPtr clips;                 // the file's animations by name
    // Node names from the file: the one holding the skeleton's root bone (its armature) and
    // the first one holding a mesh; empty when the file has none.
    std::string skeleton_name;
    std::string mesh_name;
};

// Reads a model file; "" on success, else the reason.
std::string import_model(const std::string& path, ImportedModel* out);
// The same from bytes in memory; `hint` is the file extension ("gltf", "glb", "fbx").
std::string import_model_memory(const void* data, size_t size, const std::string& hint, ImportedModel* out);

// A scene of the model: a root with a Skeleton3D holding a SkinnedMesh3D when it is
// skinned, else a MeshInstance3D; both named as in the file where it names them.
std::unique_ptr<Node3D> build_model_scene(const ImportedModel& model, const std::string& name = "Model");

}  // namespace virla
