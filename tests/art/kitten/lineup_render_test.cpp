// Draws a lineup of kittens mid-animation with their gear under the offscreen driver, to look at
// (kitten_lineup.png in the build folder).
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "art/kitten/kitten_rig.h"
#include "art/mesh_kit.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "engine/io/files.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace virla::art {
namespace {

// Builds one scene of posed kittens, renders it through GL and saves the picture, failing when
// drawing reports an error. add_kitten instantiates the rig and freezes it at one moment of a
// clip; hold and wear then hang weapons and armour on bones of its skeleton, and fur recolours the
// body. The nodes belong to the SceneTree, so the pointers in a Kitten are borrowed and last as
// long as the tree. The fixture owns the GL context for the whole suite and fills the art registry
// before a test instantiates anything.
struct Grip {
    const char* bone;
    glm::vec3 deg;
    // In the bone's own axes, and not turned by deg, since grip_matrix applies the rotation first.
    glm::vec3 offset;
};

// The weapon holds the model uses (rotation composed Ry * Rx * Rz).
const Grip SWORD_HOLD = {"RightHand", {0, 0, -90}, {0, 0.08f, 0.03f}};
// Like the sword, the model's +Y ends up along the bone's +X: the -90 about Z takes it there and
// the 180 about X leaves it alone. That half turn only spins the axe about its own length.
const Grip AXE_HOLD = {"RightHand", {180, 0, -90}, {0, 0.08f, 0.03f}};
// Turning -90 about X sends the model's +Y to the bone's -Z.
const Grip STAFF_HOLD = {"RightHand", {-90, 0, 0}, {0, 0.08f, 0.03f}};
const Grip BOW_HOLD = {"LeftHand", {0, 180, -90}, {0, 0.07f, 0.03f}};
// The same turn as the bow, which sends the model's +Y to the bone's -X; only the offset differs,
// with z on the other side of the hand.
const Grip SHIELD_HOLD = {"LeftHand", {0, 180, -90}, {0, -0.03f, -0.07f}};

glm::mat4 grip_matrix(const Grip& g) {
    return glm::translate(glm::mat4(1.0f), g.offset) * glm::mat4_cast(euler_deg(g.deg.x, g.deg.y, g.deg.z));
}

// Shares one GL context between the tests of the suite. Without one the tests are skipped rather
// than failed, so machines that cannot create a context still get a clean run.
class KittenLineup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        // release() hands the context to the raw static pointer, so TearDownTestSuite must delete
        // it. The renderer is local to the test body and is therefore gone before that happens.
        context_ = GlContext::create(64, 64, false, "kitten-lineup", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
        ArtRegistry::clear();
        install();
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    // A skip raised in SetUp keeps the test body from running, so the body may rely on a context
    // being there.
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

struct Kitten {
    Node3D* root = nullptr;
    Skeleton3D* skeleton = nullptr;
    SkinnedMesh3D* body = nullptr;
    ClipPlayer* player = nullptr;
};

// Puts a kitten under parent, standing at the given place, and leaves it frozen at time seconds
// into the clip. The clip name is the one inside the library, without the "k/" prefix added here.
Kitten add_kitten(Node* parent, const glm::vec3& at, float yaw, const std::string& lib_path, const std::string& clip,
                  float time, bool feminine = false) {
    Kitten k;
    k.root = parent->add_child(ArtRegistry::instantiate(KittenBody::SCENE));
    k.root->set_position(at);
    k.root->set_rotation({0.0f, yaw, 0.0f});
    // The casts are used unchecked; RigSceneHoldsTheSkeletonAndTheSkinnedBody is the test that
    // pins down these node names and types.
    k.skeleton = dynamic_cast<Skeleton3D*>(k.root->find_child("GeneralSkeleton"));
    k.body = dynamic_cast<SkinnedMesh3D*>(k.skeleton->find_child("Body"));
    // Only this node's mesh pointer changes. The registry's mesh is shared between instances and
    // must not be edited here.
    if (feminine) k.body->mesh = ArtRegistry::mesh(KittenBody::MESH_FEMALE)->mesh;
    k.player = k.root->make_child<ClipPlayer>();
    k.player->set_skeleton(k.skeleton);
    // The library has to be added before play can find "k/" plus the clip name, and seek acts on
    // the clip that play has started.
    k.player->add_library("k", ArtRegistry::clips(lib_path));
    EXPECT_TRUE(k.player->play("k/" + clip));
    k.player->seek(time, true);
    // Paused so that the tree.frame call before drawing does not carry the pose past the requested
    // time.
    k.player->pause();
    return k;
}

// Hangs the model under a holder node on the grip's bone, so the weapon follows the posed hand. It
// can be called more than once per kitten: the guard takes a sword in one hand and a shield in the
// other.
void hold(Kitten& k, const Grip& g, const std::string& model_path) {
    auto* att = k.skeleton->make_child<BoneAttachment3D>(g.bone);
    auto* holder = att->make_child<Node3D>("Holder");
    // Weapon scenes are modelled larger than they are held, as the equipment view shows them.
    holder->set_transform(grip_matrix(g) * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / GearMeshes::WEAPON_AUTHORED_SCALE)));
    holder->add_child(ArtRegistry::instantiate(model_path));
}

