// The style kit: painted slots and icons, title plates, key badges, HUD text, key
// names and the developer launch arguments.
#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/platform/launch_args.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/window.h"
#include "game/ui/character_creator.h"
#include "game/style/drawn_icons.h"
#include "game/ui/guide_pages.h"
#include "game/style/hud_style.h"
#include "game/style/ui_theme.h"
#include "windows_fixture.h"

namespace virla {
namespace {

// Comparing pointers shows that slot() hands out one shared box for each border colour, width and
// warning flag. The defaults equal the common border, width 2 and no warning, so both calls return
// the same object. A caller that changed a box in place would change it for every other holder.
TEST(UiThemeSlot, PaintedOncePerTripleWithSoftCornersAndGradient) {
    StyleBoxPtr plain = UiTheme::slot();
    // This is an ASSERT because the texture is dereferenced further down.
    ASSERT_EQ(plain->kind, StyleBox::Kind::TEXTURE);
    EXPECT_EQ(UiTheme::slot(), plain);
    EXPECT_EQ(UiTheme::slot(UiTheme::RARITY_BORDER.at("common"), 2, false), plain);
    StyleBoxPtr warn = UiTheme::slot(UiTheme::RARITY_BORDER.at("common"), 2, true);
    EXPECT_NE(warn, plain);
    EXPECT_NE(UiTheme::slot(UiTheme::RARITY_BORDER.at("legendary"), 3), plain);
    const Texture& t = *plain->texture;
    ASSERT_EQ(t.width(), 24);
    for (auto [x, y] : {std::pair{0, 0}, {23, 0}, {0, 23}, {23, 23}}) EXPECT_EQ(t.pixel(x, y).a, 0.0f);
    // The centre is the gradient; the edge at d = 0 is half covered and border-coloured.
    EXPECT_NEAR(t.pixel(12, 1).r, UiTheme::RARITY_BORDER.at("common").r, 0.02f);
    // Row 0 is the top colour and row 23 the bottom one, so row 12 of the 24 lies 12/23, about
    // 0.52, of the way down the gradient.
    EXPECT_NEAR(t.pixel(12, 12).g, UiTheme::mix(UiTheme::SLOT_TOP, UiTheme::SLOT_BOTTOM, 12.0f / 23.0f).g, 0.01f);
    // The warning flag changes the fill but not the coverage at the edge, so both boxes keep the
    // same outline.
    EXPECT_NE(warn->texture->pixel(12, 12), t.pixel(12, 12));
    EXPECT_EQ(warn->texture->pixel(12, 0).a, t.pixel(12, 0).a);
    EXPECT_FLOAT_EQ(plain->texture_margin[SIDE_LEFT], 8.0f);
    EXPECT_FLOAT_EQ(plain->content_margin[SIDE_TOP], 3.0f);
    // The rounded corners fade out over about a pixel.
    auto tex = UiTheme::slot(Color(1, 0, 0, 1), 2)->texture;
    EXPECT_EQ(tex->pixel(12, 0).a, 1.0f);
    // An alpha strictly between the two bounds means a partly covered pixel. A hard-edged corner
    // would give 0 or 1 here and fail one of the two checks.
    EXPECT_GT(tex->pixel(1, 2).a, 0.05f);
    EXPECT_LT(tex->pixel(1, 2).a, 0.95f);
}

TEST(UiThemeBuilders, PanelTitlePlateHintAndBadge) {
    StyleBoxPtr p = UiTheme::panel();
    EXPECT_EQ(p->bg_color, UiTheme::PARCHMENT);
    EXPECT_EQ(p->border_width[SIDE_LEFT], 3.0f);
    EXPECT_EQ(p->corner_radius[CORNER_TOP_LEFT], 10.0f);
    EXPECT_EQ(p->shadow_size, 6.0f);
    EXPECT_EQ(p->shadow_offset, glm::vec2(0.0f, 3.0f));
    EXPECT_EQ(p->content_margin[SIDE_BOTTOM], 12.0f);

    // An empty hint and a null callback leave their controls out altogether, so both accessors can
    // return null and callers have to check before use.
    auto bare = UiTheme::title_bar("Bolsa", "", nullptr);
    EXPECT_EQ(bare->hint_label(), nullptr);
    EXPECT_EQ(bare->close_button(), nullptr);
    EXPECT_EQ(bare->title_label()->name(), "Title");
    // The counter is captured by reference and read right after press(), so the callback has to
    // run within that call, and only once.
    int closed = 0;
    auto full = UiTheme::title_bar("Bolsa", "[I]", [&] { ++closed; });
    ASSERT_NE(full->close_button(), nullptr);
    EXPECT_EQ(full->close_button()->tooltip_text, "Cerrar");
    full->close_button()->press();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(full->hint_label()->font_size(), 13);

    // The width is set as a minimum size with wrapping on, so long text grows downwards instead of
    // widening the window.
    auto hint = UiTheme::hint_label("Se guarda solo.", 200.0f);
    EXPECT_TRUE(hint->autowrap());
    EXPECT_EQ(hint->custom_minimum_size().x, 200.0f);
    EXPECT_EQ(hint->font_size(), 12);

    // The whole markup string is compared, including the padding spaces around the key, so a
    // change of colour or tag order shows up here.
    EXPECT_EQ(UiTheme::key_badge("E"), "[bgcolor=#e8d4a3][color=#5c4029][b] E [/b][/color][/bgcolor]");
    EXPECT_EQ(UiTheme::RARITY_NAMES.at("legendary"), "Legendario");
    // "rare" has no entry in the width table, so a lookup with at() would throw for it. Code that
    // reads the table needs a default width.
    EXPECT_EQ(UiTheme::RARITY_BORDER_WIDTH.count("rare"), 0u);
}

TEST(UiThemeBuilders, TouchTitlePlateHasALargerCloseSign) {
    // Touch mode is read from process-wide launch arguments, so it has to be set before the plate
    // is built.
    LaunchArgs::set(std::vector<std::string>{"touch=1"});
    auto plate = UiTheme::title_bar("Bolsa", "", [] {});
    EXPECT_EQ(plate->close_button()->get_theme_font_size(), 30);
    EXPECT_EQ(plate->close_button()->custom_minimum_size(), glm::vec2(48.0f, 40.0f));
    // Without this reset, later tests in the same program would build touch-sized plates. A failed
    // EXPECT does not leave the test, so the reset is still reached.
    LaunchArgs::set(std::vector<std::string>{});
}

class UiThemeDrag : public test::WindowsFixture {};

TEST_F(UiThemeDrag, DraggingThePlateKeepsEightyPixelsOnScreenAndTheTopInside) {
    auto* layer = scene->add_child(std::make_unique<WindowLayer>("Window", 5));
    auto* window = layer->root()->make_child<PanelContainer>("Panel");
    window->set_position({100, 100});
    window->set_custom_minimum_size({300, 200});
    auto* plate = window->add_child(UiTheme::title_bar("X", "", nullptr));
    layer->open();
    // The plate's global rectangle is read below, so the layout has to be settled first.
    gui.update(0.0);
    gui.layout(true);
    // The width is read after layout, as the panel may end up wider than the 300 asked for as its
    // minimum.
    const float w = window->size().x;
    // Events are given in screen pixels while rectangles are in UI units, hence the factor of the
    // GUI scale.
    glm::vec2 at = plate->global_rect().center() * gui.scale();
    const int held = mouse_mask(MouseButton::LEFT);
    // Each call moves the captured position and sends it along with the step, so the absolute and
    // relative parts of the motion event agree.
    auto drag_by = [&](glm::vec2 by, int mask) {
        at += by;
        send(InputEvent::mouse_motion(at, by, mask));
    };
    send(InputEvent::mouse_motion(at, glm::vec2(0.0f)));
    send(InputEvent::mouse_button(MouseButton::LEFT, true, at));
    drag_by({-1000, -1000}, held);
    // The left limit depends on the width: a window 300 wide stops at x = -220, which leaves its
    // right 80 pixels visible. The top stops at 0, so the plate can still be grabbed.
    EXPECT_EQ(window->position(), glm::vec2(80.0f - w, 0.0f));
    drag_by({5000, 5000}, held);
    // At the far corner the limits are 1280 - 80 = 1200 and 720 - 40 = 680, so a strip of 40
    // pixels stays visible at the bottom.
    EXPECT_EQ(window->position(), glm::vec2(1280.0f - 80.0f, 720.0f - 40.0f));
    send(InputEvent::mouse_button(MouseButton::LEFT, false, at, 0));
    drag_by({-300, -300}, 0);  // no button held
    // The release has ended the drag, so a later motion with an empty button mask leaves the
    // window where it was.
    EXPECT_EQ(window->position(), glm::vec2(1280.0f - 80.0f, 720.0f - 40.0f));
}

// The order comes from a mapping and not from comparing sizes: 18 gets 4, above the 3 of size 20.
// Code that adds a text size has to check which layer it lands on.
TEST(HudStyleText, SizesTakeTheirOrderAndShadow) {
    EXPECT_EQ(HudStyle::Z(12), 1);
    EXPECT_EQ(HudStyle::Z(15), 2);
    EXPECT_EQ(HudStyle::Z(20), 3);
    EXPECT_EQ(HudStyle::Z(18), 4);
    Label big, small;
    HudStyle::text(big, 18);
    HudStyle::text(small, 12, UiTheme::GOLD);
    EXPECT_EQ(big.get_theme_constant("shadow_offset_y"), 2);
    EXPECT_EQ(small.get_theme_constant("shadow_offset_y"), 1);
    EXPECT_EQ(small.get_theme_color("font_color"), UiTheme::GOLD);
    EXPECT_EQ(big.get_theme_constant("outline_size"), 0);
    EXPECT_EQ(big.mouse_filter(), MouseFilter::IGNORE);
    // The draw order follows the size: the big size of 20 over the medium over the small.
    EXPECT_EQ(big.z_index(), 4);
    EXPECT_EQ(small.z_index(), 1);
    // The named sizes have to land on the same layers as the numbers above, with MEDIUM on 2 and
    // BIG on 3.
    Label medium, title;
    HudStyle::text(medium, HudStyle::MEDIUM);
    HudStyle::text(title, HudStyle::BIG);
    EXPECT_EQ(medium.z_index(), 2);
    EXPECT_EQ(title.z_index(), 3);
}

TEST(DrawnIconsPaint, SymbolsKnobAndTick) {
    // Empty and unknown names give null instead of a default picture, so callers have to check the
    // result.
    EXPECT_EQ(DrawnIcons::sex_symbol(""), nullptr);
    EXPECT_EQ(DrawnIcons::sex_symbol("elfo"), nullptr);
    TexturePtr male = DrawnIcons::sex_symbol("male");
    ASSERT_NE(male, nullptr);
    // The same pointer comes back on a second call, so the symbol is painted once and shared.
    EXPECT_EQ(DrawnIcons::sex_symbol("male"), male);
    EXPECT_NE(DrawnIcons::sex_symbol("female"), male);
    EXPECT_EQ(male->width(), 22);
    // The tip of the arrow is drawn, the far corner is empty.
    EXPECT_GT(male->pixel(18, 3).a, 0.5f);
    EXPECT_EQ(male->pixel(0, 21).a, 0.0f);
    EXPECT_NEAR(male->pixel(18, 3).b, 0.78f, 0.01f);
    TexturePtr knob = DrawnIcons::knob();
    EXPECT_EQ(knob->width(), 18);
    EXPECT_NEAR(knob->pixel(9, 9).g, UiTheme::GOLD.g, 0.01f);
    // One pixel in from the top the knob shows its dark rim, while its centre is gold.
    EXPECT_NEAR(knob->pixel(9, 1).r, UiTheme::WOOD_DARK.r, 0.02f);
    EXPECT_EQ(knob->pixel(0, 0).a, 0.0f);
    EXPECT_NE(DrawnIcons::knob(true)->pixel(9, 9), knob->pixel(9, 9));
    EXPECT_EQ(DrawnIcons::tick()->width(), 2);
    EXPECT_EQ(DrawnIcons::tick()->height(), 12);
    EXPECT_NEAR(DrawnIcons::tick()->pixel(1, 5).a, 0.75f, 0.01f);
}

TEST(PrimaryButton, GoldBoxWithLighterHoverAndDarkerPress) {
    Button b("B", "Mandar");
    CharacterCreator::primary(b);
    EXPECT_EQ(b.get_theme_stylebox("normal")->bg_color, UiTheme::GOLD);
    EXPECT_EQ(b.get_theme_stylebox("hover")->bg_color, UiTheme::lightened(UiTheme::GOLD, 0.25f));
    EXPECT_EQ(b.get_theme_stylebox("pressed")->bg_color, UiTheme::darkened(UiTheme::GOLD, 0.12f));
    EXPECT_EQ(b.get_theme_stylebox("normal")->border_color, UiTheme::WOOD_DARK);
    EXPECT_EQ(b.get_theme_font_size(), 19);
    // A size set after primary() replaces its 19, so a caller that wants another size has to set
    // it afterwards.
    b.set_font_size(15);
    EXPECT_EQ(b.get_theme_font_size(), 15);
}

TEST(GuidePagesKeyName, KeysButtonsAndFallbacks) {
    // The input map is one shared instance. It is cleared at both ends so that bindings neither
    // come in from other tests nor leak out to them.
    InputMap& map = InputMap::instance();
    map.clear();
    map.add_action("inventory");
    map.action_add_event("inventory", InputBinding::key(key::I));
    map.add_action("ui_cancel");
    map.action_add_event("ui_cancel", InputBinding::key(key::ESCAPE));
    map.add_action("attack");
    map.action_add_event("attack", InputBinding::mouse(MouseButton::LEFT));
    map.add_action("odd");
    map.action_add_event("odd", InputBinding::mouse(MouseButton::X2));
    map.add_action("empty");
    EXPECT_EQ(GuidePages::key_name("inventory"), "I");
    EXPECT_EQ(GuidePages::key_name("ui_cancel"), "Esc");
    EXPECT_EQ(GuidePages::key_name("attack"), "Clic izquierdo");
    // A mouse button without a name of its own falls back to the general word.
    EXPECT_EQ(GuidePages::key_name("odd"), "Botón");
    // An action that exists but has no binding gives the fallback text. An unknown action gives
    // its own name, unless a fallback is passed.
    EXPECT_EQ(GuidePages::key_name("empty", "—"), "—");
    EXPECT_EQ(GuidePages::key_name("missing"), "missing");
    EXPECT_EQ(GuidePages::key_name("missing", "T"), "T");
    map.clear();
}

TEST(DevArg, OnlyUserArgumentsAfterTheSeparatorFirstWins) {
    // Arguments before "--" are ignored, so "open=admin" does not count, and the first of the two
    // later "open" entries wins. Values are split at the first "=", which keeps "a=b" whole.
    // "page=" and the absent "tab" both read as empty, so a caller cannot tell them apart.
    UiTheme::set_command_line({"virla", "open=admin", "--", "open=character,talents", "open=guide", "url=a=b", "page="});
    EXPECT_EQ(UiTheme::dev_arg("open"), "character,talents");
    EXPECT_EQ(UiTheme::dev_arg("url"), "a=b");
    EXPECT_EQ(UiTheme::dev_arg("page"), "");
    EXPECT_EQ(UiTheme::dev_arg("tab"), "");
    UiTheme::set_command_line({"virla", "open=menu"});
    EXPECT_EQ(UiTheme::dev_arg("open"), "");
    // An empty first value still counts as the first one, so the later "open=menu" is not used.
    UiTheme::set_command_line({"virla", "--", "open=", "open=menu"});
    EXPECT_EQ(UiTheme::dev_arg("open"), "");
    // Later tests of this program see no arguments of this one.
    UiTheme::set_command_line({"virla"});
}

}  // namespace
}  // namespace virla
