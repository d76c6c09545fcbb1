/*
 * Builds a fixed evening scene into a given tree: sky and sun, tiled ground, props, campfires, a
 * kitten portrait rendered in its own viewport, and an interface layer over it all.
 * build_dev_world runs the helpers in turn and gathers pointers to the parts in a DevWorld, which
 * it returns; the nodes themselves belong to the tree. The portrait has to exist before the
 * interface, because the panel shows its texture. Shared helpers make the toon materials and place
 * the meshes.
 */
#include "scenes/dev/dev_world.h"

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/vfx/fire_batch.h"

namespace virla::dev {

namespace {

// Shades in bands with no highlight and a soft rim light. Each call makes a new material, so
// callers keep the result and share it among meshes of one colour.
std::shared_ptr<StandardMaterial> toon(Color c) {
    auto m = StandardMaterial::make(c);
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = StandardMaterial::Specular::DISABLED;
    m->rim_enabled = true;
    m->rim = 0.3f;
    m->rim_tint = 0.6f;
    return m;
}

// The parent owns the new node, while mesh and material are shared pointers, so one mesh can serve
// many nodes. The returned pointer lets the caller adjust the node further.
MeshInstance3D* place(Node* parent, const MeshPtr& mesh, const MaterialPtr& m, glm::vec3 at) {
    auto* mi = parent->make_child<MeshInstance3D>();
    mi->mesh = mesh;
    mi->material_override = m;
    mi->set_position(at);
    return mi;
}

// Fires on a 5 x 4 grid, 12 m apart.
std::vector<glm::vec3> fire_spots() {
    // Row by row, so a fire's index is row * 5 + col: index 0 is at (-24, 0, -18) and index 19 at
    // (24, 0, 18).
    std::vector<glm::vec3> out;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col) out.emplace_back(-24.0f + 12.0f * col, 0.0f, -18.0f + 12.0f * row);
    return out;
}

// The ground in 4 m tiles, so each tile is lit by the fires near it; four wide strips around
// the tiled area, beyond every fire's reach.
void add_ground(Node* world) {
    auto grass = toon(Color(0.3f, 0.5f, 0.24f, 1.0f));
    MeshPtr tile = Mesh::from_surface(primitives::plane(4.0f, 4.0f));
    auto* ground = world->make_child<Node3D>("Ground");
    // These are tile centres: 16 along x and 14 along z, 224 in all, covering x from -32 to 32 and
    // z from -28 to 28. The strips start at exactly those limits, so changing the ranges means
    // changing the strips too.
    for (float x = -30.0f; x <= 30.0f; x += 4.0f)
        for (float z = -26.0f; z <= 26.0f; z += 4.0f) place(ground, tile, grass, {x, 0.0f, z})->cast_shadow = false;
    const float far = 400.0f;
    // Each centre lies half a strip beyond the tiled edge: -28 - 200 = -228, and 200 back from
    // there is -28 again. The side strips are 56 deep to fit between the two long ones, which also
    // cover the corners.
    struct Strip {
        glm::vec3 at;
        glm::vec2 size;
    } strips[] = {{{0.0f, 0.0f, -28.0f - far / 2}, {far * 4, far}},
                  {{0.0f, 0.0f, 28.0f + far / 2}, {far * 4, far}},
                  {{-32.0f - far / 2, 0.0f, 0.0f}, {far, 56.0f}},
                  {{32.0f + far / 2, 0.0f, 0.0f}, {far, 56.0f}}};
    for (const Strip& s : strips)
        place(ground, Mesh::from_surface(primitives::plane(s.size.x, s.size.y)), grass, s.at)->cast_shadow = false;
}

// Stones, stumps and a few round bushes between the fires.
void add_props(Node* world) {
    auto stone = toon(Color(0.55f, 0.55f, 0.6f, 1.0f));
    auto wood = toon(Color(0.45f, 0.3f, 0.18f, 1.0f));
    auto leaf = toon(Color(0.22f, 0.45f, 0.2f, 1.0f));
    MeshPtr rock = Mesh::from_surface(primitives::sphere(0.6f, 0.8f, 12, 6));
    MeshPtr stump = Mesh::from_surface(primitives::box({0.6f, 0.8f, 0.6f}));
    MeshPtr bush = Mesh::from_surface(primitives::sphere(1.0f, 1.6f, 16, 8));
    auto* props = world->make_child<Node3D>("Props");
    for (int i = 0; i < 12; ++i) {
        // Puts the props midway between fires on both axes: x is -18, -6, 6 or 18 and z is -12, 0
        // or 12. For i = 5 that is (-6, 0), and 5 % 3 = 2 picks a stump.
        float x = -18.0f + 12.0f * (i % 4), z = -12.0f + 12.0f * (i / 4);
        // The height is half the mesh's own, 0.8 for a bush of 1.6 and 0.4 for the others, so each
        // rests on the ground.
        place(props, i % 3 == 0 ? bush : (i % 3 == 1 ? rock : stump), i % 3 == 0 ? leaf : (i % 3 == 1 ? stone : wood),
              {x, i % 3 == 0 ? 0.8f : 0.4f, z});
    }
}

// Stores the sky material in out as well as in the environment. Both share one object, so a
// parameter set later through out->sky changes the visible sky.
void add_sky(Node* world, DevWorld* out) {
    auto* env_node = world->make_child<WorldEnvironment>();
    Environment& env = *env_node->environment;
    env.ambient_color = Color(0.5f, 0.52f, 0.8f, 1.0f);
    env.ambient_energy = 0.25f;
    env.fog_enabled = true;
    env.fog_color = Color(0.5f, 0.42f, 0.45f, 1.0f);
    env.fog_begin = 40.0f;
    env.fog_end = 160.0f;
    env.fog_max = 0.7f;
    out->sky = ShaderMaterial::make(art::ArtRegistry::shader("res://assets/shaders/sky/day_night"));
    out->sky->set_param("zenith_color", SKY_ZENITH);
    out->sky->set_param("horizon_color", SKY_HORIZON);
    out->sky->set_param("below_color", glm::vec3(0.45f, 0.38f, 0.4f));
    out->sky->set_param("glow_amount", 0.9f);
    out->sky->set_param("cloud_lit_color", glm::vec3(1.0f, 0.78f, 0.64f));
    out->sky->set_param("cloud_shade_color", glm::vec3(0.56f, 0.48f, 0.68f));
    out->sky->set_param("cloud_coverage", 0.5f);
    // Direction towards the sun's disc, under 5 degrees above the horizon.
    glm::vec3 sun = glm::normalize(glm::vec3(-0.9f, 0.08f, -0.4f));
    out->sky->set_param("sun_direction", sun);
    out->sky->set_param("sun_color", glm::vec3(1.0f, 0.8f, 0.6f));
    out->sky->set_param("sun_alpha", 1.0f);
    out->sky->set_param("moon_a_direction", glm::normalize(glm::vec3(0.5f, 0.5f, -0.7f)));
    out->sky->set_param("moon_b_direction", glm::normalize(glm::vec3(0.78f, 0.34f, -0.82f)));
    out->sky->set_param("moon_alpha", 0.6f);
    out->sky->set_param("star_alpha", 0.3f);
    env.sky_material = out->sky;
    // A low evening sun from the same side as its disc.
    auto* light = world->make_child<DirectionalLight3D>();
    // Negated because the light travels away from the sun. It keeps the disc's heading but stands
    // higher, at about 25 degrees, so shadows are some 2.2 times an object's height; the disc's
    // own angle would make them about 12 times.
    light->set_transform(looking_at(glm::vec3(0.0f), -glm::normalize(glm::vec3(-0.9f, 0.45f, -0.4f))));
    light->color = Color(1.0f, 0.72f, 0.5f, 1.0f);
    light->energy = 0.35f;
    light->shadow_enabled = true;
    light->shadow_opacity = 0.45f;
}

// The portrait: a kitten in its own small world with its own camera and background.
SubViewport* add_portrait(Node* world) {
    auto* view = world->make_child<SubViewport>("Portrait");
    view->size = {192, 192};
    view->msaa = 4;
    auto* env = view->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->background_color = PORTRAIT_BACKGROUND;
    env->environment->ambient_energy = 0.8f;
    auto* sun = view->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(-0.4f, -0.6f, -1.0f))));
    auto* cam = view->make_child<Camera3D>();
    // At 2.6 m with a 35 degree lens the square view takes in about 1.64 m, roughly from -0.2 to
    // 1.44 in height.
    cam->set_transform(looking_at({0.0f, 0.7f, 2.6f}, {0.0f, 0.62f, 0.0f}));
    cam->lens.fov_degrees = 35.0f;
    cam->current = true;
    Node3D* kitten = view->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
    // Without a kitten the view is still returned with its light, camera and background, so the
    // panel has a texture to show.
    if (!kitten) return view;
    // Each lookup gives null if the node is missing or of another type, and the steps below are
    // skipped accordingly: the fur needs the body, the animation only the skeleton.
    auto* skeleton = dynamic_cast<Skeleton3D*>(kitten->find_child("GeneralSkeleton"));
    auto* body = skeleton ? dynamic_cast<SkinnedMesh3D*>(skeleton->find_child("Body")) : nullptr;
    if (body) {
        // An override on this one body, so the portrait's fur colour is set without editing the
        // mesh's own material.
        auto fur = StandardMaterial::make(PORTRAIT_FUR);
        fur->diffuse_mode = StandardMaterial::Diffuse::TOON;
        fur->specular_mode = StandardMaterial::Specular::DISABLED;
        body->material_override = fur;
    }
    if (skeleton) {
        auto* player = kitten->make_child<ClipPlayer>();
        player->set_skeleton(skeleton);
        player->add_library("k", art::ArtRegistry::clips(std::string(art::KittenClips::MAIN_DIR) + "idle.fbx"));
        // The part before the slash is the name the library was added under, so add_library has to
        // come first.
        player->play("k/rolvex_take");
    }
    return view;
}

