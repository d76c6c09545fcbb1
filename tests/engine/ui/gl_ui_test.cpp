// Draws a themed panel with a few controls through the GL canvas under the offscreen
// driver, writes it as a PNG under the build folder and probes pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/io/files.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_view.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/slider.h"
#include "engine/ui/window.h"
#include "ui_fixture.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libLLVM\n"; }

namespace virla {
namespace {

// A 24 x 24 rounded slot with a vertical gradient: the nine-patch of item cells.
TexturePtr slot_texture(Color border) {
    auto t = Texture::create(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            glm::vec2 q = glm::abs(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(12.0f)) - glm::vec2(6.0f);
            float d = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - 6.0f;
            Color fill = color_lerp(Color(0.99f, 0.96f, 0.88f, 1.0f), Color(0.85f, 0.76f, 0.6f, 1.0f), y / 23.0f);
            Color c = color_lerp(fill, border, std::clamp(d + 2.0f + 0.5f, 0.0f, 1.0f));
            c.a = std::clamp(0.5f - d, 0.0f, 1.0f);
            t->set_pixel(x, y, c);
        }
    return t;
}

class GlUiTest : public test::UiFixture {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "ui-test", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        context_->make_current();
        gl_shaders::set_es(false);
        UiFixture::SetUp();
        gui.set_screen_size({W, H});
    }

    Color pixel(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4;
        return Color(px_[i] / 255.0f, px_[i + 1] / 255.0f, px_[i + 2] / 255.0f, px_[i + 3] / 255.0f);
    }
    static bool near(const Color& a, const Color& b, float tol = 0.04f) {
        return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
    }

