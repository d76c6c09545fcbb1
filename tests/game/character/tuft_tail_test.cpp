/*
 * Checks how a head tuft and a tail are joined to a character's skinned body. The fixture builds a
 * body under a scene tree and keeps a pointer to its mesh node. KittenTuft takes a base mesh and
 * returns either that mesh or a merged one, while KittenTail::attach works on the node, its skin
 * and its skeleton. Both read metadata stored on meshes through ArtRegistry, so tests that need
 * special input write their own. Many checks compare pointers, because reusing a cached mesh or
 * skin is part of the expected behaviour.
 */
#include "game/character/tuft_tail.h"

#include <gtest/gtest.h>

#include "dress_fixture.h"
#include "game/character/body_shaper.h"

namespace virla {
namespace {

// Builds a three-vertex surface whose points lie on one line, as the tests look at counts, indices
// and weights and not at its shape. When skinned, vertex i hangs fully from bone i, and the names
// give the meaning of those indices; otherwise the bone and weight arrays stay empty.
MeshPtr tuft_mesh(bool skinned, std::vector<std::string> names, glm::vec3 normal = {0, 0, 1}) {
    Surface s;
    for (int i = 0; i < 3; ++i) {
        s.positions.push_back(glm::vec3(0.01f * i, 1.05f, 0.0f));
        s.normals.push_back(normal);
        s.uvs.push_back(glm::vec2(0.5f));
        if (skinned) {
            s.bones.emplace_back(static_cast<uint16_t>(i), 0, 0, 0);
            s.weights.emplace_back(1, 0, 0, 0);
        }
    }
    s.indices = {0, 1, 2};
    auto m = Mesh::from_surface(std::move(s));
    Json names_json = Json::array();
    for (const auto& n : names) names_json.push_back(n);
    art::ArtRegistry::set_mesh_meta(*m, Json{{"bind_names", names_json}});
    return m;
}

class TuftTailTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shipped_data();
        body_ = test::make_body(tree_.root());
        tree_.frame(1.0 / 60.0);
        mesh_ = dynamic_cast<SkinnedMesh3D*>(body_.model->body());
        // A fatal failure here keeps the test body from running, so the tests can use the pointer
        // without checking it again.
        ASSERT_NE(mesh_, nullptr);
    }
    SceneTree tree_;
    test::Body body_;
    SkinnedMesh3D* mesh_ = nullptr;
};

TEST_F(TuftTailTest, MergeJoinsSurfaceZeroAndSkinsToTheHead) {
    // These are positions in the skin's bind list, the numbers that vertex bone indices refer to,
    // looked up by bone name.
    const auto binds = KittenTuft::bind_indices(mesh_);
    ASSERT_TRUE(binds.count("Head"));
    const int head = binds.at("Head");
    const MeshPtr base = mesh_->mesh;
    const size_t n = base->surface(0).positions.size();
    // Index 0 names Neck, index 1 a bone the body lacks, index 2 is past the list.
    MeshPtr merged = KittenTuft::merge(base, tuft_mesh(true, {"Neck", "Nope"}), binds);
    ASSERT_EQ(merged->surface_count(), base->surface_count());
    const Surface& s = merged->surface(0);
    ASSERT_EQ(s.positions.size(), n + 3);
    // The tuft's vertices follow the n base vertices. Its index 0 is translated by name to the
    // body's own Neck bind; the two that cannot be translated fall back to the head.
    EXPECT_EQ(s.bones[n].x, binds.at("Neck"));
    EXPECT_EQ(s.bones[n + 1].x, head);
    EXPECT_EQ(s.bones[n + 2].x, head);
    EXPECT_EQ(s.material, base->surface(0).material);
    EXPECT_EQ(s.name, base->surface(0).name);
    const auto last = std::vector<uint32_t>(s.indices.end() - 3, s.indices.end());
    // Triangle indices have to move by n along with the vertices: 0, 1, 2 become n, n+1, n+2.
    // Unshifted they would draw a triangle of the body.
    EXPECT_EQ(last, (std::vector<uint32_t>{static_cast<uint32_t>(n), static_cast<uint32_t>(n + 1), static_cast<uint32_t>(n + 2)}));
    MeshPtr rigid = KittenTuft::merge(base, tuft_mesh(false, {}), binds);
    // A tuft without skin data follows the head with full weight.
    EXPECT_EQ(rigid->surface(0).bones[n], glm::u16vec4(head, 0, 0, 0));
    EXPECT_EQ(rigid->surface(0).weights[n], glm::vec4(1, 0, 0, 0));
}

