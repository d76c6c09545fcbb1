#pragma once
// The art registry: asset paths the game and the data name, each mapped to a factory
// that makes its stand-in in code. Results are built on first use and kept for the run.
// A real file under the root at the same path wins where we have a loader for its format:
// glTF/GLB and FBX models (meshes, scenes and clips), PNG images and GLSL shaders; a file
// of any other format, or one that fails to load, leaves the stand-in (with a warning).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/util/json.h"
#include "engine/anim/clip.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/scene/node3d.h"

namespace virla::art {

enum class AssetKind { MESH, SCENE, CLIPS, TEXTURE, SHADER, MATERIAL };

// A mesh with the meta entries the art pipeline writes on it ("kitten_tail",
// "bind_names", "bones"); `meta` is a JSON object, empty when it has none.
struct MeshAsset {
    MeshPtr mesh;
    Json meta = Json::object();
};

class ArtRegistry {
public:
    using MeshFactory = std::function<MeshAsset()>;
    using SceneFactory = std::function<std::unique_ptr<Node3D>()>;
    using ClipsFactory = std::function<ClipLibraryPtr()>;
    using TextureFactory = std::function<TexturePtr()>;
    using MaterialFactory = std::function<MaterialPtr()>;

    // Paths are keyed without the "res://" prefix; either form is accepted everywhere.
    static void add_mesh(const std::string& path, MeshFactory make);
    static void add_scene(const std::string& path, SceneFactory make);
    static void add_clips(const std::string& path, ClipsFactory make);
    static void add_texture(const std::string& path, TextureFactory make);
    static void add_material(const std::string& path, MaterialFactory make);
    // A shader path served by one of our GLSL files under assets/shaders (name without ".glsl").
    static void add_shader(const std::string& path, const std::string& glsl_name);

    // Whether a stand-in is registered at the path.
    static bool has(const std::string& path);
    // The kind registered at the path; false when none.
    static bool kind(const std::string& path, AssetKind* out);
    static std::vector<std::string> paths();

    // The cached asset (built on first use); null / empty when nothing is registered there
    // or the factory is of another kind.
    static const MeshAsset* mesh(const std::string& path);
    // A fresh copy of the scene (meshes and materials shared between copies); its root
    // remembers the file it came from (see scene_file_of).
    static std::unique_ptr<Node3D> instantiate(const std::string& path);
    // The scene file ("res://" form) of the nearest node among `node` and its ancestors
    // that `instantiate` returned as a root; "" for none.
    static std::string scene_file_of(const Node* node);
    static ClipLibraryPtr clips(const std::string& path);
    static TexturePtr texture(const std::string& path);
    // The shared material (built on first use); callers that change it copy it first.
    static MaterialPtr material(const std::string& path);
    // A real .glsl file at the path wins; else the registered one.
    static std::shared_ptr<Shader> shader(const std::string& path);

    // Meta entries of a mesh made by the art set (empty object for any other mesh).
    static const Json& mesh_meta(const Mesh& mesh);
    static void set_mesh_meta(const Mesh& mesh, Json meta);

    // Forgets every registration and cached result (tests).
    static void clear();

    // "res://a/b" and "a/b" both give "a/b".
    static std::string key(const std::string& path);
};

}  // namespace virla::art