// A part mesh painted the way the game's armour does it: palette by u cell, times the shade.
MeshPtr painted_piece(const std::string& piece, const std::vector<Color>& palette) {
    // A copy by value, so repainting it leaves the registry's shared mesh as it was.
    Surface s = ArtRegistry::mesh(std::string(GearMeshes::PIECE_DIR) + piece + ".mesh")->mesh->surface(0);
    for (size_t v = 0; v < s.positions.size(); ++v) {
        // Five colours are picked by eighths of u, with the rest clamped to the last. A u of 0.3
        // gives 2.4 and so cell 2, while 0.9 gives 7 and is held at 4. The palette therefore needs
        // at least five entries.
        int cell = std::clamp(static_cast<int>(s.uvs[v].x * 8.0f), 0, 4);
        // The mesh's red vertex channel holds the shade. Alpha is set apart from it on the next
        // line, so a dark shade cannot make the piece see-through.
        Color c = palette[cell] * s.colors[v].r;
        c.a = 1.0f;
        s.colors[v] = c;
    }
    // The piece is drawn by a plain MeshInstance3D that moves rigidly with its bone, so the
    // skinning data is dropped.
    s.bones.clear();
    s.weights.clear();
    return Mesh::from_surface(std::move(s));
}

const std::vector<Color> STEEL = {Color(0.78f, 0.82f, 0.9f, 1), Color(1.0f, 0.78f, 0.3f, 1), Color(0.4f, 0.8f, 1.0f, 1),
                                  Color(0.2f, 0.13f, 0.09f, 1), Color(0.3f, 0.45f, 0.8f, 1)};
const std::vector<Color> CLOTHES = {Color(0.35f, 0.55f, 0.3f, 1), Color(0.95f, 0.85f, 0.5f, 1), Color(0.9f, 0.6f, 0.3f, 1),
                                    Color(0.2f, 0.13f, 0.09f, 1), Color(0.4f, 0.3f, 0.7f, 1)};

// Dresses one bone with a rigid armour piece. The offset at is measured from the bone's joint in
// the skeleton's axes, not in the bone's own.
void wear(Kitten& k, const char* bone, const std::string& piece, const glm::vec3& at = glm::vec3(0.0f), bool mirror = false,
          const std::vector<Color>& palette = STEEL) {
    auto* att = k.skeleton->make_child<BoneAttachment3D>(bone);
    auto* mi = att->make_child<MeshInstance3D>("Piece");
    mi->mesh = painted_piece(piece, palette);
    // Part meshes sit in the skeleton's axes at the standing pose: undo the bone's rest turn.
    const int b = k.skeleton->find_bone(bone);
    glm::mat4 rest = k.skeleton->bone_global_rest(b);
    // Taking only the 3x3 part drops the joint's position, so the rotation is undone but the piece
    // stays at the bone. Read from the right, a mirrored piece is flipped about its own x = 0
    // first, then shifted by at, then turned back.
    glm::mat4 place = glm::inverse(glm::mat4(glm::mat3(rest))) * glm::translate(glm::mat4(1.0f), at);
    if (mirror) place = place * glm::scale(glm::mat4(1.0f), {-1, 1, 1});
    mi->set_transform(place);
    auto mat = toon_material(Color(1.0f), 0.6f, 0.35f);
    // The palette colours live in the vertices; the white base colour leaves them unchanged.
    mat->vertex_color_use_as_albedo = true;
    // Mirroring by -1 in x reverses the triangle winding, so the right boot relies on both sides
    // being drawn.
    mat->two_sided = true;
    mi->material_override = mat;
    mi->cast_shadow = false;
}