void add_interface(SceneTree& tree, DevWorld* out) {
    auto* hud = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 1));
    auto* panel = hud->add_child(std::make_unique<PanelContainer>("PortraitPanel"));
    auto frame = StyleBox::flat(Color(0.2f, 0.14f, 0.1f, 0.92f));
    frame->set_content_margin_all(6.0f);
    panel->add_theme_stylebox_override("panel", frame);
    panel->set_position({16.0f, 16.0f});
    auto* col = panel->add_child(std::make_unique<VBoxContainer>("Column"));
    // Reads out->portrait, which must already be set. The 192 px render is shown at a minimum of
    // 144.
    auto* picture = col->add_child(std::make_unique<TextureRect>("Picture", out->portrait->texture()));
    picture->set_custom_minimum_size({144.0f, 144.0f});
    picture->set_expand(true);
    col->add_child(std::make_unique<Label>("Name", "Mishi"))->set_font_color(Color(1.0f, 0.9f, 0.7f, 1.0f));
    out->portrait_panel = panel;

    auto* field = hud->add_child(std::make_unique<LineEdit>("Password"));
    field->placeholder = "Contraseña";
    field->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_LEFT, 16.0f);
    field->set_custom_minimum_size({220.0f, 32.0f});
    // Set before the text goes in, so the field is already secret when it receives it.
    field->set_secret(true);
    field->set_text(PASSWORD_TEXT);
    out->password = field;
}

}  // namespace

DevWorld build_dev_world(SceneTree& tree) {
    DevWorld out;
    out.world = tree.root()->add_child(std::make_unique<Node3D>("DevWorld"));
    out.camera = out.world->make_child<Camera3D>();
    out.camera->set_transform(looking_at({0.0f, 19.0f, 58.0f}, {0.0f, 1.5f, -4.0f}));
    out.camera->lens.fov_degrees = 55.0f;
    // Straight ahead the ground ends at z = -428, 486 m from the camera, so a far plane of 600
    // keeps that edge in view.
    out.camera->lens.far = 600.0f;
    out.camera->current = true;
    add_sky(out.world, &out);
    add_ground(out.world);
    add_props(out.world);
    // The same list places the campfires and goes back to the caller, so the two cannot disagree.
    out.fires = fire_spots();
    for (const glm::vec3& at : out.fires) {
        auto* fire = out.world->add_child(std::make_unique<Campfire>());
        fire->set_position(at);
        fire->light_energy_day = 1.8f;
    }
    out.portrait = add_portrait(out.world);
    add_interface(tree, &out);
    return out;
}

}  // namespace virla::dev
