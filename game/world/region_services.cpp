// The village's service points and the figures who keep them, on the spots of the layout.
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "art/mesh_kit.h"
#include "art/props/props.h"
#include "engine/anim/skin.h"
#include "engine/render/nodes.h"
#include "game/character/kitten_look.h"
#include "game/services/data_registry.h"
#include "game/services/i18n.h"
#include "game/world/interactables.h"
#include "game/world/npc_character.h"
#include "game/world/region_scene.h"
#include "game/world/snow_portal.h"

namespace virla {

namespace {

// Coat, pattern and eye keys that kitten_model hands to KittenAppearance::fur_material.
struct Look {
    const char* fur;
    const char* pattern;
    const char* eyes;
};

// Who stands at each vendor and giver: looks, clips and what they say.
struct Figure {
    // Must equal the id of a vendor or giver spot. It also becomes the node name "Npc_" + id, from
    // which copy_village_figure finds this row again.
    const char* id;
    Look look;
    const char* idle;
    // Clip file names without folder or extension; make_figure leaves out those whose library
    // doesn't load.
    std::vector<const char*> chores;
    // May be null, as for "refugio"; clips() then yields no library.
    const char* celebration;
    const char* greeting;  // marked
    // Defaults to false so that rows can leave it out; only cazadora_junco sets it.
    bool archer = false;   // practises at the village's archery target
};

// The table is a static, so the pointers figure_for returns into it stay valid for the rest of the
// program.
const std::vector<Figure>& figures() {
    static const std::vector<Figure> f = {
        {"boticario", {"crema", "liso", "verde_gato"}, "idle", {"power_up", "staff_cast_1h"}, "power_up",
         I18n::mark("¿Te duele algo? Tengo savia para eso.")},
        {"armera", {"naranja", "atigrado", "ambar"}, "fem_idle", {"axe_chest_thump", "axe_attack_1"}, "axe_battlecry",
         I18n::mark("Cuero fresco y hierro templado, recién salidos del yunque.")},
        {"maestro_espada", {"gris", "rayas_suaves", "celeste_gato"}, "shield_idle", {"shield_slash_1", "shield_block"},
         "power_up", I18n::mark("La espada no perdona a quien no practica.")},
        {"maestro_arco", {"pardo", "manchas", "dorado_gato"}, "bow_idle", {"bow_draw", "bow_recoil"}, "power_up",
         I18n::mark("Respirá hondo, apuntá y soltá.")},
        {"maestra_baculo", {"blanco", "liso", "violeta_gato"}, "staff_idle", {"staff_cast_2h", "staff_area_1"}, "power_up",
         I18n::mark("Las estrellas escuchan a quien sabe pedir.")},
        {"maestro_hacha", {"chocolate", "atigrado", "cobre_gato"}, "axe_idle", {"axe_chest_thump", "axe_spin_low"},
         "axe_battlecry", I18n::mark("Un buen hachazo abre cualquier camino.")},
        {"refugio", {"gris", "esmoquin", "celeste_gato"}, "idle", {"power_up"}, nullptr,
         I18n::mark("Si vas al valle, llevá abrigo y provisiones.")},
        {"guardia_roble", {"pardo", "atigrado", "ambar"}, "shield_idle", {"shield_block_idle"}, "axe_battlecry",
         I18n::mark("Más allá de la empalizada, el bosque muerde.")},
        {"abuela_miel", {"blanco", "tricolor", "dorado_gato"}, "fem_idle", {"power_up"}, "power_up",
         I18n::mark("Vení, gatito, que la abuela tiene trabajo para vos.")},
        {"cazadora_junco", {"negro", "liso", "verde_gato"}, "bow_idle", {"bow_draw"}, "bow_recoil",
         I18n::mark("Los rastreros andan cerca del portón del norte."), true},
        {"vigia_nieve", {"blanco", "manchas", "celeste_gato"}, "idle", {"power_up"}, "power_up",
         I18n::mark("Del portal de la torre sopla un viento helado.")},
    };
    return f;
}

// Null for an id without a row; place_services then still makes the vendor or giver point, just
// without a figure.
const Figure* figure_for(const std::string& id) {
    for (const Figure& f : figures())
        if (id == f.id) return &f;
    return nullptr;
}

ClipLibraryPtr clips(const char* key) {
    if (!key) return nullptr;
    return art::ArtRegistry::clips(std::string(art::KittenClips::MAIN_DIR) + key + ".fbx");
}

// Beyond this distance the village figures draw a coarse body: a few dozen pixels tall there.
constexpr float FIGURE_LOD_DISTANCE = 16.0f;

// The kitten rig dressed in one coat, under a node "Model".
std::unique_ptr<Node3D> kitten_model(const Look& look) {
    // The node is returned even when the rig can't be instantiated, so callers get an empty
    // "Model" rather than null and need no check.
    auto model = std::make_unique<Node3D>("Model");
    std::unique_ptr<Node3D> rig = art::ArtRegistry::instantiate(art::KittenBody::SCENE);
    if (!rig) return model;
    if (auto* body = dynamic_cast<SkinnedMesh3D*>(rig->find_child("Body", true)); body && body->mesh) {
        // Stays empty unless the first surface has a STANDARD material. That kind test is also
        // what makes the static_cast below valid, so the two must stay together.
        TexturePtr albedo;
        if (body->mesh->surface_count() > 0)
            if (const MaterialPtr& m = body->mesh->surface_material(0); m && m->kind() == Material::Kind::STANDARD)
                albedo = static_cast<const StandardMaterial*>(m.get())->albedo_texture;
        // The coat is set as an override on this node, so figures sharing the body mesh can each
        // wear their own without editing the mesh's material.
        body->material_override = KittenAppearance::fur_material(look.fur, look.pattern, look.eyes, albedo);
        body->lod_mesh = art::coarse_mesh(body->mesh);
        body->lod_distance = FIGURE_LOD_DISTANCE;
        body->shadow_lod = true;
    }
    model->add_child(std::move(rig));
    return model;
}

std::unique_ptr<NpcCharacter> make_figure(const Figure& f, const std::string& shown, const RegionScene::Spot& at,
                                          unsigned seed) {
    std::unique_ptr<NpcCharacter> npc;
    if (f.archer) {
        // The archer is held by its own type until its target fields are set; once moved into npc,
        // this pointer is empty and only the base type is at hand.
        auto archer = std::make_unique<NpcArcher>(std::string("Npc_") + f.id);
        archer->target_spot = RegionScene::ARCHERY_TARGET + glm::vec3(0.0f, 0.9f, 0.0f);
        // From the target back toward the archer, flattened below to a unit vector. For
        // cazadora_junco it is about (5.6, 0, 5.6), giving (0.71, 0, 0.71). The spot must not lie
        // straight above or below the target, since a zero vector can't be normalised.
        const glm::vec3 back = at.position - RegionScene::ARCHERY_TARGET;
        archer->target_normal = glm::normalize(glm::vec3(back.x, 0.0f, back.z));
        archer->bow_scene = std::string(art::GearMeshes::WEAPON_DIR) + "Bow_Long.glb";
        npc = std::move(archer);
    } else {
        npc = std::make_unique<NpcCharacter>(std::string("Npc_") + f.id);
    }
    npc->idle = clips(f.idle);
    for (const char* c : f.chores)
        if (ClipLibraryPtr lib = clips(c)) npc->chores.push_back(lib);
    npc->celebration = clips(f.celebration);
    npc->display_name = shown;
    npc->greeting = f.greeting;
    npc->seed = seed;
    npc->set_position(at.position);
    npc->set_rotation({0.0f, at.yaw, 0.0f});
    // Built apart and changed before it is added, so the shadow is already off when the model
    // joins the figure.
    std::unique_ptr<Node3D> model = kitten_model(f.look);
    // Small figures: their shadows would cost a second skinned pass each for a dot on the ground.
    if (auto* body = dynamic_cast<MeshInstance3D*>(model->find_child("Body", true))) body->cast_shadow = false;
    npc->add_child(std::move(model));
    return npc;
}

NpcCharacter* place_figure(Node3D* parent, const Figure& f, const std::string& shown, const RegionScene::Spot& at,
                           unsigned seed) {
    // The parent owns the figure. The returned pointer is borrowed, and the vendor or giver that
    // keeps it is a sibling under the same parent.
    return parent->add_child(make_figure(f, shown, at, seed));
}

// A prop of the kit as a child of a service point (its look; the point is the usable part).
void dress(Node3D* point, const std::string& model, const glm::vec3& at, float yaw, float scale) {
    // A model that can't be instantiated is skipped, which leaves the service point in place
    // without that part of its look.
    std::unique_ptr<Node3D> p = art::ArtRegistry::instantiate(std::string("res://") + art::Props::FANTASTIC_DIR + model + ".gltf");
    if (!p) return;
    // Relative to the service point, so the prop follows when place_services later moves and turns
    // the point to its spot.
    p->set_position(at);
    p->set_rotation({0.0f, yaw, 0.0f});
    p->set_scale(glm::vec3(scale));
    if (auto* mi = dynamic_cast<MeshInstance3D*>(p->find_child("Mesh"))) mi->cast_shadow = false;
    point->add_child(std::move(p));
}

// Four stone columns under the altar's floating weapons and the round step they stand on.
void altar_stones(PathAltar* altar) {
    auto stone = art::toon_material(Color(0.7f, 0.69f, 0.66f, 1.0f), 0.0f, 0.9f);
    Surface s = primitives::cylinder(1.55f, 1.7f, 0.18f, 32);
    // Lifts the step by half its 0.18 m height so that it rests on the ground; the columns are
    // raised by half of PEDESTAL_TOP for the same reason.
    art::transform_surface(&s, glm::translate(glm::mat4(1.0f), {0.0f, 0.09f, 0.0f}));
    for (int i = 0; i < 4; ++i) {
        Surface col = primitives::cylinder(0.17f, 0.22f, PathAltar::PEDESTAL_TOP, 12);
        art::transform_surface(&col, glm::translate(glm::mat4(1.0f), PathAltar::pedestal_spot(i) +
                                                                          glm::vec3(0.0f, PathAltar::PEDESTAL_TOP * 0.5f, 0.0f)));
        s.append(col);
        // The cap is 0.08 m high and centred 0.04 m below PEDESTAL_TOP, so its upper face ends
        // level with the column's.
        Surface cap = primitives::cylinder(0.26f, 0.26f, 0.08f, 12);
        art::transform_surface(&cap, glm::translate(glm::mat4(1.0f), PathAltar::pedestal_spot(i) +
                                                                          glm::vec3(0.0f, PathAltar::PEDESTAL_TOP - 0.04f, 0.0f)));
        s.append(cap);
    }
    // Step, columns and caps are merged into this one surface and share the material, which has to
    // be set before the surface is moved into the mesh.
    s.material = stone;
    auto* mi = altar->make_child<MeshInstance3D>("Piedras");
    mi->mesh = Mesh::from_surface(std::move(s));
}

// Falls back to the raw id when there is no data registry or no entry, so a figure still gets a
// name; giver_name does the same.
std::string vendor_name(const std::string& id) {
    if (DataRegistry::instance)
        if (auto v = DataRegistry::instance->vendors.get(id)) return v->name;
    return id;
}

std::string giver_name(const std::string& id) {
    if (DataRegistry::instance)
        if (auto g = DataRegistry::instance->quest_givers.get(id)) return g->name;
    return id;
}

}  // namespace

void RegionScene::place_services(Node3D* root) {
    auto* group = root->make_child<Node3D>("Servicios");
    // Goes up by one per placed figure, in spot order: the vendors get 11 to 17 and the givers 18
    // to 21. Inserting a figure earlier in spots() changes the seeds of those after it.
    unsigned seed = 11;
    for (const Spot& s : spots()) {
        Node3D* point = nullptr;
        if (s.kind == "vendor") {
            auto v = std::make_unique<Vendor>(s.name);
            v->vendor_id = s.id;
            // The figure goes under the group, not under the vendor, and takes its position from
            // the spot itself. Moving the vendor afterwards would therefore leave the figure
            // behind.
            if (const Figure* f = figure_for(s.id)) v->npc = place_figure(group, *f, vendor_name(s.id), s, seed++);
            point = group->add_child(std::move(v));
        } else if (s.kind == "giver") {
            auto g = std::make_unique<QuestGiver>(s.name);
            g->giver_id = s.id;
            if (const Figure* f = figure_for(s.id)) g->npc = place_figure(group, *f, giver_name(s.id), s, seed++);
            point = group->add_child(std::move(g));
        } else if (s.kind == "stash") {
            auto* chest = group->make_child<StashChest>(s.name);
            dress(chest, "crate_01", {0.0f, 0.0f, 0.0f}, 0.0f, 1.15f);
            dress(chest, "barrel_01", {1.1f, 0.0f, -0.35f}, 0.0f, 0.8f);
            point = chest;
        } else if (s.kind == "sample_chest") {
            auto* chest = group->make_child<CatalogChest>(s.name);
            dress(chest, "crate_01", {0.0f, 0.0f, 0.0f}, 0.0f, 1.15f);
            dress(chest, "sack_01", {-1.0f, 0.0f, -0.3f}, 0.6f, 0.8f);
            point = chest;
        } else if (s.kind == "guide") {
            auto* guide = group->make_child<GuideSpot>(s.name);
            dress(guide, "signpost_03", {0.0f, 0.0f, -0.2f}, 0.0f, 0.9f);
            point = guide;
        } else if (s.kind == "path_altar") {
            auto* altar = group->make_child<PathAltar>(s.name);
            altar_stones(altar);
            point = altar;
        } else if (s.kind == "portal_valley") {
            auto* portal = group->make_child<SnowPortal>(s.name);
            portal->to_valley = true;
            point = portal;
        }
        // Kinds without a branch end here; "player_start" is one, as place_player reads that row
        // itself.
        if (!point) continue;
        // Placement is shared by all branches, so a new kind only has to create its node and set
        // point.
        point->set_position(s.position);
        point->set_rotation({0.0f, s.yaw, 0.0f});
    }
}

// Makes a second, unparented figure that the caller owns, rebuilt from the table row with the
// original's shown name, seed, position and yaw. The position is copied as it stands, relative to
// the original's parent.
std::unique_ptr<NpcCharacter> copy_village_figure(const NpcCharacter& figure) {
    const std::string prefix = "Npc_";
    const std::string& name = figure.name();
    // rfind with start 0 matches only at the beginning, so other characters give null.
    // "Npc_abuela_miel" passes and leaves "abuela_miel" for the lookup.
    if (name.rfind(prefix, 0) != 0) return nullptr;
    const Figure* f = figure_for(name.substr(prefix.size()));
    if (!f) return nullptr;
    // Copied because the table row is const and shared; changing the flag there would affect the
    // village's own archer.
    Figure plain = *f;
    plain.archer = false;  // no target to shoot at away from the village
    // make_figure reads only the position and yaw of a spot, so kind, id and name can stay empty.
    RegionScene::Spot at{};
    at.position = figure.position();
    at.yaw = figure.rotation().y;
    return make_figure(plain, figure.display_name, at, figure.seed);
}

}  // namespace virla