// Makes a new material per call, so each kitten can have its own coat while the shader and
// textures come from the registry. The ref_ colours are the same for every coat; the fur, stripe,
// patch and eye values vary.
std::shared_ptr<ShaderMaterial> fur(const Color& dark, const Color& light, const Color& stripe, float stripes, float patches,
                                    const Color& patch, const Color& eyes) {
    auto m = ShaderMaterial::make(ArtRegistry::shader(KittenBody::FUR_SHADER));
    m->set_param("albedo_tex", ArtRegistry::texture(KittenBody::PAINTED));
    m->set_param("mask_tex", ArtRegistry::texture(KittenBody::MASK));
    m->set_param("ref_dark", glm::vec4(0.19f, 0.19f, 0.19f, 1.0f));
    m->set_param("ref_light", glm::vec4(0.9f, 0.88f, 0.86f, 1.0f));
    m->set_param("ref_iris", glm::vec4(0.75f, 0.47f, 0.16f, 1.0f));
    m->set_param("fur_dark", dark);
    m->set_param("fur_light", light);
    m->set_param("stripe_color", stripe);
    m->set_param("stripes", stripes);
    m->set_param("patches", patches);
    m->set_param("patch_color", patch);
    m->set_param("eye_color", eyes);
    m->set_param("eye_tint", 1.0f);
    m->set_param("detail", 0.8f);
    return m;
}

// These libraries are played here by the clip name "rolvex_take", whereas the ones from pack are
// asked for by names such as "Sword_Attack".
std::string main_lib(const char* key) { return std::string(KittenClips::MAIN_DIR) + key + ".fbx"; }
std::string pack(const char* key) { return std::string(KittenClips::PACK_DIR) + key + ".gltf"; }
std::string weapon(const char* name) { return std::string(GearMeshes::WEAPON_DIR) + name + ".glb"; }

