/*
 * Fits a kitten's skins to its body shape. The apply method turns sliders and sex into a shape,
 * and set_shape scales the model node by height and runs reshape over the skeleton's children, now
 * and whenever a new one enters. A reshaped mesh wears a copy of its skin with rewritten bind
 * poses. A side table remembers the skin it came from, so a later shape starts from that base and
 * not from an already scaled copy.
 */
#include "game/character/body_shaper.h"

#include <cmath>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "core/defs/appearance_def.h"
#include "core/rules/character_state.h"
#include "game/services/data_registry.h"

namespace virla {

const std::map<std::string, glm::vec3> BodyShaper::PIVOTS = {
    {"Chest", glm::vec3(0.0f, 0.0f, -0.13f)},
    {"UpperChest", glm::vec3(0.0f, 0.0f, -0.12f)},
};

const std::map<std::string, std::string> BodyShaper::FOLLOWERS = {
    {"LeftEye", "Head"}, {"RightEye", "Head"}, {"LeftEar", "Head"}, {"RightEar", "Head"}, {"Jaw", "Head"},
};

namespace {

constexpr const char* BODY = "gatito";

struct MetaEntry {
    WeakRef<SkinnedMesh3D> mesh;
    BodyShaper::Metas metas;
};

// Keyed by raw address, which a new mesh may reuse after the old one is gone. The weak reference
// in the entry lets metas() notice this and drop the stale record.
std::unordered_map<const SkinnedMesh3D*, MetaEntry>& meta_table() {
    static std::unordered_map<const SkinnedMesh3D*, MetaEntry> t;
    return t;
}

// The base is held weakly, so the cache does not keep a skin alive that no mesh uses any more.
struct CachedSkin {
    std::weak_ptr<Skin> base;
    SkinPtr shaped;
};

std::unordered_map<std::string, CachedSkin>& skin_cache() {
    static auto& c = *new std::unordered_map<std::string, CachedSkin>();
    return c;
}

bool is_one(const glm::vec3& s) {
    return std::abs(s.x - 1.0f) < 1e-4f && std::abs(s.y - 1.0f) < 1e-4f && std::abs(s.z - 1.0f) < 1e-4f;
}

}  // namespace

const BodyShaper::Metas* BodyShaper::metas(const SkinnedMesh3D* mesh) {
    auto& t = meta_table();
    auto it = t.find(mesh);
    if (it == t.end()) return nullptr;
    if (it->second.mesh.get() != mesh) {
        t.erase(it);
        return nullptr;
    }
    return &it->second.metas;
}

void BodyShaper::set_metas(SkinnedMesh3D* mesh, const Metas& metas) {
    if (mesh) meta_table()[mesh] = MetaEntry{mesh, metas};
}

void BodyShaper::clear_metas(SkinnedMesh3D* mesh) { meta_table().erase(mesh); }

int BodyShaper::cache_count() { return static_cast<int>(skin_cache().size()); }

void BodyShaper::apply(SkinnedMesh3D* body, const CharacterState& character) {
    BodyShape shape;
    const DataRegistry* reg = DataRegistry::instance;
    if (reg && reg->appearance) {
        BodyShape::SliderValues values;
        for (const auto& [k, v] : character.shape) values[k] = v;
        shape = BodyShape::of(*reg->appearance, BODY, character.sex, values);
    }
    set_shape(body, shape);
}

void BodyShaper::set_shape(SkinnedMesh3D* body, const BodyShape& shape) {
    shape_ = shape;
    if (!body) return;
    auto* skeleton = dynamic_cast<Skeleton3D*>(body->parent());
    if (!skeleton) return;
    // The base scale is read just once per skeleton. Heights of 1.1 and then 1.2 on a base of 1.0
    // therefore give 1.2, not 1.32.
    if (skeleton_.get() != skeleton) {
        if (Skeleton3D* old = skeleton_.get()) old->child_entered.disconnect(watch_);
        skeleton_ = skeleton;
        auto* model = dynamic_cast<Node3D*>(skeleton->parent());
        model_ = model;
        base_scale_ = model ? model->scale() : glm::vec3(1.0f);
        watch_ = skeleton->child_entered.connect(this, [this](Node* child) { reshape(child); });
    }
    if (Node3D* model = model_.get()) model->set_scale(base_scale_ * static_cast<float>(shape_.height));
    for (const auto& child : skeleton->children()) reshape(child.get());
}

void BodyShaper::reshape(Node* node) {
    auto* mesh = dynamic_cast<SkinnedMesh3D*>(node);
    if (!mesh || !mesh->skin()) return;
    SkinPtr base = mesh->skin();
    // Go back to the base only while the mesh still wears the skin put on here. If another skin
    // was assigned since, that one is the new base.
    if (const Metas* m = metas(mesh); m && m->shaped_skin == base && m->base_skin) base = m->base_skin;
    SkinPtr skin = skin_for(base, shape_, skeleton_.get());
    mesh->set_skin(skin);
    if (skin == base) {
        clear_metas(mesh);
    } else {
        set_metas(mesh, Metas{skin, base});
    }
}

SkinPtr BodyShaper::skin_for(const SkinPtr& base, const BodyShape& shape, const Skeleton3D* skeleton) {
    const std::string shape_key = shape.key();
    if (!base || shape_key.empty()) return base;
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(base.get())) + "|" + shape_key;
    auto& cache = skin_cache();
    auto it = cache.find(key);
    // The key holds an address that a later skin could reuse, so a hit counts only if the weak
    // pointer still leads to this very base.
    if (it != cache.end() && it->second.base.lock() == base) return it->second.shaped;
    // A full cache is emptied whole; meshes keep their skins through their own pointers. Replacing
    // a stale entry adds no key, so it needs no room.
    if (it == cache.end() && static_cast<int>(cache.size()) >= CACHE_SIZE) cache.clear();
    SkinPtr shaped = shaped_skin(base, shape, skeleton);
    cache[key] = CachedSkin{base, shaped};
    return shaped;
}

