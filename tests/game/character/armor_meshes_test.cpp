/*
 * Checks how an item's armour pieces become one skinned mesh on a kitten skeleton, and how two
 * mesh helpers bake flat colours and look up bind poses. The fixture registers a one-triangle
 * wedge under a test path and makes a skeleton. Each armour test then describes an item with
 * armour() and piece(), passes it to ArmorPieces::build and reads back the surface, skin or
 * material. Where pieces should land is worked out from ArmorPieces::placement on the reference
 * pose. Meshes are registered through a static registry, so tests that need other palette cells or
 * variants register them under paths of their own.
 */
#include "game/character/armor_meshes.h"

#include <gtest/gtest.h>

#include "art/art_registry.h"
#include "art/kitten/kitten_rig.h"
#include "dress_fixture.h"
#include "game/character/mesh_tools.h"

namespace virla {
namespace {

// Default mesh of piece(). SetUp registers the wedge under this path before each fixture test.
constexpr const char* PART = "res://tests/dress/wedge.mesh";

// A small wedge whose corners sit in the cells given by `us`, shade 0.5, normals outwards.
void register_part(const std::string& path, std::vector<float> us, Json meta = Json::object()) {
    // The maker copies us and meta, because it may be called after register_part has returned,
    // when references to the parameters would dangle.
    art::ArtRegistry::add_mesh(path, [us, meta] {
        Surface s;
        // The corners run counter-clockwise seen from +z: (0.04, 0, 0) x (0, 0.05, 0) points along
        // +z, which agrees with the normals below. The mirroring test depends on that agreement.
        const glm::vec3 p[3] = {{0, 0, 0.02f}, {0.04f, 0, 0.02f}, {0, 0.05f, 0.02f}};
        for (int i = 0; i < 3; ++i) {
            s.positions.push_back(p[i]);
            s.normals.push_back({0, 0, 1});
            // The shade travels in the red channel. A 0.8 palette colour times this 0.5 gives the
            // 0.4 that the palette test expects.
            s.colors.push_back(Color(0.5f, 0, 0, 1));
            // Only u picks the palette cell. us is read without a size check, so it must hold at
            // least three values.
            s.uvs.push_back({us[i], 0.5f});
        }
        s.indices = {0, 1, 2};
        return art::MeshAsset{Mesh::from_surface(std::move(s)), meta};
    });
}

// Plate, trim and cloth each peak at 0.8 in a different channel, so one channel is enough to tell
// which cell painted a vertex. The default black glow counts as having no glow colour.
std::shared_ptr<ItemDef> armour(std::vector<ItemPiece> pieces, DataColor glow = {0, 0, 0, 1}) {
    auto d = std::make_shared<ItemDef>();
    d->id = "test_armour";
    d->slot = "chest";
    d->model_pieces = std::move(pieces);
    d->model_plate = {0.8f, 0.2f, 0.2f, 1};
    d->model_trim = {0.2f, 0.8f, 0.2f, 1};
    d->model_cloth = {0.2f, 0.2f, 0.8f, 1};
    d->model_glow = glow;
    d->model_metallic = 0.6;
    return d;
}

// Fields not set here keep their ItemPiece defaults, and tests change only what they are about.
ItemPiece piece(const std::string& bone, const std::string& mesh = PART) {
    ItemPiece p;
    p.mesh = mesh;
    p.bone = bone;
    return p;
}

// t is the offset of the triangle's first index, not the triangle's number, so callers step it by
// 3. The triangle must have an area, since a zero cross product cannot be normalised.
glm::vec3 face_normal(const Surface& s, size_t t) {
    const glm::vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]], c = s.positions[s.indices[t + 2]];
    return glm::normalize(glm::cross(b - a, c - a));
}

// Gives each test its own skeleton, outside any scene tree, and registers the wedge again.
class ArmorPiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shipped_data();
        // All three corners share one u, so the whole wedge takes the plate colour.
        register_part(PART, {0.05f, 0.05f, 0.05f});
        skeleton_ = art::KittenRig::make_skeleton();
    }
    std::unique_ptr<Skeleton3D> skeleton_;
};

