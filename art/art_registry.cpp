#include "art/art_registry.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/scene/weak_ref.h"

namespace virla::art {

namespace {

struct Entry {
    AssetKind kind = AssetKind::MESH;
    ArtRegistry::MeshFactory mesh;
    ArtRegistry::SceneFactory scene;
    ArtRegistry::ClipsFactory clips;
    ArtRegistry::TextureFactory texture;
    std::string glsl;
    // Cached results.
    bool built = false;
    MeshAsset mesh_asset;
    ClipLibraryPtr clip_library;
    TexturePtr texture_value;
    std::shared_ptr<Shader> shader_value;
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
    size_t origins_sweep_at = 64;
    std::unordered_map<uint64_t, Json> metas;
    std::set<std::string> warned;
    bool provider_added = false;
};

// Kept for the whole run (never destroyed, so no asset outlives the engine's tables at exit).
State& state() {
    static State* s = new State;
    return *s;
}

Entry* find(const std::string& path) {
    auto& e = state().entries;
    auto it = e.find(ArtRegistry::key(path));
    return it == e.end() ? nullptr : &it->second;
}

// A real file at a path whose format we cannot read: said once, the stand-in stays.
void note_unloadable(const std::string& key) {
    if (!file_exists(Resources::global_path(std::string(RESOURCE_PREFIX) + key))) return;
    if (!state().warned.insert(key).second) return;
    log::warning("[art] no hay cargador para " + key + ": se usa el modelo hecho en código");
}

Entry& add(const std::string& path, AssetKind kind) {
    State& s = state();
    if (!s.provider_added) {
        s.provider_added = true;
        Resources::add_provider([](const std::string& p) { return ArtRegistry::has(p); });
    }
    Entry& e = s.entries[ArtRegistry::key(path)];
    e = Entry{};
    e.kind = kind;
    return e;
}

void remember_origin(Node* root, const std::string& path) {
    State& s = state();
    if (s.origins.size() >= s.origins_sweep_at) {
        // Drop the roots that died so the table stays as large as the living ones.
        for (auto it = s.origins.begin(); it != s.origins.end();) it = it->second.node.valid() ? std::next(it) : s.origins.erase(it);
        s.origins_sweep_at = std::max<size_t>(64, 2 * s.origins.size());
    }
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
        e->built = true;
        note_unloadable(key(path));
        e->mesh_asset = e->mesh();
        if (e->mesh_asset.mesh) set_mesh_meta(*e->mesh_asset.mesh, e->mesh_asset.meta);
    }
    return e->mesh_asset.mesh ? &e->mesh_asset : nullptr;
}

std::unique_ptr<Node3D> ArtRegistry::instantiate(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::SCENE) return nullptr;
    if (!e->built) {
        e->built = true;
        note_unloadable(key(path));
    }
    std::unique_ptr<Node3D> root = e->scene();
    if (root) remember_origin(root.get(), std::string(RESOURCE_PREFIX) + key(path));
    return root;
}

std::string ArtRegistry::scene_file_of(const Node* node) {
    auto& origins = state().origins;
    for (const Node* n = node; n; n = n->parent()) {
        auto it = origins.find(n);
        if (it == origins.end()) continue;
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
        note_unloadable(key(path));
        e->clip_library = e->clips();
    }
    return e->clip_library;
}

TexturePtr ArtRegistry::texture(const std::string& path) {
    Entry* e = find(path);
    if (!e || e->kind != AssetKind::TEXTURE) return nullptr;
    if (!e->built) {
        e->built = true;
        note_unloadable(key(path));
        e->texture_value = e->texture();
    }
    return e->texture_value;
}

std::shared_ptr<Shader> ArtRegistry::shader(const std::string& path) {
    const std::string k = key(path);
    const std::string real = k.size() > 5 && k.substr(k.size() - 5) == ".glsl" ? k : k + ".glsl";
    if (file_exists(Resources::global_path(std::string(RESOURCE_PREFIX) + real)))
        return Shader::load(std::string(RESOURCE_PREFIX) + real);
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
    if (!meta.is_object() || meta.empty()) {
        state().metas.erase(mesh.id());
        return;
    }
    state().metas[mesh.id()] = std::move(meta);
}

void ArtRegistry::clear() {
    State& s = state();
    s.entries.clear();
    s.metas.clear();
    s.warned.clear();
    s.provider_added = false;
}

}  // namespace virla::art
