/*
 * Builds two parts of the kitten's look from art metadata. For the tuft, with_tuft picks a mesh
 * from the character's appearance, maps bone names to skin binds and has merge append the vertices
 * to surface 0. For the tail, attach reads a block stored with the body mesh, adds missing bones,
 * swaps in a skin with extra binds and starts a spring chain, which process pushes with two sine
 * forces. merge hands the base's metadata to its result, so attach still finds the tail block on a
 * mesh with a tuft. Two process-wide caches let bodies with the same base share results.
 */
#include "game/character/tuft_tail.h"

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>

#include "art/art_registry.h"
#include "core/defs/appearance_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "game/character/body_shaper.h"
#include "game/services/data_registry.h"

namespace virla {

namespace {

// Art metadata comes from files: a missing or mistyped value reads as its fallback.
const Json& member(const Json& obj, const char* key) {
    // One shared null value stands for a missing key, so lookups can be nested without checks. The
    // result is a reference into `obj` or to this static, so `obj` must outlive it.
    static const Json none;
    if (!obj.is_object()) return none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

std::string text_of(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Numbers of a list of exactly `n` numbers into `out`; false (and `out` untouched) otherwise.
bool numbers_of(const Json& list, std::size_t n, float* out) {
    if (!list.is_array() || list.size() != n) return false;
    for (const auto& v : list)
        if (!v.is_number()) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = list[i].get<float>();
    return true;
}


constexpr const char* BODY = "gatito";

struct CachedTuft {
    // Weak, so this field does not keep the base alive; after the base is gone lock() gives null
    // and the entry stops matching.
    std::weak_ptr<Mesh> base;
    MeshPtr mesh;
};

std::unordered_map<std::string, CachedTuft>& tuft_cache() {
    // Allocated once and never freed, so the cached meshes are not destroyed along with the
    // program's other statics at exit.
    static auto& c = *new std::unordered_map<std::string, CachedTuft>();
    return c;
}

struct CachedTail {
    std::weak_ptr<Skin> base;
    SkinPtr skin;
};

// The key is a bare address, which a new skin can receive after an old one is freed. The weak
// pointer in the entry tells the two apart.
std::unordered_map<const Skin*, CachedTail>& tail_cache() {
    static auto& c = *new std::unordered_map<const Skin*, CachedTail>();
    return c;
}

float random_phase() {
    // The seed is fixed, so the sequence of phases is the same in each run, while successive tails
    // still get different values from it.
    static std::mt19937 gen(0x7a11u);
    return std::uniform_real_distribution<float>(0.0f, 6.2831853f)(gen);
}

}  // namespace

// --- Tuft ---

std::map<std::string, int> KittenTuft::bind_indices(const SkinnedMesh3D* body) {
    std::map<std::string, int> out;
    if (!body || !body->skin()) return out;
    // The skeleton is needed just for binds that carry a bone number and no name; without one such
    // binds are left out of the map.
    const auto* skeleton = dynamic_cast<const Skeleton3D*>(body->parent());
    const Skin& skin = *body->skin();
    for (int i = 0; i < skin.bind_count(); ++i) {
        const Skin::Bind& b = skin.bind(i);
        std::string name = b.name;
        if (name.empty() && skeleton && b.bone >= 0 && b.bone < skeleton->bone_count()) name = skeleton->bone_name(b.bone);
        // emplace keeps an existing entry, so when two binds name the same bone the lower index
        // wins.
        if (!name.empty()) out.emplace(name, i);
    }
    return out;
}

MeshPtr KittenTuft::with_tuft(const MeshPtr& base, const CharacterState& character, const SkinnedMesh3D* body) {
    const DataRegistry* reg = DataRegistry::instance;
    if (!base || !reg || !reg->appearance) return base;
    const Json& opt = reg->appearance->option("tuft", BODY, character.tuft);
    const std::string path = opt.is_object() && opt.contains("mesh") && opt["mesh"].is_string() ? opt["mesh"].get<std::string>() : "";
    // A worn head item leaves the base as it is, before any cache or mesh lookup.
    if (path.empty() || character.inventory.equipped_item("head")) return base;
    const auto binds = bind_indices(body);
    auto head = binds.find(BONE);
    const int head_bind = head == binds.end() ? -1 : head->second;
    // The head bind is part of the key because the merged vertices store bind numbers: the same
    // mesh and tuft under a skin with Head at 7 instead of 5 need another result.
    const std::string key = strf("%d|%s|%d", {static_cast<unsigned long long>(base->id()), path, head_bind});
    auto& cache = tuft_cache();
    auto it = cache.find(key);
    if (it != cache.end() && it->second.base.lock() == base) return it->second.mesh;
    const art::MeshAsset* tuft = art::ArtRegistry::mesh(path);
    MeshPtr out;
    // A failed merge is cached too, with the base as its result, so the warning is logged once per
    // key and not on each call.
    if (!tuft || !tuft->mesh || tuft->mesh->surface_count() < 1 || head_bind < 0 || base->surface_count() < 1) {
        log::warning(strf("[look] no se puede sumar el mechón %s al gatito", {path}));
        out = base;
    } else {
        out = merge(base, tuft->mesh, binds);
    }
    cache[key] = CachedTuft{base, out};
    return out;
}

MeshPtr KittenTuft::merge(const MeshPtr& base, const MeshPtr& tuft, const std::map<std::string, int>& bind_indices) {
    auto out = std::make_shared<Mesh>();
    const Surface& t = tuft->surface(0);
    const Json& meta = art::ArtRegistry::mesh_meta(*tuft);
    std::vector<std::string> names;
    // Positions matter here: entry i names the tuft's own bind i. A non-string entry becomes an
    // empty name instead of being dropped, which would shift the ones after it.
    if (meta.is_object() && meta.contains("bind_names") && meta["bind_names"].is_array())
        for (const auto& n : meta["bind_names"]) names.push_back(n.is_string() ? n.get<std::string>() : std::string());
    auto head_it = bind_indices.find(BONE);
    const int head = head_it == bind_indices.end() ? 0 : head_it->second;
    // Translates a bind number of the tuft into one of the body, by name. With Head at 5 and names
    // {"Head", "Ear"}, 0 gives 5; 1 gives the body's "Ear" bind, or 5 if it has none; 9 is out of
    // range and gives 5.
    auto bind_of = [&](int i) {
        const std::string& name = i >= 0 && i < static_cast<int>(names.size()) ? names[i] : std::string(BONE);
        auto it = bind_indices.find(name);
        return static_cast<uint16_t>(it == bind_indices.end() ? head : it->second);
    };
    const size_t tn = t.positions.size();
    // Both arrays must match the vertex count; otherwise the whole tuft is bound rigidly to the
    // head.
    const bool skinned = t.bones.size() == tn && t.weights.size() == tn && tn > 0;

    for (int si = 0; si < base->surface_count(); ++si) {
        Surface s = base->surface(si);
        if (si == 0 && tn > 0) {
            const size_t n = s.positions.size();
            // Finds the base vertex closest to the tuft's first vertex. Its colour is given to the
            // whole tuft, so the tuft takes the colour of the spot it grows from. Squared
            // distances are enough for the comparison.
            size_t nearest = 0;
            float best = 1e30f;
            for (size_t v = 0; v < n; ++v) {
                const glm::vec3 d = s.positions[v] - t.positions[0];
                const float dd = glm::dot(d, d);
                if (dd < best) {
                    best = dd;
                    nearest = v;
                }
            }
            for (size_t v = 0; v < tn; ++v) {
                s.positions.push_back(t.positions[v]);
                // An attribute is appended just where the base already has it, with a default if
                // the tuft lacks it. That keeps the arrays of the surface equally long.
                if (!s.normals.empty()) s.normals.push_back(v < t.normals.size() ? t.normals[v] : glm::vec3(0, 1, 0));
                if (!s.uvs.empty()) s.uvs.push_back(v < t.uvs.size() ? t.uvs[v] : glm::vec2(0.0f));
                if (!s.colors.empty()) s.colors.push_back(n > 0 ? s.colors[nearest] : Color(1.0f));
                if (!s.bones.empty()) {
                    if (skinned) {
                        const auto& b = t.bones[v];
                        s.bones.emplace_back(bind_of(b.x), bind_of(b.y), bind_of(b.z), bind_of(b.w));
                    } else {
                        s.bones.emplace_back(static_cast<uint16_t>(head), 0, 0, 0);
                    }
                }
                if (!s.weights.empty()) s.weights.push_back(skinned ? t.weights[v] : glm::vec4(1, 0, 0, 0));
            }
            // If either side is indexed the result must be: an unindexed base first gets the plain
            // run 0..n-1. With neither indexed, the appended positions are enough and no list is
            // made.
            if (!s.indices.empty() || !t.indices.empty()) {
                if (s.indices.empty())
                    for (size_t v = 0; v < n; ++v) s.indices.push_back(static_cast<uint32_t>(v));
                if (t.indices.empty()) {
                    for (size_t v = 0; v < tn; ++v) s.indices.push_back(static_cast<uint32_t>(n + v));
                } else {
                    // Tuft indices count from its own first vertex, so they move up by the base's
                    // count: with n = 100, the triangle 0, 1, 2 becomes 100, 101, 102.
                    for (uint32_t i : t.indices) s.indices.push_back(static_cast<uint32_t>(n) + i);
                }
            }
        }
        out->add_surface(std::move(s));
    }
    // The tail description lives in the mesh metadata, so without this copy a kitten with a tuft
    // would lose its tail in attach.
    art::ArtRegistry::set_mesh_meta(*out, art::ArtRegistry::mesh_meta(*base));
    return out;
}

// --- Tail ---

KittenTail::KittenTail() : Node(SWAY), phase_(random_phase()) {}

glm::mat4 KittenTail::read_transform(const Json& value) {
    glm::mat4 m(1.0f);
    if (value.is_array() && value.size() == 16) {
        float* p = glm::value_ptr(m);
        // An element that is not a number reads as 0, not as the identity's value at that place.
        for (int i = 0; i < 16; ++i) p[i] = value[i].is_number() ? value[i].get<float>() : 0.0f;
        return m;
    }
    float r[4], p[3];
    // The data stores x, y, z, w while the glm constructor takes w first. This assignment replaces
    // the whole matrix, so the position has to be written after it. Either part may be missing,
    // and with neither the result is the identity.
    if (numbers_of(member(value, "rotation"), 4, r)) m = glm::mat4_cast(glm::quat(r[3], r[0], r[1], r[2]));
    if (numbers_of(member(value, "position"), 3, p)) m[3] = glm::vec4(p[0], p[1], p[2], 1.0f);
    return m;
}

SkinPtr KittenTail::skin_with_tail(const SkinPtr& base, const Json& tail) {
    if (!base || !tail.is_object() || !tail.contains("binds") || !tail["binds"].is_array()) return base;
    const Json& binds = tail["binds"];
    const int b = base->bind_count();
    const Json& bind_base = member(tail, "bind_base");
    // The number of binds the body must have before the tail's are added. A missing, non-integer
    // or out-of-range value reads as 0.
    const int k = bind_base.is_number_integer() && bind_base.get<std::int64_t>() >= 0 && bind_base.get<std::int64_t>() <= 65535
                      ? static_cast<int>(bind_base.get<std::int64_t>())
                      : 0;
    const int m = static_cast<int>(binds.size());
    if (m == 0) return base;
    const std::string first = text_of(binds[0], "name");
    // Recognises a skin that already holds the tail. With k = 20 and m = 5, a skin of 25 binds
    // whose bind 20 has the first tail name is returned as it is; one of 20 is extended; one of 23
    // is refused with a warning.
    if (b == k + m && base->bind(k).name == first) return base;
    if (b != k) {
        log::warning(strf("[look] el Skin del cuerpo tiene %d binds y la cola espera %d: queda sin cola con huesos", {b, k}));
        return base;
    }
    auto& cache = tail_cache();
    auto it = cache.find(base.get());
    if (it != cache.end() && it->second.base.lock() == base) return it->second.skin;
    // Works on a copy because the base skin may be shared by other bodies.
    SkinPtr out = base->copy();
    for (const auto& bind : binds) out->add_bind(text_of(bind, "name"), read_transform(member(bind, "pose")));
    cache[base.get()] = CachedTail{base, out};
    return out;
}

void KittenTail::attach(SkinnedMesh3D* body, const MeshPtr& mesh) {
    auto* skeleton = body ? dynamic_cast<Skeleton3D*>(body->parent()) : nullptr;
    if (!skeleton) return;
    Json tail;
    if (mesh) {
        const Json& meta = art::ArtRegistry::mesh_meta(*mesh);
        if (meta.is_object() && meta.contains(META)) tail = meta[META];
    }
    auto* sway = dynamic_cast<KittenTail*>(skeleton->find_child(SWAY));
    const bool has_tail = tail.is_object() && tail.contains("bones") && tail["bones"].is_array() && !tail["bones"].empty();
    if (!has_tail) {
        if (sway) sway->set_enabled(false);
        return;
    }
    for (const auto& entry : tail["bones"]) {
        const std::string name = text_of(entry, "name");
        // Bones already in the skeleton are skipped, so attaching again adds no duplicates and
        // leaves their rest and pose alone.
        if (name.empty() || skeleton->find_bone(name) >= 0) continue;
        const int bone = skeleton->add_bone(name);
        if (bone < 0) continue;
        // The parent is looked up by name at this moment, so it must already be in the skeleton or
        // stand earlier in the list than its child.
        const int parent = skeleton->find_bone(text_of(entry, "parent"));
        skeleton->set_bone_parent(bone, parent);
        skeleton->set_bone_rest(bone, read_transform(member(entry, "rest")));
        skeleton->reset_bone_pose(bone);
    }
    SkinPtr base = body->skin();
    // While the body wears a skin made by the shaper, the tail check runs on the skin that one
    // came from. If that already has the tail, skin_with_tail returns it unchanged and the shaped
    // skin stays on the body.
    if (const BodyShaper::Metas* m = BodyShaper::metas(body); m && m->shaped_skin == base && m->base_skin) base = m->base_skin;
    if (base) {
        SkinPtr tailed = skin_with_tail(base, tail);
        if (tailed != base) body->set_skin(tailed);
    }
    if (!sway) {
        // The spring is built once, with the sway node. Later calls find the node by name and just
        // switch it on again.
        sway = skeleton->add_child(std::make_unique<KittenTail>());
        sway->build_spring_(skeleton, tail);
    }
    sway->set_enabled(true);
}

// Needs a non-empty "bones" array, which attach checks first, since front() and back() are used on
// it.
void KittenTail::build_spring_(Skeleton3D* skeleton, const Json& tail) {
    const Json& bones = tail["bones"];
    auto spring = std::make_unique<SpringBoneSimulator3D>(SPRING);
    SpringChain chain;
    chain.root_bone = text_of(bones.front(), "name");
    chain.end_bone = text_of(bones.back(), "name");
    const Json& given = member(tail, "length");
    const float length = given.is_number() ? given.get<float>() : 0.0f;
    // The total length is shared evenly over the bones: 0.4 over 4 bones gives 0.1. Without a
    // length it is 0.
    chain.end_length = length / static_cast<float>(bones.size());
    chain.stiffness = STIFFNESS;
    for (int i = 0; i <= 8; ++i) {
        const float t = i / 8.0f;
        const float s = t * t * (3.0f - 2.0f * t);
        // Nine points of a smoothstep falling from 1 to TIP_SOFTNESS: at t = 0.5, s is 0.5 and the
        // value is 1 - 0.65 * 0.5 = 0.675.
        chain.stiffness_curve.add_point(t, 1.0f + (TIP_SOFTNESS - 1.0f) * s);
    }
    chain.drag = DRAG;
    chain.radius = RADIUS;
    spring->add_chain(std::move(chain));
    // The skeleton owns the simulator; spring_ is a plain pointer to it.
    spring_ = skeleton->add_child(std::move(spring));
}

void KittenTail::set_enabled(bool on) {
    enabled_ = on;
    set_process(on);
    if (spring_) spring_->active = on;
}

void KittenTail::process(double delta) {
    if (!enabled_ || !spring_ || spring_->chain_count() == 0) return;
    // The phase counts seconds, not radians; the periods below turn it into angles.
    phase_ += static_cast<float>(delta);
    auto* skeleton = dynamic_cast<Skeleton3D*>(parent());
    if (!skeleton) return;
    const glm::mat3 basis = skeleton->global_basis();
    glm::vec3 side = basis[0], back = -basis[2];
    // Unit length keeps the force independent of the skeleton's scale; the check avoids dividing
    // by zero when an axis is collapsed.
    if (glm::length(side) > 1e-9f) side = glm::normalize(side);
    if (glm::length(back) > 1e-9f) back = glm::normalize(back);
    const float tau = 6.2831853f;
    // With a phase of 0.9 s the side force is at its peak of 0.24, a quarter of 3.6 s. The two
    // periods line up again after 190.8 s, so the idle path takes long to repeat.
    spring_->chain(0).external_force = side * (std::sin(tau * phase_ / SWAY_PERIOD_SIDE) * SWAY_FORCE_SIDE) +
                                       back * (std::sin(tau * phase_ / SWAY_PERIOD_BACK) * SWAY_FORCE_BACK);
}

}  // namespace virla
