/*
 * Maps asset paths to factories and hands out what they make, building on the first request and
 * caching the result in the path's entry. Registration goes through add(), which also hooks the
 * table into Resources as a provider. The getters look the entry up with find(), check its kind,
 * and let a readable real file take the place of the factory. Scenes differ: each request builds a
 * new tree and records its root, so that scene_file_of can later lead from a node back to its
 * path. All of it shares the one State object.
 */
#include "art/art_registry.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/io/image_file.h"
#include "engine/io/model_import.h"
#include "engine/scene/weak_ref.h"

namespace virla::art {

namespace {

// Only the factory that matches `kind` is filled. Calling an empty std::function throws, so each
// getter tests the kind before it touches a factory.
struct Entry {
    AssetKind kind = AssetKind::MESH;
    ArtRegistry::MeshFactory mesh;
    ArtRegistry::SceneFactory scene;
    ArtRegistry::ClipsFactory clips;
    ArtRegistry::TextureFactory texture;
    ArtRegistry::MaterialFactory material;
    std::string glsl;
    // Cached results.
    bool built = false;
    MeshAsset mesh_asset;
    ClipLibraryPtr clip_library;
    TexturePtr texture_value;
    MaterialPtr material_value;
    std::shared_ptr<Shader> shader_value;
    std::shared_ptr<ImportedModel> model;  // a real model file's content, when one was read
};

// The scene file a root made by `instantiate` came from. Keyed by address; the weak
// reference tells a living root from a dead one whose address was reused.
struct Origin {
    WeakRef<Node> node;
    std::string path;
};

struct State {
    std::map<std::string, Entry> entries;
    std::unordered_map<const Node*, Origin> origins;
    // Table size at which the next recorded root first triggers a sweep of the dead ones.
    size_t origins_sweep_at = 64;
    // Keyed by Mesh::id(), so the entries can be found from a mesh alone, without its path.
    std::unordered_map<uint64_t, Json> metas;
    std::set<std::string> warned;
    bool provider_added = false;
};

// Kept for the whole run (never destroyed, so no asset outlives the engine's tables at exit).
State& state() {
    static State* s = new State;
    return *s;
}

// The pointer stays good while other paths are added, because std::map never moves its elements;
// clear() ends its life.
Entry* find(const std::string& path) {
    auto& e = state().entries;
    auto it = e.find(ArtRegistry::key(path));
    return it == e.end() ? nullptr : &it->second;
}

// A dot counts only after the last slash: "x/Body.GLB" gives "glb", while "a.b/c" gives "". The
// unsigned char parameter matters because tolower is undefined for negative values.
std::string lower_extension(const std::string& key) {
    size_t dot = key.rfind('.');
    if (dot == std::string::npos || key.find('/', dot) != std::string::npos) return "";
    std::string e = key.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

bool is_model_format(const std::string& ext) { return ext == "gltf" || ext == "glb" || ext == "fbx"; }

// The real file at an art path, "" when there is none.
std::string real_file(const std::string& key) {
    std::string p = Resources::global_path(std::string(RESOURCE_PREFIX) + key);
    return file_exists(p) ? p : "";
}

void warn_once(const std::string& key, const std::string& text) {
    // One set serves both kinds of warning, so a path is reported once at most, whatever the
    // reason.
    if (!state().warned.insert(key).second) return;
    log::warning(text);
}

// A real file at a path whose format we cannot read: said once, the stand-in stays.
void note_unloadable(const std::string& key) {
    if (real_file(key).empty()) return;
    warn_once(key, "[art] no hay cargador para " + key + ": se usa el modelo hecho en código");
}

// The real model file at the entry's path, read once; null (stand-in used) when there is
// none, its format is no model format, or it fails to load.
const ImportedModel* real_model(Entry& e, const std::string& key) {
    // Only success is remembered here. After a failure it is the caller's `built` flag that
    // prevents another read of the file.
    if (e.model) return e.model.get();
    std::string file = real_file(key);
    if (file.empty()) return nullptr;
    if (!is_model_format(lower_extension(key))) {
        note_unloadable(key);
        return nullptr;
    }
    // Imported into a local first, so a failed read leaves e.model null and the factory is used.
    auto m = std::make_shared<ImportedModel>();
    std::string err = import_model(file, m.get());
    if (!err.empty()) {
        warn_once(key, "[art] no se pudo leer " + key + " (" + err + "): se usa el modelo hecho en código");
        return nullptr;
    }
    log::info("[art] " + key + " se lee del archivo real");
    e.model = std::move(m);
    return e.model.get();
}

Entry& add(const std::string& path, AssetKind kind) {
    State& s = state();
    if (!s.provider_added) {
        s.provider_added = true;
        Resources::add_provider([](const std::string& p) { return ArtRegistry::has(p); });
    }
    Entry& e = s.entries[ArtRegistry::key(path)];
    // Registering a path again starts it over: factory, `built` flag and cached results all go. A
    // MeshAsset pointer handed out earlier still points into this entry and sees an empty mesh
    // until the next mesh() call.
    e = Entry{};
    e.kind = kind;
    return e;
}

void remember_origin(Node* root, const std::string& path) {
    State& s = state();
    if (s.origins.size() >= s.origins_sweep_at) {
        // Drop the roots that died so the table stays as large as the living ones.
        for (auto it = s.origins.begin(); it != s.origins.end();) it = it->second.node.valid() ? std::next(it) : s.origins.erase(it);
        // Doubling keeps sweeps rare: with 50 living roots the next one comes at 100 records, with
        // 10 it comes at 64.
        s.origins_sweep_at = std::max<size_t>(64, 2 * s.origins.size());
    }
    // Plain assignment, so a stale record at a reused address is overwritten.
    s.origins[root] = Origin{root, path};
}

const Json& empty_object() {
    static const Json e = Json::object();
    return e;
}

}  // namespace

std::string ArtRegistry::key(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
    return path;
}

void ArtRegistry::add_mesh(const std::string& path, MeshFactory make) { add(path, AssetKind::MESH).mesh = std::move(make); }
void ArtRegistry::add_scene(const std::string& path, SceneFactory make) {
    add(path, AssetKind::SCENE).scene = std::move(make);
}
void ArtRegistry::add_clips(const std::string& path, ClipsFactory make) {
    add(path, AssetKind::CLIPS).clips = std::move(make);
}
void ArtRegistry::add_texture(const std::string& path, TextureFactory make) {
    add(path, AssetKind::TEXTURE).texture = std::move(make);
}
void ArtRegistry::add_material(const std::string& path, MaterialFactory make) {
    add(path, AssetKind::MATERIAL).material = std::move(make);
}
void ArtRegistry::add_shader(const std::string& path, const std::string& glsl_name) {
    add(path, AssetKind::SHADER).glsl = glsl_name;
}

bool ArtRegistry::has(const std::string& path) { return find(path) != nullptr; }

bool ArtRegistry::kind(const std::string& path, AssetKind* out) {
    const Entry* e = find(path);
    if (!e) return false;
    if (out) *out = e->kind;
    return true;
}

std::vector<std::string> ArtRegistry::paths() {
    std::vector<std::string> out;
    for (const auto& [k, e] : state().entries) out.push_back(k);
    return out;
}

const MeshAsset* ArtRegistry::mesh(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::MESH) return nullptr;
    if (!e->built) {
        // Set before the build, so a factory that yields no mesh is not run again; later calls
        // return null straight away.
        e->built = true;
        if (const ImportedModel* m = real_model(*e, key(path))) {
            e->mesh_asset = MeshAsset{m->mesh, Json::object()};
        } else {
            e->mesh_asset = e->mesh();
            // Also filed under the mesh's id, so mesh_meta can answer for code that holds only the
            // mesh. A mesh from a real file gets no such record.
            if (e->mesh_asset.mesh) set_mesh_meta(*e->mesh_asset.mesh, e->mesh_asset.meta);
        }
    }
    return e->mesh_asset.mesh ? &e->mesh_asset : nullptr;
}

std::unique_ptr<Node3D> ArtRegistry::instantiate(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::SCENE) return nullptr;
    if (!e->built) {
        e->built = true;
        // Called for its side effect of filling e->model; the line below chooses by that field on
        // every call.
        real_model(*e, key(path));
    }
    std::unique_ptr<Node3D> root = e->model ? build_model_scene(*e->model) : e->scene();
    // Stored with the prefix whichever form the caller used, so scene_file_of gives one spelling.
    if (root) remember_origin(root.get(), std::string(RESOURCE_PREFIX) + key(path));
    return root;
}