TEST_F(TuftTailTest, HeadItemsHideTheTuft) {
    auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
    c->tuft = "colita";
    const MeshPtr base = mesh_->mesh;
    MeshPtr with = KittenTuft::with_tuft(base, *c, mesh_);
    EXPECT_NE(with, base);
    EXPECT_EQ(KittenTuft::with_tuft(base, *c, mesh_), with) << "cached";
    test::wear(*c, "head", "helm_t0_leather");
    // With the head slot filled the very same base mesh comes back, not a copy. Emptying the slot
    // must then return the merged mesh made earlier.
    EXPECT_EQ(KittenTuft::with_tuft(base, *c, mesh_), base);
    c->inventory.equipped.erase("head");
    EXPECT_EQ(KittenTuft::with_tuft(base, *c, mesh_), with);
    c->tuft = "ninguno";
    EXPECT_EQ(KittenTuft::with_tuft(base, *c, mesh_), base);
}

TEST_F(TuftTailTest, TailAttachesOnceAndSwitchesOff) {
    Skeleton3D* sk = body_.skeleton();
    // Counted after the body was built. Attaching must not raise it, so the tail bones are
    // expected to be in the skeleton already.
    const int bones = sk->bone_count();
    const MeshPtr tailed = mesh_->mesh;
    KittenTail::attach(mesh_, tailed);
    const SkinPtr skin = mesh_->skin();
    KittenTail::attach(mesh_, tailed);
    EXPECT_EQ(sk->bone_count(), bones);
    EXPECT_EQ(mesh_->skin(), skin);
    auto* sway = dynamic_cast<KittenTail*>(sk->find_child(KittenTail::SWAY));
    ASSERT_NE(sway, nullptr);
    ASSERT_NE(sk->find_child(KittenTail::SPRING), nullptr);
    EXPECT_TRUE(sway->enabled());
    // A plain box carries no tail metadata. Attaching it switches sway and spring off but keeps
    // the nodes, which is why the same sway pointer can be checked again below.
    KittenTail::attach(mesh_, Mesh::from_surface(primitives::box()));
    EXPECT_FALSE(sway->enabled());
    EXPECT_FALSE(sway->spring()->active);
    KittenTail::attach(mesh_, tailed);
    EXPECT_TRUE(sway->enabled());
}

TEST_F(TuftTailTest, TailedSkinsByBindCount) {
    const Json tail = art::ArtRegistry::mesh_meta(*mesh_->mesh)[KittenTail::META];
    ASSERT_TRUE(tail.is_object());
    // The bind count a body skin has before the tail's binds are appended. With k such binds and t
    // for the tail, a skin of k grows to k + t, one of k + t is returned as it is, and other
    // counts are left alone.
    const int k = tail["bind_base"].get<int>();
    auto short_skin = std::make_shared<Skin>();
    for (int i = 0; i < k; ++i) short_skin->add_bind("B" + std::to_string(i), glm::mat4(1.0f));
    SkinPtr grown = KittenTail::skin_with_tail(short_skin, tail);
    ASSERT_NE(grown, short_skin);
    EXPECT_EQ(grown->bind_count(), k + static_cast<int>(tail["binds"].size()));
    EXPECT_EQ(KittenTail::skin_with_tail(short_skin, tail), grown);
    EXPECT_EQ(KittenTail::skin_with_tail(grown, tail), grown) << "already tailed";
    // Works on a copy, so the extra bind does not reach the skin that was grown above.
    auto odd = short_skin->copy();
    odd->add_bind("Extra", glm::mat4(1.0f));
    EXPECT_EQ(KittenTail::skin_with_tail(odd, tail), odd) << "one bind too many: left without tail";
}