// Builds one mirrored piece and compares both copies with the placement matrices, then checks
// winding and skinning.
TEST_F(ArmorPiecesTest, MirroredPieceLandsOnTheOtherArmFacingOutwards) {
    ItemPiece p = piece("LeftUpperArm");
    p.mirror = true;
    // Offset, rotation and uneven scale are all set, so a mirror that mishandles one of them shows
    // up instead of being hidden by symmetry.
    p.at = {0.05f, 0.01f, 0.02f};
    p.rotation = {0.0f, 30.0f, 20.0f};
    p.scale = {1.2f, 1.0f, 1.0f};
    auto def = armour({p});
    auto mi = ArmorPieces::build(def, *skeleton_);
    ASSERT_NE(mi, nullptr);
    EXPECT_EQ(mi->name(), "Chest_Pieces");
    const Surface& s = mi->mesh->surface(0);
    // Three corners for each copy, the left one first: vertices 0 to 2 belong to the left arm and
    // 3 to 5 to the right.
    ASSERT_EQ(s.positions.size(), 6u);
    const auto& pose = ArmorPieces::reference_pose(*skeleton_);
    const glm::mat4 left = ArmorPieces::placement(p, *skeleton_, pose, false);
    const glm::mat4 right = ArmorPieces::placement(p, *skeleton_, pose, true);
    // A negative determinant means the matrix reflects, and a reflection reverses the winding of
    // triangles. The loop over the faces below checks that the built mesh makes up for it.
    EXPECT_LT(glm::determinant(glm::mat3(right)), 0.0f);
    // This is the wedge's second corner, so it is vertex 1 in the left copy and vertex 1 + 3 = 4
    // in the right one.
    const glm::vec3 corner(0.04f, 0, 0.02f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.positions[1][k], glm::vec3(left * glm::vec4(corner, 1))[k], 1e-5);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.positions[4][k], glm::vec3(right * glm::vec4(corner, 1))[k], 1e-5);
    // The mirrored copy sits on the right side: its x mirrors the left copy's about the body's middle.
    EXPECT_GT(s.positions[0].x, 0.0f);
    EXPECT_LT(s.positions[3].x, 0.0f);
    // A cosine above 0.9 keeps each face within about 26 degrees of its stored normal; a face
    // wound the wrong way would give a negative value.
    for (size_t t = 0; t < s.indices.size(); t += 3)
        EXPECT_GT(glm::dot(face_normal(s, t), s.normals[s.indices[t]]), 0.9f) << "triangle " << t / 3;
    // Each copy is skinned fully to its own arm, whose bind is the standing pose's inverse.
    const Skin& skin = *mi->skin();
    // The skin binds just the two bones that the copies use, not the whole skeleton.
    ASSERT_EQ(skin.bind_count(), 2);
    EXPECT_EQ(skin.bind(s.bones[0].x).name, "LeftUpperArm");
    EXPECT_EQ(skin.bind(s.bones[3].x).name, "RightUpperArm");
    const int arm = skeleton_->find_bone("RightUpperArm");
    // Bone pose times bind must be the identity, so that in the standing pose the vertices stay
    // exactly where they were placed.
    const glm::mat4 at_rest = pose[arm] * skin.bind(s.bones[3].x).pose;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(at_rest[c][r], c == r ? 1.0f : 0.0f, 1e-4);
}

// along = 0.5 puts the part half way between the knee joint and the foot. Without align, the
// offset is then added in the body's own axes, here 3 cm forwards.
TEST_F(ArmorPiecesTest, StandingPosePlacesAlongTheBone) {
    const auto& pose = ArmorPieces::reference_pose(*skeleton_);
    ItemPiece p = piece("LeftLowerLeg");
    p.along = 0.5;
    p.at = {0.0f, 0.0f, 0.03f};
    const glm::mat4 m = ArmorPieces::placement(p, *skeleton_, pose, false);
    // Column 3 of a pose matrix holds the bone's position.
    const glm::vec3 joint(pose[skeleton_->find_bone("LeftLowerLeg")][3]);
    const glm::vec3 tail(pose[skeleton_->find_bone("LeftFoot")][3]);
    const glm::vec3 want = glm::mix(joint, tail, 0.5f) + glm::vec3(0, 0, 0.03f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[3][k], want[k], 1e-5);
    // Aligned: the part's down axis follows the bone.
    p.align = true;
    const glm::mat4 a = ArmorPieces::placement(p, *skeleton_, pose, false);
    // Taking the mat3 drops the translation, so only the direction is compared. The 0.999 below
    // allows about 2.6 degrees.
    const glm::vec3 down = glm::mat3(a) * glm::vec3(0, -1, 0);
    EXPECT_GT(glm::dot(down, glm::normalize(tail - joint)), 0.999f);
}

