// The region's decor: the painted ground and the lake, the village's houses and its batched
// props, the forest as scatters of each model, the grass and the horizon round it all.
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/shape.h"
#include "engine/render/nodes.h"
#include "game/camera/game_camera.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/horizon.h"
#include "game/scenery/scatter.h"
#include "game/scenery/static_batch.h"
#include "game/vfx/fire_batch.h"
#include "game/world/party_grounds.h"
#include "game/world/region_scene.h"

namespace virla {

namespace {

constexpr uint32_t OCCLUDER_LAYER_BIT = 1u << (GameCamera::OCCLUDER_LAYER - 1);
constexpr const char* GROUND_SHADER = "assets/game/shaders/region_ground";

bool is_tree(const std::string& path) {
    return path.find("Tree_") != std::string::npos || path.find("Pine_") != std::string::npos;
}

// The ground's layout: what the painted ground and the grass share.
std::shared_ptr<ShaderMaterial> ground_material() {
    auto m = ShaderMaterial::make(Shader::load(GROUND_SHADER));
    m->name = "region_ground";
    m->set_param("grass_shadow", glm::vec4(0.2f, 0.4f, 0.16f, 1.0f));
    m->set_param("grass_base", glm::vec4(0.36f, 0.58f, 0.25f, 1.0f));
    m->set_param("grass_sun", glm::vec4(0.62f, 0.78f, 0.36f, 1.0f));
    m->set_param("plaza_radius", RegionScene::PLAZA_RADIUS);
    m->set_param("path_half_width", RegionScene::PATH_HALF_WIDTH);
    m->set_param("path_end", RegionScene::PATH_END);
    m->set_param("biome_start", RegionScene::FOREST_RADIUS - 12.0f);
    m->set_param("dead_start", RegionScene::DEAD_RADIUS);
    m->set_param("pond_center", glm::vec2(RegionScene::POND_CENTER.x, RegionScene::POND_CENTER.z));
    m->set_param("pond_radii", RegionScene::POND_RADII);
    m->set_param("layout_origin", glm::vec2(0.0f));
    m->set_param("path_arms", 4.0f);
    m->set_param("village_radius", RegionScene::PALISADE_RADIUS);
    return m;
}

void build_ground(Node3D* root, const std::shared_ptr<ShaderMaterial>& ground) {
    auto* g = root->make_child<Node3D>("Suelo");
    Surface plane = primitives::plane(2.0f * RegionScene::HILL_START + 8.0f, 2.0f * RegionScene::HILL_START + 8.0f, 8);
    plane.material = ground;
    auto* mi = g->make_child<MeshInstance3D>("Pasto");
    mi->mesh = Mesh::from_surface(std::move(plane));
    mi->cast_shadow = false;
    Surface lake = primitives::cylinder(1.0f, 1.0f, 0.02f, 48);
    art::transform_surface(&lake, glm::scale(glm::translate(glm::mat4(1.0f), RegionScene::POND_CENTER + glm::vec3(0, 0.04f, 0)),
                                             {RegionScene::POND_RADII.x, 1.0f, RegionScene::POND_RADII.y}));
    auto water = art::toon_material(Color(0.3f, 0.58f, 0.82f, 1.0f), 0.1f, 0.2f);
    lake.material = water;
    auto* lmi = g->make_child<MeshInstance3D>("Lago");
    lmi->mesh = Mesh::from_surface(std::move(lake));
    lmi->cast_shadow = false;
    // The floor everything walks on: its top at height 0.
    auto* floor = root->make_child<StaticBody3D>("Piso");
    floor->set_position({0.0f, -0.5f, 0.0f});
    floor->make_child<CollisionShape3D>("Forma", Shape3D::box({380.0f, 1.0f, 380.0f}));
}

// The coals of a brazier's bowl: one shared mesh and one shared glowing material, so the day and
// night find one lamp material for every brazier.
const MeshPtr& coals_mesh() {
    static const MeshPtr m = Mesh::from_surface(primitives::cylinder(0.36f, 0.3f, 0.06f, 14));
    return m;
}
const std::shared_ptr<StandardMaterial>& coals_material() {
    static const auto m = [] {
        auto mat = StandardMaterial::make(Color(0.55f, 0.2f, 0.06f, 1.0f));
        mat->name = "Brasas";
        mat->emission_enabled = true;
        mat->emission = Color(1.0f, 0.45f, 0.12f, 1.0f);
        mat->emission_energy = 1.0f;
        return mat;
    }();
    return m;
}

std::unique_ptr<Node3D> prop_scene(const RegionScene::Prop& p) {
    std::unique_ptr<Node3D> n = art::ArtRegistry::instantiate(p.path);
    if (!n) return nullptr;
    n->set_position(p.position);
    n->set_rotation({0.0f, p.yaw, 0.0f});
    n->set_scale(glm::vec3(p.scale));
    return n;
}

// Houses and the tower stand on their own, each with a static body on the camera's see-through
// layer that names it, so the camera hides the one between it and the player. The rest of the
// village is batched: one instanced mesh per model, the large pieces with shadows, the small
// clutter without.
void build_village(Node3D* root) {
    auto* houses = root->make_child<Node3D>("Casas");
    auto* tall = root->make_child<StaticBatch>("Aldea");
    tall->cast_shadow = true;
    auto* small = root->make_child<StaticBatch>("Enseres");
    int n = 0;
    std::vector<glm::vec3> fires;
    for (const RegionScene::Prop& p : RegionScene::village_props()) {
        std::unique_ptr<Node3D> scene = prop_scene(p);
        if (!scene) continue;
        if (p.path.find("brazier") != std::string::npos)
            if (auto* mi = dynamic_cast<MeshInstance3D*>(scene->find_child("Mesh")); mi && mi->mesh) {
                const float top = mi->mesh->aabb().end().y;
                fires.push_back(p.position + glm::vec3(0.0f, top * p.scale - 0.08f, 0.0f));
                // The glowing coals in the bowl: the village's lamps, brighter by night.
                auto* coals = scene->make_child<MeshInstance3D>("Brasas");
                coals->mesh = coals_mesh();
                coals->material_override = coals_material();
                coals->cast_shadow = false;
                coals->set_position({0.0f, top - 0.06f, 0.0f});
            }
        if (!p.occluder) {
            const bool clutter = p.path.find("Flower") != std::string::npos || p.path.find("sack") != std::string::npos ||
                                 p.path.find("hay") != std::string::npos || p.path.find("Bush") != std::string::npos;
            (clutter ? small : tall)->add_child(std::move(scene));
            continue;
        }
        auto* mi = dynamic_cast<MeshInstance3D*>(scene->find_child("Mesh"));
        const Aabb box = mi && mi->mesh ? mi->mesh->aabb() : Aabb{glm::vec3(-1.0f), glm::vec3(2.0f)};
        scene->set_name("Casa" + std::to_string(n++));
        Node3D* model = houses->add_child(std::move(scene));
        auto* body = houses->make_child<StaticBody3D>(model->name() + "_Cuerpo");
        body->set_collision_layer(1u | OCCLUDER_LAYER_BIT);
        body->set_position(p.position);
        body->set_rotation({0.0f, p.yaw, 0.0f});
        body->set_meta("visual", "../" + model->name());
        auto* shape = body->make_child<CollisionShape3D>("Forma", Shape3D::box(box.size * p.scale * glm::vec3(0.9f, 1.0f, 0.9f)));
        shape->set_position((box.position + box.size * 0.5f) * p.scale);
    }
    // The braziers at the gates and the tower burn, all in one batch.
    if (!fires.empty())
        if (auto batch = FireBatch::create("brazier", fires)) {
            batch->set_name("Braseros");
            root->add_child(std::move(batch));
        }
}

// The forest: one scatter per model at the layout's spots; trees in tree mode (they thin out
// between the camera and the player), with trunks the player bumps into inside the disc.
void build_forest(Node3D* root) {
    auto* forest = root->make_child<Node3D>("Arboleda");
    std::map<std::string, std::vector<glm::mat4>> by_model;
    for (const RegionScene::Prop& p : RegionScene::forest_props())
        by_model[p.path].push_back(glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), p.position), p.yaw, {0, 1, 0}),
                                              glm::vec3(p.scale)));
    for (auto& [path, spots] : by_model) {
        const std::string stem = path.substr(path.find_last_of('/') + 1);
        auto s = std::make_unique<Scatter>(stem.substr(0, stem.find('.')));
        s->source = path;
        s->placements = std::move(spots);
        s->cast_shadow = false;
        const bool tree = is_tree(path);
        s->fade_near_camera = tree;
        s->cell_size = tree ? 48.0f : 24.0f;
        s->visible_distance = tree ? 150.0f : 60.0f;
        // Beyond this the coarse copies (where the model has one).
        s->far_distance = tree ? 30.0f : 20.0f;
        s->collision_radius = tree && path.find("Dead") == std::string::npos ? 0.45f : 0.0f;
        if (tree && path.find("Dead") == std::string::npos) {
            s->wind_sway = 0.002f;
            s->rounded_leaves = 0.4f;
        }
        forest->add_child(std::move(s));
    }
}