    static constexpr int W = 560, H = 420;
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    GlCanvasRenderer renderer_;
    std::vector<std::uint8_t> px_;
};

TEST_F(GlUiTest, ThemedPanelRendersToPngWithFewDrawCalls) {
    auto* win = tree.root()->add_child(std::make_unique<WindowLayer>("Bag", 5));
    win->open();
    auto* panel = win->root()->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->set_position({30, 24});
    panel->set_custom_minimum_size({500, 0});
    auto* col = panel->add_child(std::make_unique<VBoxContainer>("Column"));
    col->set_separation(10);
    col->add_child(std::make_unique<TitleBar>("Inventario", "[I]", true));

    auto* row = col->add_child(std::make_unique<HBoxContainer>("Row"));
    row->set_separation(14);
    auto* slots = row->add_child(std::make_unique<GridContainer>("Slots", 3));
    const Color borders[] = {{0.58f, 0.45f, 0.29f, 1}, {0.3f, 0.52f, 1.0f, 1}, {0.96f, 0.66f, 0.12f, 1},
                             {1.0f, 0.45f, 0.0f, 1},   {0.58f, 0.45f, 0.29f, 1}, {0.58f, 0.45f, 0.29f, 1}};
    for (const Color& b : borders) {
        auto* cell = slots->add_child(std::make_unique<PanelContainer>("Cell"));
        auto box = StyleBox::nine_patch(slot_texture(b), 8, 8, 8, 8);
        box->set_content_margin_all(3);
        cell->add_theme_stylebox_override("panel", box);
        cell->set_custom_minimum_size({44, 44});
    }
    auto* orb = row->add_child(std::make_unique<ShaderRect>("Orb", CanvasMaterial::load("ui_orb")));
    orb->set_custom_minimum_size({92, 92});
    orb->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    orb->set_self_modulate(Color(0.62f, 0, 0, 1));  // the fill level
    auto* info = row->add_child(std::make_unique<RichTextLabel>(
        "Info", "[font_size=16][b][color=#d99a1a]Espada del alba[/color][/b][/font_size]\n"
                "[color=#8f7a5e]Raro · Arma · T2[/color]\n[color=#295fbd]+3 ATQ[/color]  [bgcolor=#e8d4a3][b][color=#5c4029] I [/color][/b][/bgcolor] equipar"));
    info->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    info->set_font_size(13);

    auto* name = col->add_child(std::make_unique<LineEdit>("Name"));
    name->placeholder = "Nombre del gatito";
    auto* vol = col->add_child(std::make_unique<HBoxContainer>("Volume"));
    auto* vl = vol->add_child(std::make_unique<Label>("L", "Música"));
    vl->set_custom_minimum_size({90, 0});
    auto* slider = vol->add_child(std::make_unique<HSlider>("S"));
    slider->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    slider->set_value(70);
    vol->add_child(std::make_unique<CheckBox>("Mute", "Silenciar"))->set_pressed(true);

    auto* buttons = col->add_child(std::make_unique<HBoxContainer>("Buttons"));
    buttons->set_alignment(BoxContainer::Alignment::END);
    auto* ok = buttons->add_child(std::make_unique<Button>("Ok", "Continuar"));
    ok->set_custom_minimum_size({140, 40});
    auto* off = buttons->add_child(std::make_unique<Button>("Off", "Salir"));
    off->set_custom_minimum_size({120, 40});
    off->set_disabled(true);

    auto* hud = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 2));
    auto* level = hud->add_child(std::make_unique<Label>("Level", "¡Nivel 7!"));
    level->set_font_size(26);
    level->set_font_color(Color(1.0f, 0.9f, 0.62f, 1));
    level->set_outline(6, Color(0.16f, 0.1f, 0.06f, 1));
    level->set_shadow(Color(0.1f, 0.06f, 0.03f, 0.8f), {1, 2});
    level->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_LEFT, 14);

    const Color clear(0.23f, 0.33f, 0.27f, 1.0f);
    Canvas canvas;
    gui.update(0.0);
    gui.draw(canvas);
    ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, clear, &px_), "");
    std::string png = std::string(VIRLA_BUILD_DIR) + "/ui/themed_panel.png";
    ASSERT_EQ(render_gui_to_png(gui, renderer_, {W, H}, clear, png), "");
    EXPECT_TRUE(file_exists(png));
    // Everything of the built-in program shares the glyph atlas: only the nine-patch
    // textures and the shader break batches.
    EXPECT_LE(renderer_.last_draw_calls(), 24);
    EXPECT_EQ(renderer_.material_program_count(), 1);

    // Outside the panel: the clear colour. Inside: parchment.
    EXPECT_TRUE(near(pixel(5, 5), clear));
    Rect2 pr = panel->global_rect();
    Rect2 nr = name->global_rect();
    // Between the name field and the slider row.
    EXPECT_TRUE(near(pixel(static_cast<int>(pr.position.x + 40), static_cast<int>(nr.end().y + 4)),
                     color_lerp(clear, Color(0.969f, 0.933f, 0.839f, 1.0f), 0.97f)))
        << pixel(static_cast<int>(pr.position.x + 40), static_cast<int>(nr.end().y + 4)).r;
    // The border of the panel is wood.
    Color edge = pixel(static_cast<int>(pr.center().x), static_cast<int>(pr.position.y + 1));
    EXPECT_TRUE(near(edge, Color(0.69f, 0.553f, 0.353f, 1), 0.08f)) << edge.r << " " << edge.g << " " << edge.b;
    // The enabled button's fill, away from its text.
    Rect2 br = ok->global_rect();
    EXPECT_TRUE(near(pixel(static_cast<int>(br.position.x + 8), static_cast<int>(br.center().y)), Color(0.85f, 0.74f, 0.55f, 1)));
    // The orb's liquid at its lower part is red, its top part dark glass.
    Rect2 orr = orb->global_rect();
    Color low = pixel(static_cast<int>(orr.center().x), static_cast<int>(orr.position.y + orr.size.y * 0.75f));
    Color top = pixel(static_cast<int>(orr.center().x + 10), static_cast<int>(orr.position.y + orr.size.y * 0.2f));
    EXPECT_GT(low.r, 0.6f);
    EXPECT_LT(low.g, 0.4f);
    EXPECT_LT(top.r, 0.35f);
    // The title text is drawn: light pixels on the dark plate.
    auto* title = dynamic_cast<Control*>(panel->find_child("Title", true));
    ASSERT_NE(title, nullptr);
    int light = 0;
    Rect2 tr = title->global_rect();
    for (int y = static_cast<int>(tr.position.y); y < static_cast<int>(tr.end().y); ++y)
        for (int x = static_cast<int>(tr.position.x); x < static_cast<int>(tr.position.x + 90); ++x)
            if (pixel(x, y).r > 0.9f && pixel(x, y).g > 0.8f) ++light;
    EXPECT_GT(light, 40);
}

