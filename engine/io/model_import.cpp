/*
 * Loads a model through assimp and rebuilds it as one mesh, a bone list, a skin and clips, then
 * makes a scene of them on request. Both import functions hand assimp's scene to convert, which
 * collects the nodes, picks the bones, bakes or binds each placed mesh and last reads the
 * animations. Bones come before meshes because the meshes need to know whether the model is
 * skinned. Web builds get stubs that only return an error, while build_model_scene is compiled
 * everywhere.
 */
#include "engine/io/model_import.h"

#ifndef __EMSCRIPTEN__
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif
#include <algorithm>
#include <map>
#include <set>

#include "engine/anim/skeleton.h"

namespace virla {

#ifndef __EMSCRIPTEN__
namespace {

glm::mat4 to_glm(const aiMatrix4x4& m) {
    // assimp is row-major, glm column-major.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// Climbs from the node to the root, putting each parent on the left, so a hand H under an arm A
// under a root R gives R * A * H.
glm::mat4 global_of(const aiNode* n) {
    glm::mat4 m(1.0f);
    for (; n; n = n->mParent) m = to_glm(n->mTransformation) * m;
    return m;
}

// Returns a usable material in every case: an index past the end gives the defaults, and a missing
// name or colour leaves that field as it was. The base colour is tried before the older diffuse
// key.
MaterialPtr material_of(const aiScene* scene, unsigned index) {
    auto m = std::make_shared<StandardMaterial>();
    m->imported = true;
    if (index >= scene->mNumMaterials) return m;
    const aiMaterial* am = scene->mMaterials[index];
    aiString name;
    if (am->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m->name = name.C_Str();
    aiColor4D c;
    if (am->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || am->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
        m->albedo = Color(c.r, c.g, c.b, c.a);
    return m;
}

// Copies one mesh into a surface. With a bake matrix the vertices are moved into the space it
// leads to; with null they stay in the mesh's own space, which is what the bind matrices of a
// skinned mesh expect.
Surface surface_of(const aiScene* scene, const aiMesh* am, const glm::mat4* bake) {
    Surface s;
    s.name = am->mName.C_Str();
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling,
    // where the plain matrix would tilt them.
    glm::mat3 normal_m = bake ? glm::transpose(glm::inverse(glm::mat3(*bake))) : glm::mat3(1.0f);
    for (unsigned i = 0; i < am->mNumVertices; ++i) {
        glm::vec3 p(am->mVertices[i].x, am->mVertices[i].y, am->mVertices[i].z);
        s.positions.push_back(bake ? glm::vec3(*bake * glm::vec4(p, 1.0f)) : p);
        if (am->HasNormals()) {
            glm::vec3 n(am->mNormals[i].x, am->mNormals[i].y, am->mNormals[i].z);
            s.normals.push_back(glm::normalize(normal_m * n));
        }
        if (am->HasTextureCoords(0)) s.uvs.emplace_back(am->mTextureCoords[0][i].x, am->mTextureCoords[0][i].y);
        if (am->HasVertexColors(0)) {
            const aiColor4D& c = am->mColors[0][i];
            s.colors.emplace_back(c.r, c.g, c.b, c.a);
        }
    }
    for (unsigned f = 0; f < am->mNumFaces; ++f) {
        const aiFace& face = am->mFaces[f];
        // Triangulation leaves points and lines as they are, with one or two indices; they would
        // break the triples the index list is made of.
        if (face.mNumIndices != 3) continue;
        for (int k = 0; k < 3; ++k) s.indices.push_back(face.mIndices[k]);
    }
    if (s.normals.empty() && !s.indices.empty()) s.generate_normals();
    s.material = material_of(scene, am->mMaterialIndex);
    return s;
}

// Up to four strongest weights a vertex, normalised.
void add_weight(Surface& s, size_t v, uint16_t bone, float w) {
    glm::u16vec4& b = s.bones[v];
    glm::vec4& ws = s.weights[v];
    // Finds the weakest of the four slots; the new weight replaces it only when stronger. With
    // 0.5, 0.2, 0.1 and 0.2 held, a weight of 0.3 takes the third slot and one of 0.05 is dropped.
    // Empty slots hold 0, so they fill first.
    int slot = 0;
    for (int k = 1; k < 4; ++k)
        if (ws[k] < ws[slot]) slot = k;
    if (w > ws[slot]) {
        ws[slot] = w;
        b[slot] = bone;
    }
}

// Lists a node before its children. convert relies on this order to give a parent its bone index
// before any child looks it up.
void walk(const aiNode* n, std::vector<const aiNode*>* out) {
    out->push_back(n);
    for (unsigned i = 0; i < n->mNumChildren; ++i) walk(n->mChildren[i], out);
}

// Fills out from scratch, so whatever it held is lost even when an error follows. Nodes are
// visited in tree order, and a mesh placed by two nodes becomes two surfaces, each with its own
// placement.
std::string convert(const aiScene* scene, ImportedModel* out) {
    if (!scene || !scene->mRootNode) return "el modelo no tiene escena";
    *out = ImportedModel{};
    out->mesh = std::make_shared<Mesh>();
    out->clips = std::make_shared<ClipLibrary>();
    std::vector<const aiNode*> nodes;
    walk(scene->mRootNode, &nodes);
    // Bones: every node a mesh names as a bone, with its ancestors below the scene root.
    std::set<std::string> bone_names;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        for (unsigned b = 0; b < scene->mMeshes[m]->mNumBones; ++b) bone_names.insert(scene->mMeshes[m]->mBones[b]->mName.C_Str());
    std::set<const aiNode*> in_skeleton;
    for (const aiNode* n : nodes) {
        if (!bone_names.count(n->mName.C_Str())) continue;
        // Ancestors are taken in even when no mesh names them, since a bone's rest is relative to
        // its parent and a gap in the chain would lose the transform between. The scene root stays
        // out: its transform becomes skeleton_transform.
        for (const aiNode* a = n; a && a != scene->mRootNode; a = a->mParent) in_skeleton.insert(a);
    }
    std::map<std::string, int> bone_index;
    for (const aiNode* n : nodes) {  // tree order: parents first
        if (!in_skeleton.count(n)) continue;
        ImportedBone b;
        b.name = n->mName.C_Str();
        auto p = bone_index.find(n->mParent ? n->mParent->mName.C_Str() : "");
        // -1 marks a top bone, whose parent is the scene root and so not in the skeleton. For any
        // other bone the parent's index is smaller than its own.
        b.parent = n->mParent && in_skeleton.count(n->mParent) && p != bone_index.end() ? p->second : -1;
        b.rest = to_glm(n->mTransformation);
        if (bone_index.count(b.name)) continue;  // duplicate names: the first wins
        bone_index[b.name] = static_cast<int>(out->bones.size());
        out->bones.push_back(b);
    }
    out->skinned = !out->bones.empty();
    bool named_skeleton = false;
    for (const aiNode* n : nodes) {
        if (out->mesh_name.empty() && n->mNumMeshes > 0) out->mesh_name = n->mName.C_Str();
        if (!named_skeleton && in_skeleton.count(n)) {
            // The top of the skeleton: an armature when no mesh names it as a bone.
            named_skeleton = true;
            if (!bone_names.count(n->mName.C_Str())) out->skeleton_name = n->mName.C_Str();
            else if (n->mParent && n->mParent != scene->mRootNode) out->skeleton_name = n->mParent->mName.C_Str();
        }
    }
    out->skeleton_transform = to_glm(scene->mRootNode->mTransformation);
    if (out->skinned) out->skin = std::make_shared<Skin>();
    std::map<std::string, int> bind_of;
    int rest_bind = -1;
    // Meshes by the nodes that place them.
    for (const aiNode* n : nodes) {
        glm::mat4 g = global_of(n);
        for (unsigned k = 0; k < n->mNumMeshes; ++k) {
            unsigned mi = n->mMeshes[k];
            if (mi >= scene->mNumMeshes) continue;
            const aiMesh* am = scene->mMeshes[mi];
            if (!am->HasPositions()) continue;
            // Bones that name no node of the file leave the mesh static.
            bool skinned_mesh = am->mNumBones > 0 && out->skinned;
            // In a skinned model a rigid mesh must land in the skeleton's space, because the scene
            // puts it under the skeleton node. Taking skeleton_transform off here keeps it from
            // being applied twice. A model without bones bakes the full global transform instead.
            glm::mat4 bake = out->skinned ? glm::inverse(out->skeleton_transform) * g : g;
            Surface s = surface_of(scene, am, skinned_mesh ? nullptr : &bake);
            if (out->skinned) {
                // In a skinned model every surface carries bones and weights, one entry a vertex,
                // including those of rigid meshes.
                s.bones.assign(s.positions.size(), glm::u16vec4(0));
                s.weights.assign(s.positions.size(), glm::vec4(0.0f));
            }
            if (skinned_mesh) {
                for (unsigned b = 0; b < am->mNumBones; ++b) {
                    const aiBone* ab = am->mBones[b];
                    std::string name = ab->mName.C_Str();
                    auto it = bind_of.find(name);
                    if (it == bind_of.end()) {
                        // Binds are shared by name across meshes, so a bone used by two meshes
                        // gets one bind, with the offset matrix seen first. The count is read
                        // before add_bind and is therefore the new bind's index.
                        it = bind_of.emplace(name, out->skin->bind_count()).first;
                        out->skin->add_bind(name, to_glm(ab->mOffsetMatrix));
                    }
                    for (unsigned w = 0; w < ab->mNumWeights; ++w) {
                        const aiVertexWeight& vw = ab->mWeights[w];
                        // A weight for a vertex past the end is ignored, as add_weight indexes
                        // without a check.
                        if (vw.mVertexId < s.positions.size())
                            add_weight(s, vw.mVertexId, static_cast<uint16_t>(it->second), vw.mWeight);
                    }
                }
            } else if (out->skinned) {
                // A rigid mesh beside a skin follows its nearest bone ancestor (else the first bone).
                const aiNode* a = n;
                while (a && !in_skeleton.count(a)) a = a->mParent;
                std::string name = a ? a->mName.C_Str() : out->bones.front().name;
                // With no bone above the mesh, the first bone stands in, and its node has to be
                // looked up by name to get its transform.
                const aiNode* bone_node = a ? a : scene->mRootNode->FindNode(name.c_str());
                glm::mat4 bone_rest = glm::inverse(out->skeleton_transform) * global_of(bone_node);
                int bind = out->skin->bind_count();
                // The bind is the inverse of the bone's rest in skeleton space. At rest the two
                // cancel out, so the mesh stays where the bake put it and moves only when the bone
                // does.
                out->skin->add_bind(name, glm::inverse(bone_rest));
                for (auto& bi : s.bones) bi = glm::u16vec4(static_cast<uint16_t>(bind), 0, 0, 0);
                for (auto& w : s.weights) w = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
            }
            for (size_t v = 0; v < s.weights.size(); ++v) {
                glm::vec4& w = s.weights[v];
                float sum = w.x + w.y + w.z + w.w;
                if (sum > 0.0f) {
                    // Dividing by the sum makes the weights add up to 1 even when some were
                    // dropped: 0.4, 0.2, 0.2 and 0 become 0.5, 0.25, 0.25 and 0.
                    w /= sum;
                    continue;
                }
                // A vertex no bone weighs keeps its place: a bind of no bone (identity).
                if (rest_bind < 0) {
                    // Made once, on the first vertex that needs it, and shared by all later
                    // surfaces.
                    rest_bind = out->skin->bind_count();
                    out->skin->add_bind_index(-1, glm::mat4(1.0f));
                }
                s.bones[v] = glm::u16vec4(static_cast<uint16_t>(rest_bind), 0, 0, 0);
                w = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
            }
            out->mesh->add_surface(std::move(s));
        }
    }
    if (out->mesh->surface_count() == 0) return "el modelo no tiene mallas";
    // Animations: node channels become bone tracks (seconds, local poses).
    for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
        const aiAnimation* an = scene->mAnimations[a];
        // Key times are in ticks. A file that gives no rate is read at 25 ticks a second, so a key
        // at tick 50 lands at 2 seconds.
        double tps = an->mTicksPerSecond > 0.0 ? an->mTicksPerSecond : 25.0;
        // An unnamed animation is called after its position in the file, "clip_0" for the first,
        // so it still has a key in the library.
        std::string name = an->mName.length ? an->mName.C_Str() : "clip_" + std::to_string(a);
        auto clip = std::make_shared<Clip>(name, static_cast<float>(an->mDuration / tps));
        for (unsigned c = 0; c < an->mNumChannels; ++c) {
            const aiNodeAnim* ch = an->mChannels[c];
            std::string bone = ch->mNodeName.C_Str();
            if (ch->mNumPositionKeys) {
                ClipTrack* t = clip->track_for(bone, TrackKind::POSITION);
                for (unsigned k = 0; k < ch->mNumPositionKeys; ++k) {
                    const aiVectorKey& key = ch->mPositionKeys[k];
                    t->insert_key(static_cast<float>(key.mTime / tps), glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
                }
            }
            if (ch->mNumRotationKeys) {
                ClipTrack* t = clip->track_for(bone, TrackKind::ROTATION);
                for (unsigned k = 0; k < ch->mNumRotationKeys; ++k) {
                    const aiQuatKey& key = ch->mRotationKeys[k];
                    // The quaternion is passed with w first, the order of glm's constructor; its
                    // members are stored in another order by default.
                    t->insert_key(static_cast<float>(key.mTime / tps),
                                  glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z));
                }
            }
            if (ch->mNumScalingKeys) {
                ClipTrack* t = clip->track_for(bone, TrackKind::SCALE);
                for (unsigned k = 0; k < ch->mNumScalingKeys; ++k) {
                    const aiVectorKey& key = ch->mScalingKeys[k];
                    t->insert_key(static_cast<float>(key.mTime / tps), glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
                }
            }
        }
        out->clips->add(name, clip);
    }
    return "";
}

constexpr unsigned FLAGS = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                           aiProcess_ValidateDataStructure;

}  // namespace

std::string import_model(const std::string& path, ImportedModel* out) {
    // The importer owns the scene and frees it on return, so convert has to finish copying while
    // it is alive.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, FLAGS);
    if (!scene) return path + ": " + importer.GetErrorString();
    std::string err = convert(scene, out);
    return err.empty() ? err : path + ": " + err;
}

// Without a file name assimp has only the hint to tell the format by, besides the content. Errors
// carry no path prefix here.
std::string import_model_memory(const void* data, size_t size, const std::string& hint, ImportedModel* out) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(data, size, FLAGS, hint.c_str());
    if (!scene) return importer.GetErrorString();
    return convert(scene, out);
}
#else
// The web build reads no model files: real-art models are a desktop feature.
std::string import_model(const std::string& path, ImportedModel*) {
    return path + ": los modelos de archivo solo se leen en la versión de escritorio";
}

std::string import_model_memory(const void*, size_t, const std::string&, ImportedModel*) {
    return "los modelos de archivo solo se leen en la versión de escritorio";
}
#endif

// Builds a new node tree around the model's meshes and skin, which are passed on as shared
// pointers and not cloned. Clips are not attached; the caller takes them from the model.
std::unique_ptr<Node3D> build_model_scene(const ImportedModel& model, const std::string& name) {
    auto root = std::make_unique<Node3D>(name);
    if (!model.skinned) {
        auto* mi = root->make_child<MeshInstance3D>(model.mesh_name.empty() ? "MeshInstance3D" : model.mesh_name);
        mi->mesh = model.mesh;
        return root;
    }
    auto* skel = root->make_child<Skeleton3D>(model.skeleton_name.empty() ? "Skeleton3D" : model.skeleton_name);
    skel->set_transform(model.skeleton_transform);
    for (const ImportedBone& b : model.bones) {
        int i = skel->add_bone(b.name);
        if (i < 0) continue;
        skel->set_bone_rest(i, b.rest);
        // A parent index refers to the bone list, where parents come first, so the parent has been
        // handled by the time its child names it.
        if (b.parent >= 0) skel->set_bone_parent(i, b.parent);
    }
    skel->reset_bone_poses();
    auto* sm = skel->make_child<SkinnedMesh3D>(model.mesh_name.empty() ? "SkinnedMesh3D" : model.mesh_name);
    sm->mesh = model.mesh;
    sm->set_skin(model.skin);
    return root;
}

}  // namespace virla