// With no child bone there is no direction to align to and no length to go along, so neither along
// = 0.8 nor align may change anything: the part stays at the joint, unturned.
TEST_F(ArmorPiecesTest, AlignOnABoneWithoutTailKeepsIdentityAtTheJoint) {
    Skeleton3D lone;
    const int b = lone.add_bone("LeftHand");
    lone.set_bone_rest(b, glm::translate(glm::mat4(1.0f), glm::vec3(0.2f, 0.3f, 0.0f)));
    ItemPiece p = piece("LeftHand");
    p.align = true;
    p.along = 0.8;
    const auto& pose = ArmorPieces::reference_pose(lone);
    const glm::mat4 m = ArmorPieces::placement(p, lone, pose, false);
    EXPECT_NEAR(m[3][0], 0.2f, 1e-5);
    EXPECT_NEAR(m[3][1], 0.3f, 1e-5);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-5);
}

TEST_F(ArmorPiecesTest, PaletteCellsPaintAndGlow) {
    // Corners in the plate cell, the glow cell (u in the third cell) and at u = 1.0.
    register_part("res://tests/dress/cells.mesh", {0.05f, 0.3f, 1.0f});
    auto plain = armour({piece("Chest", "res://tests/dress/cells.mesh")});
    auto mi = ArmorPieces::build(plain, *skeleton_);
    ASSERT_NE(mi, nullptr);
    // One surface holds all three cells, because the colours are painted into the vertices.
    ASSERT_EQ(mi->mesh->surface_count(), 1);
    const Surface& s = mi->mesh->surface(0);
    EXPECT_NEAR(s.colors[0].r, 0.4f, 1e-5) << "plate x shade";
    // Without a glow colour the glow cell falls back to the trim: green 0.8 x 0.5 = 0.4.
    EXPECT_NEAR(s.colors[1].g, 0.4f, 1e-5) << "no glow colour: trim";
    // u = 1 is the palette's far edge, where plain scaling by the cell count would give an index
    // one past the end.
    EXPECT_NEAR(s.colors[2].b, 0.4f, 1e-5) << "u = 1 falls in the cloth cell";
    // The pointers are equal, so asking again for the same item's material returns the same
    // object.
    EXPECT_EQ(mi->material_override, ArmorPieces::material(plain));
    EXPECT_FALSE(mi->cast_shadow);

    // With a glow colour the one material emits it through the mask: white only at the glow cell.
    register_part("res://tests/dress/glow.mesh", {0.3f, 0.3f, 0.3f});
    // One plate piece and one glow piece, to show that glowing and plain parts still merge into a
    // single surface.
    auto glowing = armour({piece("Chest"), piece("Chest", "res://tests/dress/glow.mesh")}, {1.0f, 0.5f, 0.1f, 1});
    auto g = ArmorPieces::build(glowing, *skeleton_);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->mesh->surface_count(), 1);
    EXPECT_EQ(g->material_override, ArmorPieces::material(glowing));
    auto glow = std::dynamic_pointer_cast<StandardMaterial>(g->material_override);
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->emission_enabled);
    EXPECT_NEAR(glow->emission.g, 0.5f, 1e-5);
    // Multiplying lets the black cells of the mask switch the emission off. Adding would light
    // every cell with the glow colour.
    EXPECT_EQ(glow->emission_op, StandardMaterial::EmissionOp::MULTIPLY);
    ASSERT_EQ(glow->emission_texture, ArmorPieces::glow_mask());
    // Each cell is one pixel wide in the mask, so filtering would blend the glow into its
    // neighbours.
    EXPECT_FALSE(glow->emission_texture->filter);
    for (int cell = 0; cell < ArmorPieces::CELLS; ++cell)
        EXPECT_FLOAT_EQ(glow->emission_texture->pixel(cell, 0).r, cell == ArmorPieces::GLOW ? 1.0f : 0.0f) << cell;
    EXPECT_EQ(std::dynamic_pointer_cast<StandardMaterial>(ArmorPieces::material(plain))->emission_texture, nullptr);
    auto base = std::dynamic_pointer_cast<StandardMaterial>(ArmorPieces::material(glowing));
    // The palette colours live in the vertices and show only if the material takes its albedo from
    // them.
    EXPECT_TRUE(base->vertex_color_use_as_albedo);
    EXPECT_TRUE(base->two_sided);
    EXPECT_FLOAT_EQ(base->metallic, 0.6f);
    EXPECT_FLOAT_EQ(base->roughness, ArmorPieces::ROUGHNESS);
}

