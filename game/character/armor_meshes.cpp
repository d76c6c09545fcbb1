/*
 * Builds one skinned mesh per item, body scene and body kind by merging the item's small part
 * meshes into a single surface. build looks up its cache and on a miss calls assemble, which runs
 * each fitting piece through Builder, once more if it is mirrored. Vertices are placed in skeleton
 * space on the standing pose from reference_pose, and the skin's binds are the inverses of that
 * same pose, so the two must stay in step. Colours are baked into the vertices, while the material
 * is cached separately, per item only. Instances share the cached mesh, skin and material, so
 * editing one of these affects every wearer.
 */
#include "game/character/armor_meshes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "core/defs/humanoid_bones.h"
#include "core/util/format.h"
#include "engine/io/files.h"
#include "game/character/mesh_tools.h"

namespace virla {

namespace {

Color to_color(const DataColor& c) { return Color(c.r, c.g, c.b, 1.0f); }
glm::vec3 to_vec(const DataVec3& v) { return glm::vec3(v.x, v.y, v.z); }
// Black, or anything below it, stands for an item without glow.
bool is_black(const DataColor& c) { return c.r <= 0.0f && c.g <= 0.0f && c.b <= 0.0f; }

struct Built {
    // Weak, so the cache doesn't keep the item alive. The cache keys hold the item's address, and
    // comparing the locked pointer with the caller's item tells a stale entry from a current one
    // when an address is used again.
    std::weak_ptr<const ItemDef> def;
    MeshPtr mesh;
    SkinPtr skin;
};

struct Materials {
    std::weak_ptr<const ItemDef> def;
    MaterialPtr material;
};

std::unordered_map<std::string, Built>& built_cache() {
    // The map is allocated once and never deleted, so its entries are not destroyed during static
    // teardown at exit.
    static auto& c = *new std::unordered_map<std::string, Built>();
    return c;
}
std::unordered_map<const ItemDef*, Materials>& material_cache() {
    static auto& c = *new std::unordered_map<const ItemDef*, Materials>();
    return c;
}
std::unordered_map<std::string, std::vector<glm::mat4>>& pose_cache() {
    static auto& c = *new std::unordered_map<std::string, std::vector<glm::mat4>>();
    return c;
}

struct Builder {
    Skeleton3D& skeleton;
    const std::string& body;
    const std::vector<glm::mat4>& pose;
    SkinPtr skin = std::make_shared<Skin>();
    Surface surface;
    std::map<std::string, int> binds;

    // Gives each bone one bind, shared by all the pieces that use it. The bind matrix is the
    // inverse of the bone's standing transform, so a skeleton in that pose leaves the vertices
    // exactly where add_piece put them.
    int bind_index(const std::string& bone) {
        auto it = binds.find(bone);
        if (it != binds.end()) return it->second;
        const int b = skeleton.find_bone(bone);
        const int index = skin->bind_count();
        skin->add_bind(bone, b >= 0 ? glm::inverse(pose[b]) : glm::mat4(1.0f));
        binds[bone] = index;
        return index;
    }