std::string ArtRegistry::scene_file_of(const Node* node) {
    auto& origins = state().origins;
    for (const Node* n = node; n; n = n->parent()) {
        auto it = origins.find(n);
        if (it == origins.end()) continue;
        // The address alone proves nothing, since a new node may sit where a dead root was; the
        // weak reference must still lead to this very node. Because the walk goes upwards, a scene
        // nested in another reports its own file.
        if (it->second.node.get() == n) return it->second.path;
        origins.erase(it);  // a dead root's address, reused
    }
    return "";
}

ClipLibraryPtr ArtRegistry::clips(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::CLIPS) return nullptr;
    if (!e->built) {
        e->built = true;
        const ImportedModel* m = real_model(*e, key(path));
        e->clip_library = m ? m->clips : e->clips();
    }
    return e->clip_library;
}

TexturePtr ArtRegistry::texture(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::TEXTURE) return nullptr;
    if (!e->built) {
        e->built = true;
        const std::string k = key(path);
        std::string file = real_file(k);
        if (!file.empty() && lower_extension(k) == "png") {
            std::string err = load_image(file, &e->texture_value);
            if (!err.empty()) warn_once(k, "[art] no se pudo leer " + k + " (" + err + "): se usa la textura hecha en código");
        } else {
            // Also reached when there is no file at all, in which case it says nothing.
            note_unloadable(k);
        }
        // Covers a missing file, another format and a failed read alike.
        if (!e->texture_value) e->texture_value = e->texture();
    }
    return e->texture_value;
}

