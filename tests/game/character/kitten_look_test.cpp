/*
 * Applies looks to two kitten bodies and checks the fur material and the body mesh that result.
 * Each test builds a CharacterState with the wanted options, hands it to KittenAppearance::apply
 * and reads the model back, mostly through the material override. Two bodies stand in one tree so
 * that sharing between kittens can be checked by comparing pointers. The calico test skips the
 * bodies and asks for the material directly.
 */
#include "game/character/kitten_look.h"

#include <gtest/gtest.h>

#include "dress_fixture.h"

namespace virla {
namespace {

// A parameter that is missing or of another type reads as -1, which no color channel uses, so a
// comparison with an expected color fails instead of crashing.
glm::vec3 vec_param(const ShaderMaterial& m, const std::string& name) {
    const UniformValue* v = m.param(name);
    return v && std::holds_alternative<glm::vec3>(*v) ? std::get<glm::vec3>(*v) : glm::vec3(-1.0f);
}
float float_param(const ShaderMaterial& m, const std::string& name) {
    const UniformValue* v = m.param(name);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0f;
}

class KittenLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::shipped_data();
        a_ = test::make_body(tree_.root());
        b_ = test::make_body(tree_.root(), glm::vec3(2, 0, 0));
        tree_.frame(1.0 / 60.0);
    }
    CharacterPtr kitten(const char* fur, const char* pattern, const char* eyes, const char* sex = "macho") {
        auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
        c->fur = fur;
        c->pattern = pattern;
        c->eyes = eyes;
        c->sex = sex;
        return c;
    }
    // Null when the body has no override, that is when it shows its painted fur, or when the
    // override is not a shader material.
    std::shared_ptr<ShaderMaterial> fur_of(const test::Body& b) {
        return std::dynamic_pointer_cast<ShaderMaterial>(b.model->body()->material_override);
    }
    SceneTree tree_;
    test::Body a_, b_;
};

// This one combination is what the texture already shows, so no material is put over it. Changing
// the fur alone is enough to need one.
TEST_F(KittenLookTest, OriginalLooksKeepThePaintedFur) {
    a_.look->apply(*kitten("pardo", "atigrado", "ambar"));
    EXPECT_EQ(a_.model->body()->material_override, nullptr);
    a_.look->apply(*kitten("gris", "atigrado", "ambar"));
    EXPECT_NE(fur_of(a_), nullptr);
}

TEST_F(KittenLookTest, SameLooksShareOneMaterial) {
    a_.look->apply(*kitten("naranja", "rayas_suaves", "verde_gato"));
    b_.look->apply(*kitten("naranja", "rayas_suaves", "verde_gato"));
    ASSERT_NE(fur_of(a_), nullptr);
    // Pointer equality: equal looks must give the same material object, not two with equal values.
    EXPECT_EQ(fur_of(a_), fur_of(b_));
    const auto m = fur_of(a_);
    EXPECT_FLOAT_EQ(float_param(*m, "eye_tint"), 1.0f);
    EXPECT_FLOAT_EQ(float_param(*m, "band_softness"), 0.2f);
    EXPECT_NE(m->param("albedo_tex"), nullptr);
    EXPECT_NE(m->param("mask_tex"), nullptr);
}

TEST_F(KittenLookTest, CalicoPatchesFollowTheFurLuminance) {
    const AppearanceDef& app = *test::shipped_data().appearance;
    const Json& pattern = app.option("pattern", "gatito", "tricolor");
    ASSERT_TRUE(pattern.value("calico", false));
    for (const char* fur : {"negro", "blanco"}) {
        auto m = KittenAppearance::fur_material(fur, "tricolor", "ambar", nullptr);
        const DataColor c = AppearanceDef::color_of(app.option("fur", "gatito", fur), "color");
        // Dark fur gets orange patches and light fur dark ones. A gray of 0.2 in each channel has
        // luminance 0.2, under 0.3, and gives orange; 0.3 itself already gives dark.
        const float lum = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        const Color want = lum < 0.3f ? KittenAppearance::PATCH_ORANGE : KittenAppearance::PATCH_DARK;
        const glm::vec3 got = vec_param(*m, "patch_color");
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << fur;
    }
    auto plain = KittenAppearance::fur_material("gris", "rayas_suaves", "ambar", nullptr);
    // Without the calico flag the patches take the color of the stripes.
    EXPECT_EQ(vec_param(*plain, "patch_color"), vec_param(*plain, "stripe_color"));
}

TEST_F(KittenLookTest, SexSwitchesTheGaits) {
    a_.look->apply(*kitten("gris", "liso", "ambar", "hembra"));
    EXPECT_TRUE(a_.model->feminine());
    a_.look->apply(*kitten("gris", "liso", "ambar", "macho"));
    EXPECT_FALSE(a_.model->feminine());
    EXPECT_NE(a_.look->own_mesh(), nullptr);
}

// The shipped sexes name their body meshes: a female wears the body with lashes.
TEST_F(KittenLookTest, FemalesWearTheBodyWithLashes) {
    // Adds up the vertices of all surfaces, since the lashes may sit in any of them.
    auto count = [](const test::Body& b) {
        size_t n = 0;
        for (int i = 0; i < b.model->body()->mesh->surface_count(); ++i) n += b.model->body()->mesh->surface(i).vertex_count();
        return n;
    };
    a_.look->apply(*kitten("gris", "liso", "ambar", "hembra"));
    b_.look->apply(*kitten("gris", "liso", "ambar", "macho"));
    EXPECT_GT(count(a_), count(b_));
    // Back to male: the same body as the other male.
    a_.look->apply(*kitten("gris", "liso", "ambar", "macho"));
    // Going back must restore the shared male mesh itself, so a change of sex leaves nothing
    // behind on the body.
    EXPECT_EQ(a_.model->body()->mesh, b_.model->body()->mesh);
}

}  // namespace
}  // namespace virla