    void add_piece(const ItemPiece& piece, const std::array<Color, 5>& palette, bool mirrored) {
        const std::string bone = mirrored ? ArmorPieces::mirror_bone(piece.bone) : piece.bone;
        if (skeleton.find_bone(bone) < 0) return;
        const art::MeshAsset* asset = art::ArtRegistry::mesh(ArmorPieces::mesh_path(piece.mesh, body));
        if (!asset || !asset->mesh || asset->mesh->surface_count() < 1) return;
        const Surface& part = asset->mesh->surface(0);
        const size_t n = part.positions.size();
        // Positions, normals, colours and uvs are read by the same index below, so a part with
        // arrays of unequal length is left out whole.
        if (n == 0 || part.normals.size() != n || part.colors.size() != n || part.uvs.size() != n) return;
        const Json& meta = asset->meta;
        const bool bent = meta.is_object() && meta.contains("bones") && meta["bones"].is_array();
        if (bent && (part.bones.size() != n || part.weights.size() != n)) return;

        const glm::mat4 P = ArmorPieces::placement(piece, skeleton, pose, mirrored);
        const glm::mat3 B(P);
        const glm::vec3 o(P[3]);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale,
        // where B itself would tilt them.
        const glm::mat3 N = glm::transpose(glm::inverse(B));

        // Maps the part's own bone numbers, which count along the meta list, to binds of the
        // merged skin. A listed bone the skeleton lacks falls back to the piece's bone, which
        // keeps the later numbers aligned.
        std::vector<int> slots;
        if (bent) {
            for (const auto& name : meta["bones"]) {
                std::string listed = name.is_string() ? name.get<std::string>() : std::string();
                if (mirrored) listed = ArmorPieces::mirror_bone(listed);
                if (skeleton.find_bone(listed) < 0) listed = bone;
                slots.push_back(bind_index(listed));
            }
            if (slots.empty()) slots.push_back(bind_index(bone));
        } else {
            slots.push_back(bind_index(bone));
        }
        // A number outside the list takes the nearest entry: with two listed bones, 5 becomes 1.
        auto slot = [&](int i) { return static_cast<uint16_t>(slots[std::clamp(i, 0, static_cast<int>(slots.size()) - 1)]); };

        // Indices of this part start after the vertices of the pieces already merged.
        const uint32_t base = static_cast<uint32_t>(surface.positions.size());
        for (size_t v = 0; v < n; ++v) {
            surface.positions.push_back(B * part.positions[v] + o);
            glm::vec3 nn = N * part.normals[v];
            surface.normals.push_back(glm::length(nn) > 1e-12f ? glm::normalize(nn) : glm::vec3(0, 1, 0));
            if (bent) {
                const glm::u16vec4& bi = part.bones[v];
                surface.bones.emplace_back(slot(bi.x), slot(bi.y), slot(bi.z), slot(bi.w));
                surface.weights.push_back(part.weights[v]);
            } else {
                surface.bones.emplace_back(slot(0), 0, 0, 0);
                surface.weights.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
            }
            const Color& c = palette[ArmorPieces::channel_of(part.uvs[v].x)];
            // The part's red vertex channel is a brightness factor: a palette value of 0.8 with a
            // shade of 0.5 is stored as 0.4.
            const float shade = part.colors[v].r;
            surface.colors.emplace_back(c.r * shade, c.g * shade, c.b * shade, 1.0f);
            // The uvs are still needed after the colours are baked, since the glow mask is sampled
            // through them.
            surface.uvs.push_back(part.uvs[v]);
        }
        // A negative determinant means the placement reflects the part and reverses its winding,
        // so the last two corners of each triangle are swapped. The test covers a mirrored piece
        // as well as a negative scale in the item; with both on one axis they cancel out.
        const bool flip = glm::determinant(B) < 0.0f;
        if (part.indices.empty()) {
            for (size_t i = 0; i + 2 < n; i += 3) {
                const uint32_t a = base + static_cast<uint32_t>(i);
                surface.indices.insert(surface.indices.end(), {a, flip ? a + 2 : a + 1, flip ? a + 1 : a + 2});
            }
        } else {
            for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
                const uint32_t a = base + part.indices[i], b = base + part.indices[i + 1], c = base + part.indices[i + 2];
                surface.indices.insert(surface.indices.end(), {a, flip ? c : b, flip ? b : c});
            }
        }
    }
};

Built assemble(const ItemDefPtr& def, Skeleton3D& skeleton, const std::string& body) {
    Builder b{skeleton, body, ArmorPieces::reference_pose(skeleton), std::make_shared<Skin>(), Surface{}, {}};
    const bool glows = !is_black(def->model_glow);
    for (const ItemPiece& piece : def->model_pieces) {
        if (!ArmorPieces::fits(piece, body)) continue;
        std::array<Color, 5> palette;
        // A tint replaces the plate colour of this piece only; the other channels come from the
        // item.
        palette[ArmorPieces::PLATE] = piece.tint ? to_color(*piece.tint) : to_color(def->model_plate);
        palette[ArmorPieces::TRIM] = to_color(def->model_trim);
        // Without a glow colour, the glow cells blend in with the trim instead of turning black.
        palette[ArmorPieces::GLOW] = glows ? to_color(def->model_glow) : to_color(def->model_trim);
        palette[ArmorPieces::DARK] = ArmorPieces::DARK_COLOR;
        palette[ArmorPieces::CLOTH] = to_color(def->model_cloth);
        b.add_piece(piece, palette, false);
        if (piece.mirror) b.add_piece(piece, palette, true);
    }
    Built out;
    out.def = def;
    // An empty result is cached too, so build returns null for this item and body without
    // assembling again.
    if (b.surface.positions.empty()) return out;
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(std::move(b.surface));
    out.mesh = mesh;
    out.skin = b.skin;
    return out;
}

}  // namespace

std::string ArmorPieces::mirror_bone(const std::string& bone) {
    if (bone.rfind("Left", 0) == 0) return "Right" + bone.substr(4);
    if (bone.rfind("Right", 0) == 0) return "Left" + bone.substr(5);
    return bone;
}

