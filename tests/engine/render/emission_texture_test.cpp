// The standard material's emission texture: multiplied into or added to the emission colour.
#include <gtest/gtest.h>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/renderer.h"

namespace virla {
namespace {

// Renders a black, unshaded quad through the real GL backend and reads pixels back, so that the
// colour seen can come only from emission. One GL context is made for the whole suite and made
// current before each test; without one the tests skip. `dark_emissive` builds the material, a
// test adjusts it, and `draw` renders it in a fresh renderer and returns a colour from either side
// of the texture's middle.
class EmissionTexture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "emission-test", &err).release();
        // Kept for `SetUp`, because the skip has to happen in each test.
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        context_->make_current();
        gl_shaders::set_es(false);
    }

    // Draws a dark quad filling the view with `m` and returns the colours at its left and right thirds.
    std::pair<glm::vec3, glm::vec3> draw(const std::shared_ptr<StandardMaterial>& m) {
        Renderer r(std::make_unique<GlBackend>());
        r.set_window_size({96, 64});
        Node3D root("Root");
        auto* cam = root.make_child<Camera3D>();
        cam->set_transform(looking_at({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}));
        cam->current = true;
        auto* mi = root.make_child<MeshInstance3D>();
        Surface s = primitives::quad(3.0f, 3.0f);
        s.material = m;
        mi->mesh = Mesh::from_surface(std::move(s));
        EXPECT_EQ(r.draw(&root), "");
        std::vector<uint8_t> px;
        glm::ivec2 size;
        EXPECT_TRUE(r.read_window(&px, &size));
        auto at = [&](int x) {
            // Four bytes per pixel, middle row: at 96x64 and x = 16 this is (32 * 96 + 16) * 4 =
            // 12352.
            size_t i = (static_cast<size_t>(size.y / 2) * size.x + x) * 4;
            return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
        };
        // One sixth and five sixths of the width stay well clear of the seam between the two
        // texels.
        return {at(size.x / 6), at(size.x * 5 / 6)};
    }

    static std::shared_ptr<StandardMaterial> dark_emissive(Color emission, StandardMaterial::EmissionOp op) {
        auto m = StandardMaterial::make(Color(0, 0, 0, 1));
        m->unshaded = true;
        m->emission_enabled = true;
        m->emission = emission;
        m->emission_energy = 1.0f;
        // Left half white, right half black, sampled without filtering.
        auto tex = Texture::create(2, 1, Color(0, 0, 0, 1));
        tex->set_pixel(0, 0, Color(1, 1, 1, 1));
        // Filtering would blend white into black between the texel centres.
        tex->filter = false;
        m->emission_texture = tex;
        m->emission_op = op;
        return m;
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

TEST_F(EmissionTexture, MultiplyMasksTheEmission) {
    // White keeps (1, 0.5, 0) on the left; black brings it to zero on the right.
    auto [left, right] = draw(dark_emissive(Color(1.0f, 0.5f, 0.0f, 1.0f), StandardMaterial::EmissionOp::MULTIPLY));
    EXPECT_NEAR(left.r, 1.0f, 0.03f);
    EXPECT_NEAR(left.g, 0.5f, 0.05f);
    EXPECT_LT(right.r + right.g + right.b, 0.05f) << "masked out";
}

TEST_F(EmissionTexture, AddPutsTheTextureOnTopOfTheColour) {
    auto m = dark_emissive(Color(0.0f, 0.0f, 0.5f, 1.0f), StandardMaterial::EmissionOp::ADD);
    // An energy other than 1 shows that it scales the texture too: left red is (0 + 1) x 0.8.
    m->emission_energy = 0.8f;
    auto [left, right] = draw(m);
    // (colour + texture) x energy.
    EXPECT_NEAR(left.r, 0.8f, 0.04f);
    // (0.5 + 1) x 0.8 = 1.2, which the 8-bit readback limits to 1.
    EXPECT_NEAR(left.b, 1.0f, 0.04f);
    EXPECT_NEAR(right.r, 0.0f, 0.03f);
    EXPECT_NEAR(right.b, 0.4f, 0.05f);
}

TEST_F(EmissionTexture, IgnoredWhileEmissionIsOff) {
    // White emission plus the texture would be bright on both sides if the switch were ignored.
    auto m = dark_emissive(Color(1.0f, 1.0f, 1.0f, 1.0f), StandardMaterial::EmissionOp::ADD);
    m->emission_enabled = false;
    auto [left, right] = draw(m);
    EXPECT_LT(left.r + left.g + left.b, 0.05f);
    EXPECT_LT(right.r + right.g + right.b, 0.05f);
}

}  // namespace
}  // namespace virla