TEST_F(TuftTailTest, ShapedBodiesGrowTheUnshapedSkin) {
    const Json tail = art::ArtRegistry::mesh_meta(*mesh_->mesh)[KittenTail::META];
    const int k = tail["bind_base"].get<int>();
    auto unshaped = std::make_shared<Skin>();
    for (int i = 0; i < k; ++i) unshaped->add_bind("B" + std::to_string(i), glm::mat4(1.0f));
    auto shaped = unshaped->copy();
    mesh_->set_skin(shaped);
    // Records which unshaped skin belongs to the shaped one now on the mesh. This has to be in
    // place before attach, which should grow the unshaped skin.
    BodyShaper::set_metas(mesh_, BodyShaper::Metas{shaped, unshaped});
    KittenTail::attach(mesh_, mesh_->mesh);
    // Comparing pointers is enough to tell the source: growing the same skin again returns the
    // cached result, as the previous test shows.
    EXPECT_EQ(mesh_->skin(), KittenTail::skin_with_tail(unshaped, tail));
}

TEST_F(TuftTailTest, MissingOrMistypedTailMetadataFallsBack) {
    // Transforms: a value that is not a number leaves the identity part in its place.
    EXPECT_EQ(KittenTail::read_transform(Json::parse(R"({"rotation": ["a", 0, 0, 1], "position": [1, 2]})")),
              glm::mat4(1.0f));
    // Index 3 is the last column of the glm matrix, which holds the translation.
    EXPECT_EQ(KittenTail::read_transform(Json::parse(R"({"position": [1, 2, 3]})"))[3], glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(KittenTail::read_transform(Json("rest")), glm::mat4(1.0f));

    // Binds: entries that are no objects or carry a name that is no text get an empty name;
    // a bind base that is no whole number in range counts as 0.
    auto empty = std::make_shared<Skin>();
    // Text, a number too large, a negative one and a fraction. Each must count as 0, which equals
    // the bind count of the empty skin, so the three tail binds are appended and the fallback can
    // be seen.
    for (const char* base : {R"("2")", "1e30", "-3", "2.5"}) {
        SCOPED_TRACE(base);
        const Json tail = Json::parse(std::string(R"({"bind_base": )") + base +
                                      R"(, "binds": ["x", {"name": 4, "pose": "no"}, {"name": "Tail_1"}]})");
        SkinPtr grown;
        ASSERT_NO_THROW(grown = KittenTail::skin_with_tail(empty, tail));
        ASSERT_EQ(grown->bind_count(), 3);
        EXPECT_EQ(grown->bind(0).name, "");
        EXPECT_EQ(grown->bind(1).name, "");
        EXPECT_EQ(grown->bind(2).name, "Tail_1");
        EXPECT_EQ(grown->bind(1).pose, glm::mat4(1.0f));
    }

    // Bones: an entry that is no object or has no text name is skipped; a parent that is no
    // text hangs the bone at the root; a mistyped length makes a chain of no length.
    auto odd = Mesh::from_surface(primitives::box());
    art::ArtRegistry::set_mesh_meta(*odd, Json{{KittenTail::META, Json::parse(R"({
        "bones": [5, {"name": 7}, {"name": "OddTail", "parent": 3, "rest": {"rotation": [0, "b", 0, 1]}}],
        "length": "long"})")}});
    Skeleton3D* sk = body_.skeleton();
    const int bones = sk->bone_count();
    ASSERT_NO_THROW(KittenTail::attach(mesh_, odd));
    // Of the three entries only OddTail is usable, so exactly one bone is added.
    ASSERT_EQ(sk->bone_count(), bones + 1);
    const int bone = sk->find_bone("OddTail");
    ASSERT_GE(bone, 0);
    EXPECT_EQ(sk->bone_parent(bone), -1);
    // The text inside the rotation makes it fall back to identity, and no position is given, so
    // the whole rest is the identity.
    EXPECT_EQ(sk->bone_rest(bone), glm::mat4(1.0f));
    auto* sway = dynamic_cast<KittenTail*>(sk->find_child(KittenTail::SWAY));
    ASSERT_NE(sway, nullptr);
    EXPECT_TRUE(sway->enabled());
}

}  // namespace
}  // namespace virla