int ArmorPieces::channel_of(float u) {
    // Each cell is an eighth of the u axis: 0.3 * 8 = 2.4 gives channel 2, GLOW. The clamp sends
    // cells 5 to 7 to CLOTH, which keeps the result inside the five-entry palette.
    const int cell = static_cast<int>(std::floor(u * CELLS));
    return std::clamp(cell, 0, static_cast<int>(CLOTH));
}

std::string ArmorPieces::instance_name(const std::string& slot) {
    std::string s = slot;
    // The cast matters because toupper is undefined for negative char values other than EOF.
    // "head" becomes "Head_Pieces".
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + "_Pieces";
}

std::string ArmorPieces::body_key(const Skeleton3D& skeleton) {
    std::string file = MeshTools::scene_file_of(&skeleton);
    if (!file.empty()) return file;
    // A skeleton without a scene file gets a key of its own and shares nothing with others.
    return strf("skeleton_%d", {MeshTools::instance_number(&skeleton)});
}

const std::vector<glm::mat4>& ArmorPieces::reference_pose(Skeleton3D& skeleton) {
    auto& cache = pose_cache();
    const std::string key = body_key(skeleton);
    auto it = cache.find(key);
    // The bone count guards against a changed skeleton under the same key, since callers index the
    // pose by bone number.
    if (it != cache.end() && static_cast<int>(it->second.size()) == skeleton.bone_count()) return it->second;
    const int n = skeleton.bone_count();
    std::vector<BonePose> local(skeleton.rest_poses().begin(), skeleton.rest_poses().end());
    local.resize(n);
    std::vector<glm::mat4> mats(n);
    for (int i = 0; i < n; ++i) mats[i] = skeleton.bone_rest(i);
    ClipLibraryPtr lib = art::ArtRegistry::clips(REFERENCE);
    ClipPtr clip = lib ? lib->get(REFERENCE_TAKE) : nullptr;
    // The take's values at time 0 override the rest pose track by track. Bones without a track
    // keep their rest, and if the clip is missing the plain rest pose is cached.
    if (clip) {
        for (int t = 0; t < clip->track_count(); ++t) {
            const ClipTrack& track = clip->track(t);
            const int bone = skeleton.find_bone(track.bone());
            if (bone < 0) continue;
            if (track.kind() == TrackKind::ROTATION) {
                // Assigning the rotation overwrites the whole matrix, so the origin is saved and
                // put back; the order of rotation and position tracks therefore doesn't matter.
                const glm::vec3 origin(mats[bone][3]);
                mats[bone] = glm::mat4_cast(track.sample_rotation(0.0f));
                mats[bone][3] = glm::vec4(origin, 1.0f);
            } else if (track.kind() == TrackKind::POSITION) {
                mats[bone][3] = glm::vec4(track.sample_vector(0.0f), 1.0f);
            }
        }
    }
    std::vector<glm::mat4> global(n);
    std::vector<char> done(n, 0);
    // Resolves the parent first, whatever the bone order, and done makes sure each global
    // transform is computed once.
    std::function<void(int)> resolve = [&](int b) {
        if (done[b]) return;
        const int p = skeleton.bone_parent(b);
        if (p >= 0) {
            resolve(p);
            global[b] = global[p] * mats[b];
        } else {
            global[b] = mats[b];
        }
        done[b] = 1;
    };
    for (int b = 0; b < n; ++b) resolve(b);
    auto& slot = cache[key];
    slot = std::move(global);
    return slot;
}

