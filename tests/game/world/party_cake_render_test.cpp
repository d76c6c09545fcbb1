// The party drawn under the offscreen driver: the cake with its candles lit at the party's
// hour, and the group photo's polaroid over the screen holding that view
// (party_cake.png, party_polaroid.png in the build folder).
#include <gtest/gtest.h>

#include "../vfx/render_probe.h"
#include "engine/app/view_capture.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_context.h"
#include "engine/render/texture.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "game/scenery/day_night.h"
#include "game/world/lagoon_fixture.h"

namespace virla {
namespace {

const glm::ivec2 SIZE{960, 540};

class PartyRender : public test::LagoonWorld {
protected:
    static void SetUpTestSuite() {
        std::string err;
        if (!context_) context_ = GlContext::create(64, 64, false, "party-render", &err).release();
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        LagoonWorld::SetUp();
        tree.root()->make_child<WorldEnvironment>();
        auto* sun = world->make_child<DirectionalLight3D>();
        sun->set_transform(looking_at({0, 0, 0}, {-0.4f, -1.0f, -0.5f}));
        view = world->make_child<Camera3D>("Vista");
        view->lens.fov_degrees = 55;
        view->lens.far = 600;
        DayNight::Inputs in;
        in.time = BirthdayParty::PARTY_TIME;
        in.clear_air = true;
        const DayNight::Look look = DayNight::compute(in);
        ShaderGlobals::set("fog_color", glm::vec3(look.fog_color));
        party->enter(true);
        player->teleport(BirthdayParty::CENTER + glm::vec3(3.0f, 0.1f, 11.0f));
        run(1.0);
        const glm::vec3 c = BirthdayParty::CENTER;
        view->set_transform(looking_at(c + glm::vec3(0.0f, 6.0f, 14.0f), c + glm::vec3(0.0f, 2.0f, 0.0f)));
        view->current = true;
    }
    void TearDown() override {
        BirthdayParty::capture = nullptr;
        BirthdayParty::photo_folders = nullptr;
        ShaderGlobals::clear();
        LagoonWorld::TearDown();
    }
    glm::vec3 pixel(const test::Picture& p, const glm::vec3& w) const {
        const glm::vec2 s = view->unproject_position(w, glm::vec2(SIZE));
        return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    Camera3D* view = nullptr;
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

TEST_F(PartyRender, TheCakeWithItsCandlesLit) {
    const test::Picture p = test::render(tree.root(), view, 1.0, SIZE, "party_cake.png");
    const glm::vec3 c = BirthdayParty::CENTER;
    // The pink bottom tier and the lilac top tier.
    const glm::vec3 pink = pixel(p, c + glm::vec3(0.0f, 0.8f, 3.1f));
    EXPECT_GT(pink.r, pink.g + 0.1f) << test::str(pink);
    const glm::vec3 lilac = pixel(p, c + glm::vec3(0.0f, 3.0f, 1.5f));
    EXPECT_GT(lilac.b, lilac.g) << test::str(lilac);
}

TEST_F(PartyRender, ThePolaroidHoldsTheView) {
    const test::Picture shot = test::render(tree.root(), view, 1.0, SIZE);
    ViewPicture picture;
    picture.size = shot.size;
    picture.rgba = shot.px;  // RGBA rows, top first
    BirthdayParty::capture = [&](std::function<void(const ViewPicture&)> done) {
        done(picture);
        return true;
    };
    BirthdayParty::photo_folders = [] { return std::vector<std::string>{}; };
    party->photo(true);
    run(3.8 + 0.8);
    ASSERT_TRUE(party->polaroid());

    Gui gui(&tree);
    gui.set_screen_size(glm::vec2(SIZE));
    // The world behind the interface.
    auto* layer = world->make_child<CanvasLayer>("Fondo", -10);
    auto* back = layer->make_child<TextureRect>("Mundo", picture.texture());
    back->set_anchors_preset(LayoutPreset::FULL_RECT);
    back->set_expand(true);
    gui.update(1.0 / 60.0);
    gui.layout(true);
    GlCanvasRenderer ui;
    ASSERT_EQ(ui.init(), "");
    std::vector<uint8_t> px;
    ASSERT_EQ(render_gui_to_png(gui, ui, SIZE, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/party_polaroid.png"), "");
    ASSERT_EQ(render_gui_to_pixels(gui, ui, SIZE, Color(0, 0, 0, 1), &px), "");
    // The off-white frame in the bottom right, 48 px in and 72 px up from the corner.
    const Rect2 r = party->polaroid()->global_rect();
    EXPECT_NEAR(r.position.x + r.size.x, SIZE.x - 48.0f, 1.0f);
    EXPECT_NEAR(r.position.y + r.size.y, SIZE.y - 72.0f, 1.0f);
    const int x = static_cast<int>(r.position.x + 4), y = static_cast<int>(r.position.y + r.size.y - 4);
    const uint8_t* frame = &px[(static_cast<size_t>(y) * SIZE.x + x) * 4];
    EXPECT_GT(frame[0], 230);
    EXPECT_GT(frame[2], 220);
}

}  // namespace
}  // namespace virla