SkinPtr BodyShaper::shaped_skin(const SkinPtr& base, const BodyShape& shape, const Skeleton3D* skeleton) {
    SkinPtr out = base->copy();
    const auto name_of = [&](const Skin::Bind& b) {
        if (b.name.empty() && skeleton && b.bone >= 0 && b.bone < skeleton->bone_count()) return skeleton->bone_name(b.bone);
        return b.name;
    };
    // The scale of a bone in its own space, about its pivot; none when the shape leaves it be.
    const auto scale_of = [&](const std::string& name, glm::mat4& scale) {
        auto it = shape.bones.find(name);
        if (it == shape.bones.end()) return false;
        const glm::vec3 s(it->second.x, it->second.y, it->second.z);
        if (is_one(s)) return false;
        auto p = PIVOTS.find(name);
        const glm::vec3 pivot = p == PIVOTS.end() ? glm::vec3(0.0f) : p->second;
        scale = glm::mat4(1.0f);
        scale[0][0] = s.x;
        scale[1][1] = s.y;
        scale[2][2] = s.z;
        // Keeps the pivot in place. For Chest with a z scale of 1.2 the shift is -0.13 + 0.156 =
        // 0.026, and z = -0.13 maps to -0.156 + 0.026 = -0.13.
        scale[3] = glm::vec4(pivot - s * pivot, 1.0f);
        return true;
    };
    std::map<std::string, glm::mat4> poses;
    // Taken from the base, because the loop below rewrites the poses in the copy and a follower
    // needs its lead's unscaled one. The first of several binds with one name wins.
    for (int i = 0; i < base->bind_count(); ++i) poses.emplace(name_of(base->bind(i)), base->bind(i).pose);
    for (int i = 0; i < out->bind_count(); ++i) {
        const Skin::Bind& b = out->bind(i);
        const std::string name = name_of(b);
        glm::mat4 scale;
        if (scale_of(name, scale)) {
            out->set_bind_pose(i, scale * b.pose);
            continue;
        }
        // The eyes, ears and jaw sit on the head: they move and grow with it, or a big
        // head's surface would swallow them.
        auto f = FOLLOWERS.find(name);
        if (f == FOLLOWERS.end() || !scale_of(f->second, scale)) continue;
        auto lead = poses.find(f->second);
        if (lead == poses.end()) continue;
        // Read from right to left: into the lead's space, scale there, back to mesh space, then
        // the follower's own bind pose.
        out->set_bind_pose(i, b.pose * glm::inverse(lead->second) * scale * lead->second);
    }
    return out;
}

}  // namespace virla