glm::mat4 ArmorPieces::placement(const ItemPiece& piece, Skeleton3D& skeleton, const std::vector<glm::mat4>& pose,
                                 bool mirrored) {
    const std::string bone_name = mirrored ? mirror_bone(piece.bone) : piece.bone;
    const int bone = skeleton.find_bone(bone_name);
    if (bone < 0) return glm::mat4(1.0f);
    const glm::vec3 joint(pose[bone][3]);
    // The tail defaults to the joint itself. A bone with neither a known tail nor children then
    // has d = 0, so along has no effect and align is skipped.
    glm::vec3 tail = joint;
    const std::string tail_name = HumanoidBones::tail_of(bone_name);
    const int tail_bone = tail_name.empty() ? -1 : skeleton.find_bone(tail_name);
    if (tail_bone >= 0) {
        tail = glm::vec3(pose[tail_bone][3]);
    } else {
        std::vector<int> kids = skeleton.bone_children(bone);
        if (!kids.empty()) {
            glm::vec3 sum(0.0f);
            // Without a tail bone, the mean of the children's joints gives the bone's direction.
            for (int k : kids) sum += glm::vec3(pose[k][3]);
            tail = sum / static_cast<float>(kids.size());
        }
    }
    const glm::vec3 d = tail - joint;
    // With along at 0.5 the anchor lies halfway down the bone, at 0 on the joint.
    const glm::vec3 anchor = joint + d * static_cast<float>(piece.along);
    glm::mat3 A(1.0f);
    // Parts are modelled hanging along negative y, and this turns that axis onto the bone. A bone
    // of 1 mm or less has no dependable direction and leaves the part upright.
    if (piece.align && glm::length(d) > 0.001f) A = glm::mat3_cast(MeshTools::shortest_arc(glm::vec3(0, -1, 0), d));
    glm::vec3 at = to_vec(piece.at), rot = to_vec(piece.rotation), scl = to_vec(piece.scale);
    // Reflects the placement across the x = 0 plane: an offset of (0.1, 0.2, 0) becomes (-0.1,
    // 0.2, 0) and a rotation of (10, 20, 30) becomes (10, -20, -30). The negative x scale reflects
    // the part itself.
    if (mirrored) {
        at.x = -at.x;
        rot.y = -rot.y;
        rot.z = -rot.z;
        scl.x = -scl.x;
    }
    const glm::mat3 S(glm::vec3(scl.x, 0, 0), glm::vec3(0, scl.y, 0), glm::vec3(0, 0, scl.z));
    // Scale applies first, then the piece's rotation, then the alignment to the bone. The offset
    // at is added outside this product, so it runs along the skeleton's axes and not the bone's.
    const glm::mat3 B = A * MeshTools::euler_basis(rot) * S;
    glm::mat4 out(B);
    out[3] = glm::vec4(anchor + at, 1.0f);
    return out;
}

std::unique_ptr<SkinnedMesh3D> ArmorPieces::build(const ItemDefPtr& def, Skeleton3D& skeleton, const std::string& body) {
    if (!def || def->model_pieces.empty()) return nullptr;
    // The body kind is part of the key because it decides which pieces fit and which part meshes
    // load.
    const std::string key = body_key(skeleton) + "|" + body + "|" + strf("%d", {static_cast<int64_t>(reinterpret_cast<uintptr_t>(def.get()))});
    auto& cache = built_cache();
    auto it = cache.find(key);
    if (it == cache.end() || it->second.def.lock() != def) it = cache.insert_or_assign(key, assemble(def, skeleton, body)).first;
    const Built& b = it->second;
    if (!b.mesh) return nullptr;
    auto mi = std::make_unique<SkinnedMesh3D>(instance_name(def->slot));
    mi->mesh = b.mesh;
    mi->set_skin(b.skin);
    mi->cast_shadow = CAST_SHADOW;
    mi->material_override = material(def);
    return mi;
}

const TexturePtr& ArmorPieces::glow_mask() {
    static TexturePtr& mask = *new TexturePtr([] {
        auto t = Texture::create(CELLS, 1, Color(0, 0, 0, 1));
        t->set_pixel(GLOW, 0, Color(1, 1, 1, 1));
        // Smoothing would let the white of the glow cell bleed into the trim and dark cells beside
        // it.
        t->filter = false;
        return t;
    }());
    return mask;
}

namespace {
Materials& materials_of(const ItemDefPtr& def) {
    auto& cache = material_cache();
    auto it = cache.find(def.get());
    // As in build, the address alone doesn't prove it is the same item, so the weak pointer is
    // checked as well.
    if (it != cache.end() && it->second.def.lock() == def) return it->second;
    Materials m;
    m.def = def;
    auto base = std::make_shared<StandardMaterial>();
    base->vertex_color_use_as_albedo = true;
    base->two_sided = true;
    base->metallic = static_cast<float>(std::max(0.0, def->model_metallic));
    // A negative roughness means the item sets none and takes the default; 0 is a valid value.
    base->roughness = def->model_roughness >= 0.0 ? static_cast<float>(def->model_roughness) : ArmorPieces::ROUGHNESS;
    base->name = def->id + "_armor";
    if (!is_black(def->model_glow)) {
        // Only the glow cell's faces shine: the mask multiplies the emission colour.
        base->emission_enabled = true;
        base->emission = to_color(def->model_glow);
        base->emission_energy = static_cast<float>(def->model_glow_energy);
        base->emission_texture = ArmorPieces::glow_mask();
        base->emission_op = StandardMaterial::EmissionOp::MULTIPLY;
    }
    m.material = base;
    return cache.insert_or_assign(def.get(), std::move(m)).first->second;
}
}  // namespace

MaterialPtr ArmorPieces::material(const ItemDefPtr& def) {
    if (!def) return nullptr;
    return materials_of(def).material;
}

}  // namespace virla