MaterialPtr ArtRegistry::material(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::MATERIAL) return nullptr;
    if (!e->built) {
        e->built = true;
        // Materials have no loader, so a real file at the path only causes the warning.
        note_unloadable(key(path));
        e->material_value = e->material();
    }
    return e->material_value;
}

std::shared_ptr<Shader> ArtRegistry::shader(const std::string& path) {
    const std::string k = key(path);
    // The suffix is added when missing: "a/b" looks for "a/b.glsl". The size test keeps the substr
    // offset from wrapping below zero on short keys.
    const std::string real = k.size() > 5 && k.substr(k.size() - 5) == ".glsl" ? k : k + ".glsl";
    if (file_exists(Resources::global_path(std::string(RESOURCE_PREFIX) + real)))
        return Shader::load(std::string(RESOURCE_PREFIX) + real);
    // Reached only without a real file, so a path nobody registered can still give a shader from
    // disk.
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::SHADER) return nullptr;
    if (!e->shader_value) e->shader_value = Shader::load(e->glsl);
    return e->shader_value;
}

const Json& ArtRegistry::mesh_meta(const Mesh& mesh) {
    auto& m = state().metas;
    auto it = m.find(mesh.id());
    return it == m.end() ? empty_object() : it->second;
}

void ArtRegistry::set_mesh_meta(const Mesh& mesh, Json meta) {
    // Empty or non-object meta removes the record, so the table holds only non-empty objects and
    // mesh_meta answers the rest with the shared empty one.
    if (!meta.is_object() || meta.empty()) {
        state().metas.erase(mesh.id());
        return;
    }
    state().metas[mesh.id()] = std::move(meta);
}

void ArtRegistry::clear() {
    // The origins table is kept, so living scene roots still know their file.
    State& s = state();
    s.entries.clear();
    s.metas.clear();
    s.warned.clear();
    s.provider_added = false;
}

}  // namespace virla::art
