/*
 * Registers, for each pet, a model scene, a body mesh and a bundle that ties the two together by
 * path, then one outline material for them to share. The registered functions build nothing until
 * they run; the first one that needs a pet goes through pet(), which makes the creature and caches
 * it for the others.
 */
#include "art/companions/companion_bodies.h"

#include <map>

#include "art/mobs/mob_bodies.h"

namespace virla::art {

namespace {

struct Pet {
    const char* id;
    CreatureModel (*make)();
};

const std::vector<Pet>& pets() {
    static const std::vector<Pet> p = {{"pollito", species::chick},
                                       {"huron", species::ferret},
                                       {"jabato", species::boar},
                                       {"buho", species::owlet},
                                       {"fenix", species::phoenix}};
    return p;
}

// Builds a creature on first use and returns a reference into the cache. The id must be one listed
// in pets(); install() passes only those. The map is never freed and std::map does not move its
// entries, so earlier references stay valid as more pets are added.
const CreatureModel& pet(const std::string& id) {
    static auto* cache = new std::map<std::string, CreatureModel>;
    auto it = cache->find(id);
    if (it == cache->end()) {
        for (const auto& p : pets())
            if (id == p.id) it = cache->emplace(id, p.make()).first;
    }
    return it->second;
}

}  // namespace

const std::vector<std::string>& CompanionBodies::ids() {
    static const std::vector<std::string> out = [] {
        std::vector<std::string> v;
        for (const auto& p : pets()) v.push_back(p.id);
        return v;
    }();
    return out;
}

std::string CompanionBodies::bundle_path(const std::string& id) { return std::string(DIR) + id; }
std::string CompanionBodies::scene_path(const std::string& id) { return std::string(DIR) + id + "_model"; }
std::string CompanionBodies::mesh_path(const std::string& id) { return std::string(DIR) + id + "_body.mesh"; }

void CompanionBodies::install() {
    for (const auto& id : ids()) {
        ArtRegistry::add_scene(scene_path(id), [id] { return MobBodies::scene(pet(id)); });
        ArtRegistry::add_mesh(mesh_path(id), [id] { return pet(id).body; });
        ArtRegistry::add_mesh(bundle_path(id), [id] {
            MeshAsset bundle;
            // Its own mesh object, so the bundle's meta does not replace the body's eye meta.
            bundle.mesh = Mesh::from_surface(pet(id).body.mesh->surface(0));
            // For huron, the node path Skeleton/Body maps to the huron_body.mesh path under DIR.
            bundle.meta = Json{{"source", scene_path(id)}, {"meshes", {{"Skeleton/Body", mesh_path(id)}}}, {"scale", 1.0}};
            return bundle;
        });
    }
    ArtRegistry::add_material(OUTLINE, [] {
        auto m = ShaderMaterial::make(Shader::load(OUTLINE_SHADER));
        m->name = "outline";
        return MaterialPtr(m);
    });
}

}  // namespace virla::art