TEST_F(GlUiTest, UiScaleDrawsEverythingLarger) {
    auto* l = layer(1);
    auto* c = l->add_child(std::make_unique<ColorRect>("Box", Color(1, 0, 0, 1)));
    c->set_rect(Rect2(10, 10, 40, 20));
    gui.set_scale(2.0f);
    ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    EXPECT_TRUE(near(pixel(95, 55), Color(1, 0, 0, 1)));
    EXPECT_TRUE(near(pixel(105, 65), Color(0, 0, 0, 1)));
    EXPECT_TRUE(near(pixel(21, 21), Color(1, 0, 0, 1)));
    EXPECT_TRUE(near(pixel(18, 18), Color(0, 0, 0, 1)));
}

// A turned control turns what it and its children draw about its pivot, and the mouse
// finds them where they are drawn: a red card turned by -12° about its middle, with a blue
// tab in its top-left corner and a child card of its own turned back by +12°.
TEST_F(GlUiTest, ATurnedControlDrawsAndIsFoundWhereItIsTurned) {
    auto* l = layer(1);
    auto* card = l->add_child(std::make_unique<ColorRect>("Card", Color(1, 0, 0, 1)));
    card->set_rect(Rect2(200, 150, 200, 120));
    card->set_pivot_offset({100, 60});
    const float turn = -12.0f * 3.14159265f / 180.0f;
    card->set_rotation(turn);
    auto* tab = card->add_child(std::make_unique<ColorRect>("Tab", Color(0, 0, 1, 1)));
    tab->set_rect(Rect2(0, 0, 40, 30));
    auto* inner = card->add_child(std::make_unique<ColorRect>("Inner", Color(0, 1, 0, 1)));
    inner->set_rect(Rect2(120, 70, 60, 40));
    inner->set_pivot_offset({30, 20});
    inner->set_rotation(-turn);
    gui.update(0.0);
    gui.layout(true);
    ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    ASSERT_EQ(render_gui_to_png(gui, renderer_, {W, H}, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/ui_turned.png"), "");
    // Where a point of the card lands: turned about the card's middle (300, 210).
    const glm::vec2 mid(300, 210);
    auto turned = [&](glm::vec2 p) {
        const glm::vec2 d = p - mid;
        return mid + glm::vec2(d.x * std::cos(turn) - d.y * std::sin(turn), d.x * std::sin(turn) + d.y * std::cos(turn));
    };
    auto at = [&](glm::vec2 p) { return pixel(static_cast<int>(p.x), static_cast<int>(p.y)); };
    // Each corner of the card, a few pixels in along both edges, is red or the tab's blue;
    // the unturned corners, a few pixels out of the turned card, are background.
    struct Corner {
        glm::vec2 p, in;
        Color colour;
    };
    const Corner corners[] = {{{200, 150}, {1, 1}, Color(0, 0, 1, 1)},
                              {{400, 150}, {-1, 1}, Color(1, 0, 0, 1)},
                              {{400, 270}, {-1, -1}, Color(1, 0, 0, 1)},
                              {{200, 270}, {1, -1}, Color(1, 0, 0, 1)}};
    for (const Corner& c : corners) {
        const glm::vec2 drawn = turned(c.p + c.in * 4.0f);
        EXPECT_TRUE(near(at(drawn), c.colour)) << drawn.x << "," << drawn.y;
        const glm::vec2 outside = turned(c.p - c.in * 4.0f);
        EXPECT_TRUE(near(at(outside), Color(0, 0, 0, 1))) << outside.x << "," << outside.y;
    }
    // The top-right corner rose by 200 sin 12° ≈ 42 px, so the unturned one is background.
    EXPECT_TRUE(near(at({396, 154}), Color(0, 0, 0, 1)));
    // The inner card, turned back, stands square to the screen about its own middle.
    const glm::vec2 inner_mid = turned({350, 240});
    EXPECT_TRUE(near(at(inner_mid + glm::vec2(26, 16)), Color(0, 1, 0, 1)));
    EXPECT_TRUE(near(at(inner_mid + glm::vec2(-26, -16)), Color(0, 1, 0, 1)));
    EXPECT_NEAR(glm::distance(inner->local_to_global({60, 40}), inner_mid + glm::vec2(30, 20)), 0.0f, 1e-3f);

    // The mouse finds the tab and the card where they are drawn, not where they were laid out.
    EXPECT_EQ(gui.control_at(turned({220, 165})), tab);
    EXPECT_EQ(gui.control_at(turned({390, 160})), card);
    EXPECT_EQ(gui.control_at({396, 154}), nullptr);
    EXPECT_EQ(gui.control_at(inner_mid + glm::vec2(28, 18)), inner);
    // Points map through every turn on the way down and back.
    const glm::vec2 local = tab->global_to_local(turned({210, 160}));
    EXPECT_NEAR(local.x, 10.0f, 1e-3f);
    EXPECT_NEAR(local.y, 10.0f, 1e-3f);
    const glm::vec2 back = inner->global_to_local(inner->local_to_global({5, 7}));
    EXPECT_NEAR(back.x, 5.0f, 1e-3f);
    EXPECT_NEAR(back.y, 7.0f, 1e-3f);
    // A click on the turned card reaches it in its own coordinates.
    glm::vec2 got(-1.0f);
    card->gui_event.connect([&](InputEvent& e) {
        if (e.type == InputEventType::MOUSE_BUTTON && e.pressed) got = e.position;
    });
    press(turned({350, 200}));
    EXPECT_NEAR(got.x, 150.0f, 0.01f);
    EXPECT_NEAR(got.y, 50.0f, 0.01f);
}

// A turn ends with its control: a clipping card turned by 20° keeps its child to the turned
// card's bounds, and the siblings drawn after it stand square, with their own modulate.
TEST_F(GlUiTest, ATurnedClipKeepsToItsBoundsAndTheSiblingsAfterItStaySquare) {
    auto* l = layer(1);
    auto* card = l->add_child(std::make_unique<ColorRect>("Card", Color(1, 0, 0, 1)));
    card->set_rect(Rect2(100, 100, 120, 80));
    card->set_pivot_offset({60, 40});
    const float turn = 20.0f * 3.14159265f / 180.0f;
    card->set_rotation(turn);
    card->set_clip_contents(true);
    auto* bar = card->add_child(std::make_unique<ColorRect>("Bar", Color(0, 1, 0, 1)));
    bar->set_rect(Rect2(-100, 30, 320, 20));
    auto* half = l->add_child(std::make_unique<ColorRect>("Half", Color(1, 1, 0, 1)));
    half->set_rect(Rect2(300, 100, 60, 60));
    half->set_modulate(Color(1, 1, 1, 0.5f));
    auto* last = l->add_child(std::make_unique<ColorRect>("Last", Color(0, 0, 1, 1)));
    last->set_rect(Rect2(400, 100, 40, 40));
    gui.update(0.0);
    gui.layout(true);
    ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    const glm::vec2 mid(160, 140);
    auto turned = [&](glm::vec2 p) {
        const glm::vec2 d = p - mid;
        return mid + glm::vec2(d.x * std::cos(turn) - d.y * std::sin(turn), d.x * std::sin(turn) + d.y * std::cos(turn));
    };
    auto at = [&](glm::vec2 p) { return pixel(static_cast<int>(p.x), static_cast<int>(p.y)); };
    // The bar shows across the card and is cut well before its ends.
    EXPECT_TRUE(near(at(turned({160, 140})), Color(0, 1, 0, 1)));
    EXPECT_TRUE(near(at(turned({30, 140})), Color(0, 0, 0, 1)));
    EXPECT_TRUE(near(at(turned({290, 140})), Color(0, 0, 0, 1)));
    // The cut is square to the screen round the turned card: just past the card's left side
    // (8 px), inside those bounds but left of the unturned card, the bar still shows.
    const glm::vec2 past = turned({92, 140});
    ASSERT_LT(past.x, 99.0f);
    EXPECT_TRUE(near(at(past), Color(0, 1, 0, 1))) << past.x << "," << past.y;
    // The half-yellow square after it is square and half as bright; the last one whole.
    const Color dim(0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_TRUE(near(at({302, 102}), dim, 0.06f));
    EXPECT_TRUE(near(at({357, 157}), dim, 0.06f));
    EXPECT_TRUE(near(at({302, 157}), dim, 0.06f));
    EXPECT_TRUE(near(at({298, 130}), Color(0, 0, 0, 1)));
    EXPECT_TRUE(near(at({330, 162}), Color(0, 0, 0, 1)));
    EXPECT_TRUE(near(at({402, 102}), Color(0, 0, 1, 1)));
    EXPECT_TRUE(near(at({437, 137}), Color(0, 0, 1, 1)));
}

// A 2D off-screen view: its controls are drawn into its picture once, top row first as
// the screen shows them, not on the screen and never under the pointer; asking again
// draws it again.
TEST_F(GlUiTest, AnOffScreenViewDrawsItsPictureOnceAndOnDemand) {
    auto* view = tree.root()->add_child(std::make_unique<CanvasView>("Bake", glm::ivec2(64, 32)));
    auto* top = view->add_child(std::make_unique<ColorRect>("Top", Color(1, 0, 0, 1)));
    top->set_rect(Rect2(0, 0, 64, 16));
    auto* bottom = view->add_child(std::make_unique<ColorRect>("Bottom", Color(0, 0, 1, 1)));
    bottom->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_WIDE);
    bottom->set_offset(SIDE_TOP, -16.0f);
    auto* l = layer(1);
    auto* shown = l->add_child(std::make_unique<TextureRect>("Shown", view->texture()));
    shown->set_expand(true);
    shown->set_rect(Rect2(100, 100, 128, 64));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    EXPECT_EQ(view->draws(), 1);
    EXPECT_FALSE(view->wants_draw());
    // On the screen: red over blue, where the texture rect stands; the view's own
    // controls are nowhere on the screen.
    EXPECT_TRUE(near(pixel(164, 110), Color(1, 0, 0, 1)));
    EXPECT_TRUE(near(pixel(164, 154), Color(0, 0, 1, 1)));
    EXPECT_TRUE(near(pixel(20, 8), Color(0, 0, 0, 1)));
    EXPECT_EQ(gui.control_at({20, 8}), nullptr);
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(renderer_.read_view(*view, &rgba));
    ASSERT_EQ(rgba.size(), 64u * 32u * 4u);
    EXPECT_GT(rgba[0], 200);                                 // top row: red
    EXPECT_GT(rgba[(31u * 64u) * 4u + 2u], 200);             // bottom row: blue
    EXPECT_EQ(view->texture()->width(), 64);
    // Asked again, it draws the change once more.
    top->color = Color(0, 1, 0, 1);
    ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    EXPECT_TRUE(near(pixel(164, 110), Color(1, 0, 0, 1))) << "not asked: the old picture stays";
    view->request_draw();
    ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    EXPECT_EQ(view->draws(), 2);
    EXPECT_TRUE(near(pixel(164, 110), Color(0, 1, 0, 1)));
    // Drawn every frame when it should.
    view->update = CanvasView::Update::ALWAYS;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(render_gui_to_pixels(gui, renderer_, {W, H}, Color(0, 0, 0, 1), &px_), "");
    EXPECT_EQ(view->draws(), 4);
}

}  // namespace
}  // namespace virla
