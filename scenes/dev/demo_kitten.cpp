// The procedural kitten by hand: a kitten on a turntable playing its clips one after the
// other with the weapon each clip is made for; the clip's name is in the title bar.
//   Space next clip, Esc quits. frames=N runs N frames and quits; capture=PATH writes the
//   last frame as a PNG; clip=KEY starts at that library key.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "art/kitten/kitten_rig.h"
#include "art/mesh_kit.h"
#include "engine/anim/clip_player.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/render/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

using namespace virla;
using namespace virla::art;

namespace {

// One stop of the show: a clip, the library it comes from, and the weapon held during it. The turn
// and offset place the weapon relative to the bone and stay empty in rows that have no weapon.
struct Show {
    std::string library;  // main-pack key, or "warrior"/"ranger"/"rogue"/"ual"
    std::string clip;
    std::string weapon;  // weapon model, "" for none
    const char* bone;
    glm::vec3 deg, offset;
};

// The list is built on the first call and lives until the program ends, so the references that
// show() and title() take into it stay valid. Its order is the playing order.
const std::vector<Show>& shows() {
    const glm::vec3 sword_r(0, 0, -90), axe_r(180, 0, -90), staff_r(-90, 0, 0), bow_r(0, 180, -90);
    const glm::vec3 hand(0, 0.08f, 0.03f), bow_o(0, 0.07f, 0.03f);
    static const std::vector<Show> s = {
        {"idle", "rolvex_take", "", "RightHand", {}, {}},
        {"walk", "rolvex_take", "Sword.glb", "RightHand", sword_r, hand},
        {"run", "rolvex_take", "Sword.glb", "RightHand", sword_r, hand},
        {"warrior", "Sword_Attack", "Sword.glb", "RightHand", sword_r, hand},
        {"warrior", "Sword_Attack2", "Sword.glb", "RightHand", sword_r, hand},
        {"ual", "Sword_Attack", "Sword_Big.glb", "RightHand", sword_r, hand},
        {"warrior", "Roll", "", "RightHand", {}, {}},
        {"bow_idle", "rolvex_take", "Bow_Wooden.glb", "LeftHand", bow_r, bow_o},
        {"bow_draw", "rolvex_take", "Bow_Wooden.glb", "LeftHand", bow_r, bow_o},
        {"bow_recoil", "rolvex_take", "Bow_Wooden.glb", "LeftHand", bow_r, bow_o},
        {"staff_idle", "rolvex_take", "wizard_staff", "RightHand", staff_r, hand},
        {"staff_attack", "rolvex_take", "wizard_staff", "RightHand", staff_r, hand},
        {"staff_area_1", "rolvex_take", "wizard_staff", "RightHand", staff_r, hand},
        {"axe_idle", "rolvex_take", "Axe.glb", "RightHand", axe_r, hand},
        {"axe_attack_1", "rolvex_take", "Axe.glb", "RightHand", axe_r, hand},
        {"axe_spin_high", "rolvex_take", "Axe.glb", "RightHand", axe_r, hand},
        {"axe_jump_attack", "rolvex_take", "Axe.glb", "RightHand", axe_r, hand},
        {"shield_block_idle", "rolvex_take", "Shield_Round.glb", "LeftHand", bow_r, {0, -0.03f, -0.07f}},
        {"hit_small", "rolvex_take", "", "RightHand", {}, {}},
        {"power_up", "rolvex_take", "", "RightHand", {}, {}},
        {"death_back", "rolvex_take", "", "RightHand", {}, {}},
    };
    return s;
}

// Maps a key to a file: "rogue" becomes PACK_DIR plus "rogue.gltf", "walk" becomes MAIN_DIR plus
// "walk.fbx". A key that is not one of the four special names is taken as a main-pack file without
// a check.
std::string library_path(const std::string& key) {
    if (key == "ual") return KittenClips::UAL;
    if (key == "warrior" || key == "ranger" || key == "rogue") return std::string(KittenClips::PACK_DIR) + key + ".gltf";
    return std::string(KittenClips::MAIN_DIR) + key + ".fbx";
}

// The dot tells the two folders apart: "Sword.glb" is looked for in WEAPON_DIR, "wizard_staff" in
// STAFF_DIR. A new weapon file therefore has to be listed with its extension.
std::string weapon_path(const std::string& name) {
    return name.find('.') == std::string::npos ? std::string(GearMeshes::STAFF_DIR) + name
                                               : std::string(GearMeshes::WEAPON_DIR) + name;
}

// Turns the kitten and steps through the shows by time. The player, attachment and holder must be
// set before the first show(), and show() must run before title(), because current starts at -1
// and title() uses it as an index.
class Turntable : public Node3D {
public:
    Turntable() : Node3D("Turntable") {}
    ClipPlayer* player = nullptr;
    Skeleton3D* skeleton = nullptr;
    Node3D* holder = nullptr;
    BoneAttachment3D* attachment = nullptr;
    int current = -1;
    double shown = 0.0;

