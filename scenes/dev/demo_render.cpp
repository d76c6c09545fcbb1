// The renderer by hand: a toon village green with a shadowing sun, an instanced field of tufts,
// sparks, a label and fog, seen through a free camera, with the frame rate in the title bar.
//   WASD move, Q/E down/up, Shift faster, arrows or right mouse drag turn, Esc quits.
//   frames=N runs N frames and quits; capture=PATH writes the last frame as a PNG.
#include <cmath>
#include <cstdio>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/window.h"
#include "engine/render/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

using namespace virla;

namespace {

// The metallic value is not stored in the material; it only chooses the highlight. Above 0.4, as
// with the 0.8 used for the metal ball, specular is TOON with roughness 0.3; the default 0 turns
// specular off.
std::shared_ptr<StandardMaterial> toon(Color c, float metallic = 0.0f) {
    auto m = StandardMaterial::make(c);
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = metallic > 0.4f ? StandardMaterial::Specular::TOON : StandardMaterial::Specular::DISABLED;
    m->roughness = metallic > 0.4f ? 0.3f : 0.2f;
    m->rim_enabled = true;
    m->rim = 0.3f;
    m->rim_tint = 0.6f;
    return m;
}

// The material goes on the node as an override, so many nodes can share one mesh. The parent owns
// the new node, and the returned pointer is only borrowed.
MeshInstance3D* place(Node* parent, const MeshPtr& mesh, const MaterialPtr& m, glm::vec3 at, float yaw = 0.0f) {
    auto* mi = parent->make_child<MeshInstance3D>();
    mi->mesh = mesh;
    mi->material_override = m;
    mi->set_position(at);
    mi->set_rotation({0.0f, yaw, 0.0f});
    return mi;
}

// Keeps yaw and pitch itself and writes the rotation from them each frame, so a rotation set from
// outside is lost at the next frame. The position has no such copy and can be set freely.
class FreeCamera : public Camera3D {
public:
    FreeCamera() : Camera3D("FreeCamera") {}
    float yaw = 0.0f, pitch = -0.35f;
    glm::vec2 last_mouse{-1.0f};

protected:
    void process(double delta) override {
        Input& in = Input::instance();
        float dt = static_cast<float>(delta);
        float turn = 1.6f * dt;
        if (in.is_key_pressed(key::LEFT)) yaw += turn;
        if (in.is_key_pressed(key::RIGHT)) yaw -= turn;
        if (in.is_key_pressed(key::UP)) pitch += turn;
        if (in.is_key_pressed(key::DOWN)) pitch -= turn;
        glm::vec2 mouse = in.mouse_position();
        // A negative x means there is no earlier mouse position yet, which keeps a drag on the
        // first frame from making the view jump.
        if (in.is_mouse_button_pressed(MouseButton::RIGHT) && last_mouse.x >= 0.0f) {
            yaw -= (mouse.x - last_mouse.x) * 0.005f;
            pitch -= (mouse.y - last_mouse.y) * 0.005f;
        }
        // Stored whether or not the button is down, so a drag starts from where the mouse is and
        // not from where the last drag ended.
        last_mouse = mouse;
        // About 86 degrees either way, just short of straight up or down, where the view would tip
        // over.
        pitch = std::clamp(pitch, -1.5f, 1.5f);
        set_rotation({pitch, yaw, 0.0f});
        // Read after the new rotation is set, so movement follows this frame's turn. The camera
        // looks along its negative Z axis, hence the sign.
        glm::vec3 fwd = -glm::vec3(global_transform()[2]);
        glm::vec3 right = glm::vec3(global_transform()[0]);
        glm::vec3 move(0.0f);
        if (in.is_key_pressed(key::W)) move += fwd;
        if (in.is_key_pressed(key::S)) move -= fwd;
        if (in.is_key_pressed(key::D)) move += right;
        if (in.is_key_pressed(key::A)) move -= right;
        // E and Q move along the world's vertical, whatever the pitch.
        if (in.is_key_pressed(key::E)) move.y += 1.0f;
        if (in.is_key_pressed(key::Q)) move.y -= 1.0f;
        float speed = in.is_key_pressed(key::LSHIFT) ? 18.0f : 6.0f;
        // Opposite keys cancel to a zero vector, which normalize would turn into NaN. Normalizing
        // also keeps W and D together at the speed of W alone.
        if (glm::length(move) > 0.0f) translate(glm::normalize(move) * speed * dt);
    }
};

std::unique_ptr<Node3D> build_scene() {
    auto root = std::make_unique<Node3D>("Demo");
    auto* env = root->make_child<WorldEnvironment>();
    env->environment->fog_enabled = true;
    env->environment->fog_begin = 20.0f;
    env->environment->fog_end = 80.0f;
    env->environment->fog_max = 0.85f;
    env->environment->fog_color = Color(0.78f, 0.86f, 0.92f, 1.0f);
    env->environment->fog_height_enabled = true;
    env->environment->fog_height_top = 0.6f;
    env->environment->fog_height_bottom = -0.5f;
    env->environment->fog_height_amount = 0.35f;

    auto* sun = root->make_child<DirectionalLight3D>();
    // Only the direction matters for a directional light, so it looks from the origin along the
    // way the light falls.
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.55f, -0.9f, 0.4f}));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 50.0f;

    Surface ground = primitives::plane(160, 160, 8);
    ground.material = toon(Color(0.45f, 0.7f, 0.35f, 1.0f));
    auto* g = root->make_child<MeshInstance3D>("Ground");
    g->mesh = Mesh::from_surface(std::move(ground));

    // Tufts and flowers: one instanced mesh.
    auto field = std::make_shared<MultiMesh>();
    Surface tuft = primitives::cylinder(0.0f, 0.16f, 0.45f, 6, 1, false, true);
    auto tuft_mat = toon(Color(1.0f));
    // With a white base colour, the colour of each instance shows unchanged.
    tuft_mat->vertex_color_use_as_albedo = true;
    tuft.material = tuft_mat;
    field->mesh = Mesh::from_surface(std::move(tuft));
    field->use_colors = true;
    // The slots must exist before the loop below writes to 0 through 1999.
    field->set_instance_count(2000);
    // The fixed seed repeats the layout from run to run. Tufts, trees and rocks draw from this one
    // generator in turn, so an extra draw shifts whatever is placed after it.
    EffectRandom rng(11);
    const Color flowers[3] = {Color(0.98f, 0.86f, 0.36f, 1), Color(0.95f, 0.55f, 0.7f, 1), Color(0.7f, 0.75f, 1.0f, 1)};
    for (int i = 0; i < 2000; ++i) {
        // The cone is centred on its origin, so 0.22 raises it by about half its 0.45 height. The
        // scale is multiplied on afterwards and so works about the tuft's own centre without
        // moving it.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), {rng.range(-30, 30), 0.22f, rng.range(-30, 30)});
        m = glm::scale(m, glm::vec3(rng.range(0.7f, 1.4f)));
        field->set_instance_transform(i, m);
        // Every seventh tuft is a flower, and the colours take turns: i = 0, 7 and 14 give flowers
        // 0, 1 and 2.
        field->set_instance_color(i, i % 7 == 0 ? flowers[i % 3] : Color(0.32f, 0.62f, 0.28f, 1.0f));
    }
    auto* field_node = root->make_child<MultiMeshInstance3D>("Field");
    field_node->multimesh = field;
    field_node->cast_shadow = false;

    // Trees, rocks, houses: separate meshes in a few shapes.
    auto trunk = Mesh::from_surface(primitives::cylinder(0.18f, 0.25f, 1.6f, 10, 1, true, false));
    auto crown = Mesh::from_surface(primitives::sphere(1.0f, 1.6f, 18, 10));
    auto rock = Mesh::from_surface(primitives::sphere(0.7f, 0.6f, 10, 6));
    auto house = Mesh::from_surface(primitives::box({3.0f, 2.2f, 2.6f}));
    auto roof = Mesh::from_surface(primitives::cylinder(0.0f, 2.3f, 1.4f, 4, 1, false, true));
    auto bark = toon(Color(0.5f, 0.34f, 0.22f, 1)), leaves = toon(Color(0.3f, 0.62f, 0.3f, 1));
    auto stone = toon(Color(0.6f, 0.6f, 0.64f, 1)), wall = toon(Color(0.93f, 0.86f, 0.72f, 1));
    auto tiles = toon(Color(0.78f, 0.36f, 0.26f, 1)), metal = toon(Color(0.85f, 0.85f, 0.9f, 1), 0.8f);
    for (int i = 0; i < 40; ++i) {
        glm::vec3 p(rng.range(-28, 28), 0.0f, rng.range(-28, -6));
        place(root.get(), trunk, bark, p + glm::vec3(0, 0.8f, 0));
        // The crown is 1.6 high and centred at 2.3, so it starts at 1.5 and covers the top of the
        // trunk at 1.6.
        place(root.get(), crown, leaves, p + glm::vec3(0, 2.3f, 0));
    }
    for (int i = 0; i < 30; ++i) place(root.get(), rock, stone, {rng.range(-25, 25), 0.15f, rng.range(-10, 25)}, rng.range(0, 6));
    for (int i = 0; i < 5; ++i) {
        // Houses stand 6 apart in two staggered rows: i = 3 gives x = 6 and z = 9.
        glm::vec3 p(-12.0f + i * 6.0f, 0.0f, 6.0f + (i % 2) * 3.0f);
        place(root.get(), house, wall, p + glm::vec3(0, 1.1f, 0));
        // A cone with four sides is a pyramid, and a yaw of 0.785, an eighth of a turn, lines its
        // edges up with the walls. Centred at 2.9 with height 1.4, its base sits at 2.2, the top
        // of the walls.
        place(root.get(), roof, tiles, p + glm::vec3(0, 2.9f, 0), 0.785f);
    }
    place(root.get(), Mesh::from_surface(primitives::sphere(0.6f, 1.2f, 24, 12)), metal, {-1.0f, 0.6f, 11.0f});

    // A campfire's sparks with its light.
    auto spark = StandardMaterial::make(Color(1.0f, 0.62f, 0.25f, 1.0f));
    spark->unshaded = true;
    spark->blend = StandardMaterial::Blend::ADD;
    spark->transparency = StandardMaterial::Transparency::ALPHA;
    spark->billboard = StandardMaterial::Billboard::PARTICLES;
    // Lets the colour ramp set on the particles below tint the sparks.
    spark->vertex_color_use_as_albedo = true;
    // Sparks overlap, and without depth writes one cannot cut out another behind it.
    spark->no_depth_write = true;
    spark->no_fog = true;
    spark->albedo_texture = Texture::generate(32, 32, [](float u, float v) {
        // The distance from the centre reaches 1 at the middle of each side and about 1.41 in the
        // corners, so the clamp is needed there. Halfway out, at u = 0.75 and v = 0.5, alpha is
        // 0.5.
        float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
        return Color(1.0f, 1.0f, 1.0f, std::clamp(1.0f - d, 0.0f, 1.0f));
    });
    auto quad = Mesh::from_surface(primitives::quad(0.25f, 0.25f));
    quad->set_surface_material(0, spark);
    auto* fire = root->make_child<CpuParticles3D>("Sparks");
    fire->mesh = quad;
    fire->system.amount = 500;
    fire->system.lifetime = 1.6f;
    fire->system.direction = {0, 1, 0};
    fire->system.spread = 20.0f;
    fire->system.velocity_min = 1.0f;
    fire->system.velocity_max = 3.0f;
    fire->system.gravity = {0, 0.6f, 0};
    fire->system.damping_min = 0.5f;
    fire->system.damping_max = 1.0f;
    fire->system.tangential_accel_min = -1.0f;
    fire->system.tangential_accel_max = 1.0f;
    fire->system.shape = ParticleSystem::Shape::RING;
    fire->system.ring_radius = 0.5f;
    fire->system.scale_curve.add_point(0.0f, 1.0f);
    fire->system.scale_curve.add_point(1.0f, 0.35f);
    // The ramp ends at alpha 0, so a spark fades out instead of vanishing at the end of its life.
    fire->system.color_ramp = Gradient{{0.0f, Color(1, 1, 0.8f, 1)}, {1.0f, Color(1, 0.4f, 0.1f, 0)}};
    // Equal to the lifetime, so the fire is already full of sparks in the first frame. The restart
    // comes after the whole system is set up.
    fire->system.preprocess = 1.6f;
    fire->set_position({2.5f, 0.2f, 11.0f});
    fire->restart();
    auto* light = root->make_child<OmniLight3D>("FireLight");
    light->color = Color(1.0f, 0.62f, 0.28f, 1.0f);
    light->range = 7.0f;
    light->energy = 1.2f;
    light->set_position({2.5f, 0.8f, 11.0f});

    auto* label = root->make_child<Label3D>("Sign");
    label->set_text("Aldea de Virla");
    label->set_font_size(48);
    label->set_outline_size(6);
    label->pixel_size = 0.012f;
    label->set_position({-1.0f, 2.4f, 11.0f});
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    WindowConfig cfg;
    cfg.title = "Virla · render";
    // Without vsync the measured rate is not held to the display's refresh rate.
    cfg.vsync = false;
    std::string err;
    auto window = Window::open(cfg, &err);
    if (!window) {
        std::fprintf(stderr, "[render] no se pudo abrir la ventana: %s\n", err.c_str());
        return 1;
    }
    Renderer renderer(std::make_unique<GlBackend>());
    SceneTree tree;
    Node3D* scene = tree.root()->add_child(build_scene());
    auto* cam = scene->make_child<FreeCamera>();
    cam->set_position({0.0f, 5.0f, 16.0f});
    cam->current = true;

    int frames_left = std::atoi(LaunchArgs::value("frames", "0").c_str());
    std::string capture = LaunchArgs::value("capture");
    FrameClock clock;
    double fps_timer = 0.0;
    int fps_frames = 0;
    while (!window->should_close()) {
        window->poll_events();
        if (Input::instance().is_key_pressed(key::ESCAPE)) break;
        // One measured step serves both the scene and the frame rate, so the two agree on the time
        // passed.
        double dt = clock.tick();
        tree.frame(dt);
        renderer.set_window_size(window->drawable_size());
        std::string e = renderer.draw(tree.root(), cam, tree.time());
        // A failed draw is reported and the loop goes on.
        if (!e.empty()) std::fprintf(stderr, "[render] %s\n", e.c_str());
        window->present();
        ++fps_frames;
        fps_timer += dt;
        // Divides by the time really passed, which is seldom exactly one second: 150 frames in
        // 1.25 s give 120 fps.
        if (fps_timer >= 1.0) {
            char line[160];
            std::snprintf(line, sizeof(line), "Virla · render · %.0f fps · %d draws · %d instancias",
                          fps_frames / fps_timer, renderer.stats().draw_calls, renderer.stats().instances);
            window->set_title(line);
            std::printf("%s\n", line);
            // Makes each line appear at once even when the output goes to a pipe or a file.
            std::fflush(stdout);
            fps_timer = 0.0;
            fps_frames = 0;
        }
        if (frames_left > 0 && --frames_left == 0) break;
    }
    // Runs while the window and renderer still exist; a failed save is printed but leaves the exit
    // code at 0.
    if (!capture.empty()) {
        std::string e = renderer.save_png(capture);
        if (!e.empty()) std::fprintf(stderr, "[render] %s\n", e.c_str());
    }
    return 0;
}