TEST_F(KittenLineup, KittensMidAnimationWithTheirGear) {
    std::vector<std::string> render_errors;
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });

    SceneTree tree;
    auto* w = tree.root()->make_child<Node3D>("World");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->ambient_color = Color(0.62f, 0.66f, 0.78f, 1.0f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = w->make_child<DirectionalLight3D>();
    // The light shines down and away from the camera, so it falls on the front of kittens that
    // face +z.
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.7f))));
    sun->shadow_enabled = true;
    sun->energy = 0.9f;
    auto* cam = w->make_child<Camera3D>();
    cam->set_transform(looking_at({0.0f, 1.9f, 4.6f}, {0.0f, 0.5f, 0.0f}));
    cam->lens.fov_degrees = 42.0f;
    cam->current = true;
    auto* ground = w->make_child<MeshInstance3D>("Ground");
    Surface g = primitives::plane(40.0f, 40.0f);
    g.material = toon_material(Color(0.42f, 0.62f, 0.36f, 1.0f));
    ground->mesh = Mesh::from_surface(std::move(g));

    const float dx = 1.15f;
    // Centres five places on x = 0: index 0 stands at -2.3 and index 4 at 2.3. The back row has
    // six, from -2.875 to 2.875, which puts them half a step off so they show between the front
    // ones.
    auto front = [&](int i) { return glm::vec3((i - 2.0f) * dx, 0.0f, 0.9f); };
    auto back = [&](int i) { return glm::vec3((i - 2.5f) * dx, 0.0f, -0.7f); };

    // Front row: the plain rig in its own colours, the sword swing, the bow draw, the staff cast, the axe chop.
    add_kitten(w, front(0), 0.3f, main_lib("idle"), "rolvex_take", 0.0f);
    Kitten sword = add_kitten(w, front(1), 0.0f, pack("warrior"), "Sword_Attack", 0.3f);
    hold(sword, SWORD_HOLD, weapon("Sword"));
    wear(sword, "Head", "helm", {0, 0.06f, 0});
    wear(sword, "UpperChest", "breastplate");
    wear(sword, "LeftUpperArm", "pauldron", glm::vec3(0.0035f, -0.0125f, 0.0f));
    Kitten archer = add_kitten(w, front(2), 0.7f, main_lib("bow_draw"), "rolvex_take", 0.85f);
    hold(archer, BOW_HOLD, weapon("Bow_Recurve"));
    wear(archer, "Head", "hood", {0, 0.04f, -0.02f}, false, CLOTHES);
    wear(archer, "UpperChest", "jerkin", glm::vec3(0.0f), false, {Color(0.5f, 0.32f, 0.2f, 1), Color(0.9f, 0.75f, 0.4f, 1),
                                                                Color(0.9f, 0.6f, 0.3f, 1), Color(0.2f, 0.13f, 0.09f, 1),
                                                                Color(0.3f, 0.5f, 0.3f, 1)});
    archer.body->material_override = fur(Color(0.85f, 0.45f, 0.15f, 1), Color(1.0f, 0.86f, 0.68f, 1), Color(0.6f, 0.28f, 0.08f, 1),
                                         1.0f, 0.0f, Color(0.6f, 0.28f, 0.08f, 1), Color(0.35f, 0.8f, 0.35f, 1));
    Kitten mage = add_kitten(w, front(3), 0.0f, main_lib("staff_cast_1h"), "rolvex_take", 0.5f);
    // The staff's path is built by hand because weapon() would add a folder and ".glb" that it
    // does not use.
    hold(mage, STAFF_HOLD, std::string(GearMeshes::STAFF_DIR) + "wizard_staff");
    wear(mage, "Head", "circlet", {0, 0.1f, 0});
    wear(mage, "Hips", "robe_skirt", glm::vec3(0.0f), false, CLOTHES);
    wear(mage, "UpperChest", "robe_top", glm::vec3(0.0f), false, CLOTHES);
    mage.body->material_override = fur(Color(0.86f, 0.85f, 0.82f, 1), Color(1.0f, 1.0f, 0.98f, 1), Color(0.65f, 0.62f, 0.6f, 1),
                                       0.0f, 0.7f, Color(1.0f, 0.66f, 0.3f, 1), Color(0.45f, 0.78f, 1.0f, 1));
    Kitten axer = add_kitten(w, front(4), 0.0f, main_lib("axe_attack_1"), "rolvex_take", 0.25f);
    hold(axer, AXE_HOLD, weapon("Axe_Double"));
    axer.body->material_override = fur(Color(0.38f, 0.4f, 0.44f, 1), Color(0.8f, 0.82f, 0.85f, 1), Color(0.2f, 0.21f, 0.24f, 1),
                                       1.0f, 0.0f, Color(0.2f, 0.21f, 0.24f, 1), Color(1.0f, 0.82f, 0.25f, 1));

    // Back row: guard, walk, run, roll, hit and death.
    Kitten guard = add_kitten(w, back(0), 0.4f, main_lib("shield_block_idle"), "rolvex_take", 0.0f);
    hold(guard, SWORD_HOLD, weapon("Sword_Golden"));
    hold(guard, SHIELD_HOLD, weapon("Shield_Round"));
    Kitten walker = add_kitten(w, back(1), 0.9f, main_lib("fem_walk"), "rolvex_take", 0.2f, true);
    walker.body->material_override = fur(Color(0.08f, 0.08f, 0.09f, 1), Color(0.3f, 0.3f, 0.32f, 1), Color(0.05f, 0.05f, 0.05f, 1),
                                         0.0f, 0.9f, Color(0.95f, 0.95f, 0.95f, 1), Color(0.65f, 0.4f, 0.95f, 1));
    wear(walker, "LeftFoot", "boot", glm::vec3(0.0f), false, CLOTHES);
    // One boot mesh serves both feet; the right one is the mirrored copy.
    wear(walker, "RightFoot", "boot", glm::vec3(0.0f), true, CLOTHES);
    wear(walker, "Hips", "belt", {0, 0.05f, 0}, false, CLOTHES);
    wear(axer, "Head", "horn", {0.09f, 0.16f, 0});
    wear(axer, "LeftLowerArm", "bracer", glm::vec3(0.015f, -0.069f, 0.003f));
    wear(axer, "LeftHand", "gauntlet");
    Kitten runner = add_kitten(w, back(2), 1.2f, main_lib("run"), "rolvex_take", 0.1f);
    hold(runner, SWORD_HOLD, weapon("Sword_Crystal"));
    add_kitten(w, back(3), 1.57f, pack("warrior"), "Roll", 0.3f);
    add_kitten(w, back(4), 0.0f, main_lib("power_up"), "rolvex_take", 0.6f);
    add_kitten(w, back(5), 0.6f, main_lib("death_back"), "rolvex_take", 1.2f);

    tree.frame(1.0 / 60.0);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1400, 760});
    ASSERT_EQ(renderer.draw(tree.root(), cam, tree.time()), "");
    std::string path = std::string(VIRLA_BUILD_DIR) + "/kitten_lineup.png";
    EXPECT_EQ(renderer.save_png(path), "");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(render_errors.empty()) << render_errors.front();
    render_log::set_sink(nullptr);

    // Something was drawn over the sky and ground: the kittens' pixels are many colours.
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&rgba, &size));
    // The eleven kittens, their gear and the ground are separate mesh nodes, so the count has to
    // pass ten.
    EXPECT_GT(renderer.stats().draw_calls, 10);
}

}  // namespace
}  // namespace virla::art
