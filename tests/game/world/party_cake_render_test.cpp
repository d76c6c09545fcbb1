// The party drawn under the offscreen driver in the region's own light at the party's hour:
// the cake with its candles lit, and the group photo's polaroid over the screen holding that
// view, tilted -4° in the bottom right (render/party_cake.png, render/party_polaroid.png in
// the build folder).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/view_capture.h"
#include "engine/render/texture.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "game/vfx/one_shot_fx.h"
#include "game/world/lagoon_pictures.h"

namespace virla {
namespace {

const glm::ivec2 SIZE{960, 540};

class PartyRender : public test::LagoonPictures {
protected:
    void SetUp() override {
        LagoonPictures::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        enter(true);
        body->teleport(BirthdayParty::CENTER + glm::vec3(3.0f, 0.1f, 11.0f));
        // Until the feathers of the arrival have fallen: where a burst's feathers fly depends
        // on how many effects the process made before, not on this party.
        run(FeatherBurst::LIFE + 0.5);
    }
    void TearDown() override {
        BirthdayParty::capture = nullptr;
        BirthdayParty::photo_folders = nullptr;
        LagoonPictures::TearDown();
    }
    test::Picture at_the_cake(const std::string& file = "") {
        const glm::vec3 c = BirthdayParty::CENTER;
        return shoot(c + glm::vec3(0.0f, 6.0f, 14.0f), c + glm::vec3(0.0f, 2.0f, 0.0f), SIZE, file);
    }
};

TEST_F(PartyRender, TheCakeWithItsCandlesLit) {
    // The area shows its own hour through the world's day and night.
    EXPECT_DOUBLE_EQ(DayNight::shown_time, BirthdayParty::PARTY_TIME);
    const test::Picture p = at_the_cake("party_cake.png");
    const glm::vec3 c = BirthdayParty::CENTER;
    // The pink bottom tier and the lilac top tier.
    const glm::vec3 pink = pixel(p, c + glm::vec3(0.0f, 0.8f, 3.1f));
    EXPECT_GT(pink.r, pink.g + 0.1f) << test::str(pink);
    const glm::vec3 lilac = pixel(p, c + glm::vec3(0.0f, 3.0f, 1.5f));
    EXPECT_GT(lilac.b, lilac.g) << test::str(lilac);
}

TEST_F(PartyRender, ThePolaroidHoldsTheViewTiltedInTheCorner) {
    const test::Picture shot = at_the_cake();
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

    std::vector<uint8_t> px;
    interface_over(shot, "party_polaroid.png", &px);
    if (HasFatalFailure()) return;
    auto colour = [&](glm::vec2 at) {
        const int x = std::clamp(static_cast<int>(at.x), 0, SIZE.x - 1), y = std::clamp(static_cast<int>(at.y), 0, SIZE.y - 1);
        const uint8_t* c = &px[(static_cast<size_t>(y) * SIZE.x + x) * 4];
        return glm::vec3(c[0], c[1], c[2]) / 255.0f;
    };
    auto paper = [](const glm::vec3& c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.85f; };

    // Laid out in the bottom right, 48 px in and 72 px up from the corner.
    Control* frame = party->polaroid();
    const Rect2 r = frame->global_rect();
    EXPECT_NEAR(r.end().x, SIZE.x - 48.0f, 1.0f);
    EXPECT_NEAR(r.end().y, SIZE.y - 72.0f, 1.0f);
    // Then turned -4° (counter-clockwise on screen) about its middle.
    const float tilt = -4.0f * 3.14159265f / 180.0f;
    const glm::vec2 mid = r.center();
    auto tilted = [&](glm::vec2 p) {
        const glm::vec2 d = p - mid;
        return mid + glm::vec2(d.x * std::cos(tilt) - d.y * std::sin(tilt), d.x * std::sin(tilt) + d.y * std::cos(tilt));
    };
    // The paper's corners: paper 3 px in along both edges, the world 3 px out.
    const glm::vec2 in_dirs[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const glm::vec2 frame_corners[4] = {r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 in = tilted(frame_corners[i] + in_dirs[i] * 3.0f), out = tilted(frame_corners[i] - in_dirs[i] * 3.0f);
        EXPECT_TRUE(paper(colour(in))) << "paper corner " << i << " at " << in.x << "," << in.y << ": " << test::str(colour(in));
        EXPECT_FALSE(paper(colour(out))) << "outside corner " << i << " at " << out.x << "," << out.y;
    }
    // The top right corner stands 380 sin 4° ≈ 28 px higher than the top left.
    EXPECT_NEAR(tilted(frame_corners[1]).y - tilted(frame_corners[0]).y, -(r.size.x) * std::sin(4.0f * 3.14159265f / 180.0f), 0.01f);
    // The picture's corners: the view 3 px in, the paper 3 px out (in the 10 px margin).
    auto* image = dynamic_cast<TextureRect*>(frame->find_child("Foto", true));
    ASSERT_TRUE(image);
    const Rect2 pr = image->global_rect();
    EXPECT_NEAR(pr.size.x, 380.0f, 0.5f);
    const glm::vec2 pic_corners[4] = {pr.position, {pr.end().x, pr.position.y}, pr.end(), {pr.position.x, pr.end().y}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 in = tilted(pic_corners[i] + in_dirs[i] * 3.0f), out = tilted(pic_corners[i] - in_dirs[i] * 3.0f);
        EXPECT_FALSE(paper(colour(in))) << "picture corner " << i << ": " << test::str(colour(in));
        EXPECT_TRUE(paper(colour(out))) << "margin by picture corner " << i << ": " << test::str(colour(out));
    }
    // The picture holds the view: its middle shows the cake's pink as the view does.
    const glm::vec3 middle = colour(tilted(pr.center())), view_middle = shot.at(SIZE.x / 2, SIZE.y / 2);
    EXPECT_LT(glm::length(middle - view_middle), 0.2f) << test::str(middle) << " vs " << test::str(view_middle);
}

}  // namespace
}  // namespace virla