// An item that leaves nothing to show gives nullptr rather than an empty node, so callers must
// check the result.
TEST_F(ArmorPiecesTest, EmptyResultsAreCachedAsNone) {
    // The pieces fail for different reasons: the first mesh is not registered, the second bone
    // does not exist.
    auto missing = armour({piece("Chest", "res://tests/dress/nothing.mesh"), piece("NoSuchBone")});
    EXPECT_EQ(ArmorPieces::build(missing, *skeleton_), nullptr);
    ItemPiece elsewhere = piece("Chest");
    // A list of bodies restricts the piece to them, and this skeleton is not one of them.
    elsewhere.bodies = {"perrito"};
    EXPECT_EQ(ArmorPieces::build(armour({elsewhere}), *skeleton_), nullptr);
    EXPECT_EQ(ArmorPieces::build(armour({}), *skeleton_), nullptr);
}

// Two skeletons made from the same body scene get the same mesh and skin objects, while a bare
// skeleton gets its own.
TEST_F(ArmorPiecesTest, BodiesOfOneSceneShareTheMesh) {
    auto def = armour({piece("Chest")});
    SceneTree tree;
    test::Body a = test::make_body(tree.root());
    test::Body b = test::make_body(tree.root());
    auto ma = ArmorPieces::build(def, *a.skeleton());
    auto mb = ArmorPieces::build(def, *b.skeleton());
    EXPECT_EQ(ArmorPieces::body_key(*a.skeleton()), art::KittenBody::SCENE);
    EXPECT_EQ(ma->mesh, mb->mesh);
    EXPECT_EQ(ma->skin(), mb->skin());
    auto other = art::KittenRig::make_skeleton();
    EXPECT_NE(ArmorPieces::body_key(*other), ArmorPieces::body_key(*skeleton_));
    // rfind starting at position 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(ArmorPieces::body_key(*other).rfind("skeleton_", 0), 0u);
    EXPECT_NE(ArmorPieces::build(def, *other)->mesh, ma->mesh);
}

TEST_F(ArmorPiecesTest, PathsBonesAndBodies) {
    // Only the registered path matters for finding the variant, so the maker returns an empty
    // asset.
    art::ArtRegistry::add_mesh("res://tests/dress/vest_gatito.mesh", [] { return art::MeshAsset{}; });
    // The {body} mark is replaced even though no mesh is registered under the result. The suffix
    // form below applies only when the variant is registered, which is why boot.mesh stays as it
    // is.
    EXPECT_EQ(ArmorPieces::mesh_path("res://tests/dress/{body}/cap.mesh", "gatito"), "res://tests/dress/gatito/cap.mesh");
    EXPECT_EQ(ArmorPieces::mesh_path("res://tests/dress/vest.mesh", "gatito"), "res://tests/dress/vest_gatito.mesh");
    EXPECT_EQ(ArmorPieces::mesh_path("res://tests/dress/boot.mesh", "gatito"), "res://tests/dress/boot.mesh");
    EXPECT_EQ(ArmorPieces::mirror_bone("LeftFoot"), "RightFoot");
    EXPECT_EQ(ArmorPieces::mirror_bone("RightHand"), "LeftHand");
    EXPECT_EQ(ArmorPieces::mirror_bone("Head"), "Head");
    // An empty list fits any body.
    EXPECT_TRUE(ArmorPieces::fits(std::vector<std::string>{}, "gatito"));
    EXPECT_FALSE(ArmorPieces::fits(std::vector<std::string>{"perrito"}, "gatito"));
    EXPECT_EQ(ArmorPieces::channel_of(0.3f), ArmorPieces::GLOW);
    EXPECT_EQ(ArmorPieces::channel_of(0.7f), ArmorPieces::CLOTH);
}