    void show(int i) {
        // Wraps past the end: with 21 rows, show(21) starts again at row 0. The index must not be
        // negative, as % would keep the sign.
        current = i % static_cast<int>(shows().size());
        const Show& s = shows()[current];
        // Many rows share the clip name "rolvex_take", so each row gets a library name of its own,
        // and row 1 plays "c1/rolvex_take". The library is added on the row's first showing and
        // reused on later rounds.
        const std::string key = "c" + std::to_string(current);
        if (!player->has_library(key)) player->add_library(key, ArtRegistry::clips(library_path(s.library)));
        player->play(key + "/" + s.clip, 0.15);
        attachment->set_bone_name(s.bone);
        for (const auto& c : holder->children()) c->queue_free();
        // The matrices apply from right to left: the model is scaled, then turned, then moved. The
        // offset is thus not affected by the scale or the turn.
        holder->set_transform(glm::translate(glm::mat4(1.0f), s.offset) * glm::mat4_cast(euler_deg(s.deg.x, s.deg.y, s.deg.z)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / GearMeshes::WEAPON_AUTHORED_SCALE)));
        if (!s.weapon.empty()) holder->add_child(ArtRegistry::instantiate(weapon_path(s.weapon)));
        shown = 0.0;
    }
    std::string title() const {
        const Show& s = shows()[current];
        return "Virla · gatito · " + s.library + "/" + s.clip;
    }

protected:
    void process(double delta) override {
        // Half a radian a second, a full turn in about 12.6 seconds.
        set_rotation({0.0f, rotation().y + static_cast<float>(delta) * 0.5f, 0.0f});
        shown += delta;
        const double len = player->length();
        // A clip stays for two plays and half a second, but at least three seconds: a 1 s clip
        // gets 3 s, a 2 s clip gets 4.5 s.
        if (shown > std::max(3.0, len * 2.0 + 0.5)) show(current + 1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));
    install();
    WindowConfig cfg;
    cfg.title = "Virla · gatito";
    std::string err;
    auto window = Window::open(cfg, &err);
    if (!window) {
        std::fprintf(stderr, "[render] no se pudo abrir la ventana: %s\n", err.c_str());
        return 1;
    }
    // The renderer needs the open window's GL context. Locals are destroyed in reverse order, so
    // the tree and then the renderer go while the window still exists.
    Renderer renderer(std::make_unique<GlBackend>());
    SceneTree tree;
    auto* world = tree.root()->make_child<Node3D>("World");
    auto* env = world->make_child<WorldEnvironment>();
    env->environment->ambient_color = Color(0.62f, 0.66f, 0.78f, 1.0f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.7f))));
    sun->shadow_enabled = true;
    Surface ground = primitives::plane(20.0f, 20.0f);
    ground.material = toon_material(Color(0.42f, 0.62f, 0.36f, 1.0f));
    world->make_child<MeshInstance3D>("Ground")->mesh = Mesh::from_surface(std::move(ground));
    auto* cam = world->make_child<Camera3D>();
    cam->set_transform(looking_at({0.0f, 1.0f, 1.9f}, {0.0f, 0.55f, 0.0f}));
    cam->current = true;

    // The nodes form a chain: the kitten under the table, the attachment under its skeleton, the
    // holder under the attachment. The weapon thus follows the hand bone while everything turns
    // with the table. Each step needs the node made before it, and all must be in place before
    // show().
    auto* table = world->make_child<Turntable>();
    Node3D* kitten = table->add_child(ArtRegistry::instantiate(KittenBody::SCENE));
    table->skeleton = dynamic_cast<Skeleton3D*>(kitten->find_child(KittenRig::SKELETON));
    table->player = kitten->make_child<ClipPlayer>();
    table->player->set_skeleton(table->skeleton);
    table->attachment = table->skeleton->make_child<BoneAttachment3D>("RightHand");
    table->holder = table->attachment->make_child<Node3D>("Holder");
    int start = 0;
    const std::string first = LaunchArgs::value("clip");
    // The loop does not stop at a match, so the last row with the key wins: clip=warrior starts at
    // row 6, the roll. An absent or unknown key starts at row 0.
    for (size_t i = 0; i < shows().size(); ++i)
        if (shows()[i].library == first) start = static_cast<int>(i);
    table->show(start);

    // With 0, or text that is not a number, the loop runs until the window closes or Esc is
    // pressed.
    int frames_left = std::atoi(LaunchArgs::value("frames", "0").c_str());
    const std::string capture = LaunchArgs::value("capture");
    FrameClock clock;
    bool space_was = false;
    while (!window->should_close()) {
        window->poll_events();
        if (Input::instance().is_key_pressed(key::ESCAPE)) break;
        bool space = Input::instance().is_key_pressed(key::SPACE);
        // Compares with the previous frame, so holding Space moves on by one clip only.
        if (space && !space_was) table->show(table->current + 1);
        space_was = space;
        tree.frame(clock.tick());
        // Set after the tree's frame, which may itself have moved on to the next clip.
        window->set_title(table->title());
        renderer.set_window_size(window->drawable_size());
        std::string e = renderer.draw(tree.root(), cam, tree.time());
        if (!e.empty()) std::fprintf(stderr, "[render] %s\n", e.c_str());
        window->present();
        // Counted after present(), so frames=1 still draws and shows one whole frame.
        if (frames_left > 0 && --frames_left == 0) break;
    }
    if (!capture.empty()) {
        std::string e = renderer.save_png(capture);
        if (!e.empty()) std::fprintf(stderr, "[render] %s\n", e.c_str());
    }
    return 0;
}