void build_grass(Node3D* root, const std::shared_ptr<ShaderMaterial>& ground) {
    auto field = std::make_unique<GrassField>("Hierba");
    field->ground_material = ground;
    field->tile = 34.0f;
    field->spacing = 0.62f;
    field->flower_spacing = 1.4f;
    // Round the altar and under the stalls; and the whole lagoon far east (its painted ground,
    // 820 m square, lies within 580 m of its centre), which grows its own grass: the village's
    // grid follows the camera there and would stand straw over the lake and its beach.
    field->keep_out = {{0.0f, -1.5f, 3.4f}, {PartyGrounds::CENTER.x, PartyGrounds::CENTER.z, 580.0f}};
    GrassField* f = root->add_child(std::move(field));
    // The grass keeps off all four paths (the ground's layout names only the first).
    f->tree_entered.connect(f, [f] {
        for (MultiMeshInstance3D* layer : {f->grass(), f->flowers()})
            if (layer)
                if (auto m = std::dynamic_pointer_cast<ShaderMaterial>(layer->material_override)) m->set_param("path_arms", 4.0f);
    });
}

void build_horizon(Node3D* root, const std::shared_ptr<ShaderMaterial>& ground) {
    auto h = std::make_unique<Horizon>("Horizonte");
    h->ground_material = ground;
    h->hill_start = RegionScene::HILL_START;
    h->hill_end = RegionScene::HILL_END;
    h->hill_height = RegionScene::HILL_HEIGHT;
    h->hill_variation = RegionScene::HILL_VARIATION;
    root->add_child(std::move(h));
}

}  // namespace

float RegionScene::ground_height(const glm::vec3& p) {
    const float r = glm::length(glm::vec2(p.x, p.z));
    if (r <= HILL_START) return 0.0f;
    Horizon shape;
    shape.hill_start = HILL_START;
    shape.hill_end = HILL_END;
    shape.hill_height = HILL_HEIGHT;
    shape.hill_variation = HILL_VARIATION;
    return std::max(0.0f, shape.hill_height_at(std::atan2(p.z, p.x), r));
}

void RegionScene::build_decor(Node3D* root) {
    auto ground = ground_material();
    build_ground(root, ground);
    build_village(root);
    build_forest(root);
    build_grass(root, ground);
    build_horizon(root, ground);
}

}  // namespace virla