// The bake turns each surface's plain colour into vertex colours and joins the surfaces into one.
// It returns nullptr when there is nothing to join or a material holds more than a plain colour.
TEST(MeshToolsTest, FlatColourBakeJoinsPlainSurfacesOnly) {
    auto two = std::make_shared<Mesh>();
    Surface a = primitives::box(glm::vec3(0.1f)), b = primitives::sphere(0.1f);
    a.material = StandardMaterial::make(Color(1, 0, 0, 1));
    b.material = StandardMaterial::make(Color(0, 0, 1, 1));
    const size_t na = a.positions.size(), nb = b.positions.size();
    two->add_surface(a);
    two->add_surface(b);
    MeshPtr baked = MeshTools::bake_flat_colors(two);
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(baked->surface_count(), 1);
    const Surface& s = baked->surface(0);
    EXPECT_EQ(s.positions.size(), na + nb);
    EXPECT_EQ(s.colors[0], Color(1, 0, 0, 1));
    EXPECT_EQ(s.colors[na], Color(0, 0, 1, 1));
    // The sphere's vertices follow the box's, so its indices must be shifted by na. Unshifted,
    // they would draw with the box's corners.
    EXPECT_GE(*std::min_element(s.indices.begin() + static_cast<long>(a.indices.size()), s.indices.end()), na);
    EXPECT_TRUE(std::static_pointer_cast<StandardMaterial>(s.material)->vertex_color_use_as_albedo);

    EXPECT_EQ(MeshTools::bake_flat_colors(Mesh::from_surface(a)), nullptr) << "a single surface";
    auto textured = std::make_shared<Mesh>();
    textured->add_surface(a);
    Surface t = b;
    auto tm = StandardMaterial::make();
    // A texture cannot be reduced to one colour per surface, so this mesh must be refused.
    tm->albedo_texture = Texture::create(2, 2);
    t.material = tm;
    textured->add_surface(t);
    EXPECT_EQ(MeshTools::bake_flat_colors(textured), nullptr);
    auto glowing = std::make_shared<Mesh>();
    glowing->add_surface(a);
    Surface e = b;
    auto em = StandardMaterial::make();
    // Emission would be lost in vertex colours, so it rules out the bake as well.
    em->emission_enabled = true;
    e.material = em;
    glowing->add_surface(e);
    EXPECT_EQ(MeshTools::bake_flat_colors(glowing), nullptr);
}

// Follows the lookup through its sources: a bind stored by index, the inverse of the bone's rest,
// a bind stored by name, and the identity for an unknown bone.
TEST(MeshToolsTest, BindPoseByNameIndexOrRest) {
    Skeleton3D sk;
    const int hips = sk.add_bone("Hips");
    const int head = sk.add_bone("Head");
    sk.set_bone_parent(head, hips);
    sk.set_bone_rest(head, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.5f, 0)));
    Skin skin;
    skin.add_bind_index(hips, glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)));
    EXPECT_FLOAT_EQ(MeshTools::bind_pose(skin, sk, "Hips")[3][0], 1.0f);
    // Head has no bind yet, so its rest is inverted: 0.5 up from the hips becomes -0.5.
    EXPECT_FLOAT_EQ(MeshTools::bind_pose(skin, sk, "Head")[3][1], -0.5f);
    // Once the skin has its own bind for Head, that wins over the rest pose: 2.0 instead of -0.5.
    skin.add_bind("Head", glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
    EXPECT_FLOAT_EQ(MeshTools::bind_pose(skin, sk, "Head")[3][1], 2.0f);
    EXPECT_EQ(MeshTools::bind_pose(skin, sk, "Tail"), glm::mat4(1.0f));
}

}  // namespace
}  // namespace virla
