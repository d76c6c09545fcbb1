#include "art/mobs/mob_bodies.h"

#include <map>
#include <set>

#include "core/util/log.h"

#include "engine/anim/clip_player.h"
#include "engine/anim/skin.h"

namespace virla::art {

namespace {

constexpr const char* MONSTERS = "res://assets/third_party/murvelotan_cute_monsters/FBX/";
constexpr const char* FISH = "res://assets/third_party/murvelotan_fish/FBX/";

struct Maker {
    std::string path;
    // A plain function pointer, so filling the table builds no model; the work waits until
    // built_for() calls it.
    CreatureModel (*make)();
};

const std::vector<Maker>& makers() {
    static const std::vector<Maker> m = {
        {std::string(MONSTERS) + "Slime.fbx", species::slime},    {std::string(MONSTERS) + "Fox.fbx", species::fox},
        {std::string(MONSTERS) + "Ghost.fbx", species::ghost},    {std::string(MONSTERS) + "Goblin.fbx", species::goblin},
        {std::string(MONSTERS) + "Orc.fbx", species::orc},        {std::string(MONSTERS) + "Deer.fbx", species::deer},
        {std::string(MONSTERS) + "Wolf.fbx", species::wolf},      {std::string(MONSTERS) + "Witch.fbx", species::witch},
        {std::string(MONSTERS) + "Bear.fbx", species::bear},      {std::string(MONSTERS) + "Owl.fbx", species::owl},
        {std::string(MONSTERS) + "Golem.fbx", species::golem},    {std::string(MONSTERS) + "Tree.fbx", species::tree},
        {std::string(MONSTERS) + "Chicken.fbx", species::chicken}, {std::string(FISH) + "Jellyfish.fbx", species::jellyfish},
        {std::string(FISH) + "Crab.fbx", species::crab},          {std::string(FISH) + "Swordfish.fbx", species::swordfish},
        {std::string(FISH) + "Whale.fbx", species::whale},        {MobBodies::GOOSE_SCENE, species::goose},
        {MobBodies::STAND_IN, species::stand_in},
    };
    return m;
}

struct Built {
    CreatureModel model;
    SkinPtr skin;
};

// Kept for the whole run, like the registry's own cache.
std::map<std::string, Built>& built() {
    // Allocated once and never deleted, so pointers into it outlast static destruction. Map nodes
    // also stay put when others are inserted, which lets model() hand out addresses.
    static auto* b = new std::map<std::string, Built>;
    return *b;
}

const Maker* maker_for(const std::string& path) {
    // Both sides are compared as registry keys, so spellings of a path that share a key find the
    // same maker.
    const std::string k = ArtRegistry::key(path);
    for (const auto& m : makers())
        if (ArtRegistry::key(m.path) == k) return &m;
    return nullptr;
}

const Built* built_for(const std::string& path) {
    const Maker* mk = maker_for(path);
    if (!mk) return nullptr;
    auto& b = built();
    // The cache is indexed by the maker's own path rather than the caller's spelling, so two
    // spellings of one path cannot build the model twice.
    auto it = b.find(mk->path);
    if (it == b.end()) {
        Built one{mk->make(), nullptr};
        one.skin = one.model.rig.make_skin();
        it = b.emplace(mk->path, std::move(one)).first;
    }
    return &it->second;
}

}  // namespace

const std::map<std::string, std::string>& mob_anims() {
    static const std::map<std::string, std::string> a = {{"idle", "Idle"},     {"walk", "Walk"},  {"run", "Run"},
                                                         {"attack", "Attack"}, {"hit", "HitReact"}, {"death", "Death"},
                                                         {"cast", "Cast"}};
    return a;
}

const std::map<std::string, std::string>& goose_anims() {
    static const std::map<std::string, std::string> a = {{"idle", "Idle"},   {"walk", "Walk"},  {"run", "Run"},
                                                         {"attack", "Peck"}, {"hit", "HitReact"}, {"death", "Death"},
                                                         {"cast", "SpellCast"}};
    return a;
}

std::map<std::string, std::string> pet_anims(bool flies) {
    // Fliers get a "run" role playing "Flying" and no "walk"; the others get "walk" and no "run".
    return {{"idle", "Idle"}, {flies ? "run" : "walk", flies ? "Flying" : "Walk"}, {"attack", "Attack"}};
}

MaterialPtr mob_body_material() {
    // One material shared by all callers, its shader loaded on the first call; a change made
    // through one pointer shows on everything that uses it.
    static MaterialPtr& m = *new MaterialPtr([] {
        auto mat = ShaderMaterial::make(Shader::load(MobBodies::SHADER));
        mat->name = "mob_body";
        return mat;
    }());
    return m;
}

const std::vector<std::string>& MobBodies::scene_paths() {
    static const std::vector<std::string> p = [] {
        std::vector<std::string> out;
        for (const auto& m : makers()) out.push_back(m.path);
        return out;
    }();
    return p;
}

// Returns null for a path with no maker; otherwise the first call builds the model and later ones
// return the same address.
const CreatureModel* MobBodies::model(const std::string& path) {
    const Built* b = built_for(path);
    return b ? &b->model : nullptr;
}

std::unique_ptr<Node3D> MobBodies::scene(const CreatureModel& model) {
    SkinPtr skin;
    // The cached skin is found by the model's address, not its contents, so pass the reference
    // from model(): a copied model matches nothing and gets a new skin on each call.
    for (const auto& [path, b] : built())
        if (&b.model == &model) skin = b.skin;
    if (!skin) skin = model.rig.make_skin();
    auto root = std::make_unique<Node3D>(model.name);
    auto* sk = root->add_child(model.rig.make_skeleton());
    auto* body = sk->make_child<SkinnedMesh3D>("Body");
    body->mesh = model.body.mesh;
    body->set_skin(skin);
    // The meta lives with the registry (which tests may clear), so it is written with every copy.
    ArtRegistry::set_mesh_meta(*model.body.mesh, model.body.meta);
    // The player hangs beside the skeleton under the root, not inside it.
    auto* player = root->make_child<ClipPlayer>("AnimationPlayer");
    player->add_library("", model.clips);
    player->default_blend = 0.15;
    return root;
}

std::unique_ptr<Node3D> MobBodies::load(const std::string& path) {
    if (std::unique_ptr<Node3D> real = ArtRegistry::instantiate(path)) return real;
    static auto* warned = new std::set<std::string>;
    // insert() reports true just the first time a key is seen, so a path requested repeatedly logs
    // one warning.
    if (warned->insert(ArtRegistry::key(path)).second)
        log::warning("[art] no hay modelo en '" + path + "': uso el cuerpo provisional");
    return scene(*model(STAND_IN));
}

void MobBodies::install() {
    for (const auto& m : makers()) {
        // The callback captures its own copy of the path and looks the model up when called, so
        // registering does not itself build a creature.
        const std::string path = m.path;
        ArtRegistry::add_scene(path, [path] { return scene(*model(path)); });
    }
    ArtRegistry::add_clips(GOOSE_CLIPS, [] { return model(GOOSE_SCENE)->clips; });
    ArtRegistry::add_material(CHICKEN_MATERIAL, [] { return mob_body_material(); });
}

}  // namespace virla::art
