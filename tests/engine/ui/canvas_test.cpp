// The drawing list: batching into few commands, clipping, transforms and style boxes.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/style_box.h"
#include "engine/ui/button.h"
#include "ui_fixture.h"

namespace virla {
namespace {

TEST(CanvasTest, ShapesAndTextShareOneCommandUntilATextureOrClipChanges) {
    Canvas c({200, 100});
    auto box = StyleBox::flat(Color(0.9f, 0.8f, 0.6f, 1));
    box->set_corner_radius_all(8);
    box->set_border_width_all(2);
    box->shadow_size = 4;
    c.draw_style_box(*box, Rect2(10, 10, 100, 40));
    c.draw_string(*Fonts::get(), {20, 35}, "Hola", 15, Color(0, 0, 0, 1));
    c.draw_circle({150, 50}, 10, Color(1, 0, 0, 1));
    // The point (10, 5) dents the outline inwards, so the polygon is concave.
    c.draw_polygon({{0, 0}, {20, 0}, {10, 5}, {20, 20}, {0, 20}}, Color(0, 1, 0, 1));
    EXPECT_EQ(c.draw_call_count(), 1u);
    c.draw_texture(Texture::create(4, 4, Color(1.0f)), {0, 0});
    c.draw_rect(Rect2(0, 0, 5, 5), Color(1.0f));
    // The texture opens a second command and the plain rectangle after it a third, since joining
    // the first would draw it out of order.
    EXPECT_EQ(c.draw_call_count(), 3u);
    c.push_clip(Rect2(0, 0, 50, 50));
    c.draw_rect(Rect2(0, 0, 5, 5), Color(1.0f));
    c.pop_clip();
    EXPECT_EQ(c.draw_call_count(), 4u);
    EXPECT_TRUE(c.commands()[3].clip);
    EXPECT_EQ(c.commands()[3].clip_rect, Rect2(0, 0, 50, 50));
    for (std::uint32_t i : c.indices()) EXPECT_LT(i, c.vertices().size());
}

TEST(CanvasTest, TransformsAndModulateReachTheVertices) {
    Canvas c({400, 400});
    c.push_transform(Xform2{{10, 20}, {2, 2}});
    c.push_modulate(Color(1, 1, 1, 0.5f));
    c.draw_rect(Rect2(5, 5, 10, 10), Color(1, 0, 0, 1));
    ASSERT_EQ(c.vertices().size(), 4u);
    // Scale comes first, then offset: 5 * 2 + 10 = 20 and 5 * 2 + 20 = 30. Vertex 2 is the
    // opposite corner, where 15 becomes 40 and 50.
    EXPECT_EQ(c.vertices()[0].pos, glm::vec2(20, 30));
    EXPECT_EQ(c.vertices()[2].pos, glm::vec2(40, 50));
    EXPECT_EQ(c.vertices()[0].color, Color(1, 0, 0, 0.5f));
}

TEST(CanvasTest, NinePatchKeepsItsCornersAndStretchesTheMiddle) {
    Canvas c({400, 400});
    auto t = Texture::create(24, 24);
    // The empty source rectangle stands for the whole 24 x 24 texture.
    c.draw_nine_patch(t, Rect2(0, 0, 100, 60), Rect2(), {8, 8, 8, 8});
    // Nine quads; the top-left one is 8 x 8 on screen and samples texels 0..8.
    ASSERT_EQ(c.vertices().size(), 36u);
    EXPECT_EQ(c.vertices()[2].pos, glm::vec2(8, 8));
    EXPECT_EQ(c.vertices()[2].uv, glm::vec2(8, 8));
    // The centre quad spans the stretched part.
    EXPECT_EQ(c.vertices()[4 * 4].pos, glm::vec2(8, 8));
    // Quad 4 is the centre and starts at vertex 16. It ends at 100 - 8 = 92 and 60 - 8 = 52 on
    // screen, and at texel 24 - 8 = 16.
    EXPECT_EQ(c.vertices()[4 * 4 + 2].pos, glm::vec2(92, 52));
    EXPECT_EQ(c.vertices()[4 * 4 + 2].uv, glm::vec2(16, 16));
}

TEST(CanvasTest, StyleBoxMarginsDefaultToBorderWidths) {
    auto b = StyleBox::flat();
    b->border_width = {1, 2, 3, 4};
    // The widths run left, top, right, bottom: 100 - 1 - 3 = 96 and 50 - 2 - 4 = 44. An explicit
    // margin then replaces them, giving 8 + 8 = 16 each way.
    EXPECT_EQ(b->content_rect(Rect2(0, 0, 100, 50)), Rect2(1, 2, 96, 44));
    b->set_content_margin_all(8);
    EXPECT_EQ(b->minimum_size(), glm::vec2(16, 16));
}

class FocusTest : public test::UiFixture {};

TEST_F(FocusTest, TabWalksTheFocusAndEnterPressesTheFocusedButton) {
    auto* l = layer(1);
    std::vector<Button*> b;
    for (int i = 0; i < 3; ++i) {
        b.push_back(l->add_child(std::make_unique<Button>("B" + std::to_string(i), "x")));
        b.back()->set_rect(Rect2(10.0f + 100.0f * i, 10, 80, 30));
    }
    // Taken out of the focus order, so TAB from the first button lands on the third, and TAB from
    // there wraps round to the first.
    b[1]->set_focus_mode(FocusMode::NONE);
    int presses = 0;
    b[2]->pressed.connect([&] { ++presses; });
    frame();
    b[0]->grab_focus();
    key(key::TAB);
    EXPECT_TRUE(b[2]->has_focus());
    key(key::ENTER);
    EXPECT_EQ(presses, 1);
    key(key::TAB);
    EXPECT_TRUE(b[0]->has_focus());
    key(key::RIGHT);
    EXPECT_TRUE(b[2]->has_focus());
    // Hiding the focused button drops the focus altogether rather than passing it to a neighbour.
    b[2]->hide();
    frame();
    EXPECT_EQ(gui.focus_owner(), nullptr);
}

}  // namespace
}  // namespace virla
