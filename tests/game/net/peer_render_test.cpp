// What a player sees of the others under the offscreen driver: a speech bubble over a
// mate's avatar, the party frames of two mates and the menu opened on one of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gui.h"
#include "engine/ui/popup_menu.h"
#include "game/hud/party_frames.h"
#include "game/menu/character_select_stage.h"
#include "game/net/peer_fixture.h"
#include "game/net/remote_player.h"
#include "game/player/fight_scene.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/ui/chat_box.h"
#include "game/ui/player_menu.h"
#include "../ui/render_kit.h"

namespace virla {
namespace {

using Pixels = std::vector<uint8_t>;

using test::colour_at;

// Builds a small world with two mates made by the session's hooks and checks, by pixels, what the
// local player sees of them. Their states come first, then sixty frames let avatars, camera,
// bubble and party frames settle. The 3D world is drawn and read back, and that picture becomes a
// full-screen backdrop beneath the GUI, so one image holds both. The bubble is looked for in the
// world's pixels, the hit-point bar in the composed ones.
TEST(PeerRender, ABubbleOverAMatePartyFramesAndThePlayerMenu) {
    std::string why;
    if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
    const glm::vec3 centre(80.0f, 0.0f, 0.0f);
    fight::FightWorld f(0, centre, 6.0f, false);
    ASSERT_TRUE(f.ok);
    // A static hook shared by all avatars: it is set before the mates are made and put back to
    // null at the end, so that later tests do not inherit it.
    RemotePlayer::make_body = CharacterSelectStage::make_body;
    RemotePlayer::install(Online::get());
    const ProgressionConfig& cfg = *f.registry.progression;
    std::vector<RemotePlayer*> mates;
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"u-sol", "Sol"}, {"u-luna", "Luna"}}) {
        CharacterPtr c = CharacterState::create(cfg, name);
        c->set_level(cfg, name == "Sol" ? 12 : 27);
        auto* r = dynamic_cast<RemotePlayer*>(Online::avatar_hooks.create(id, name, c->to_dict()));
        ASSERT_NE(r, nullptr);
        mates.push_back(r);
    }
    const glm::vec3 spot = centre + glm::vec3(2.0f, 0.0f, -1.0f);
    mates[0]->apply_state(Json{{"p", Json::array({spot.x, 0.0, spot.z})}, {"r", 0.6}, {"hp", 70}, {"hm", 120}, {"mp", 30}, {"mm", 60}});
    mates[1]->apply_state(Json{{"p", Json::array({spot.x - 4.0, 0.0, spot.z - 1.5})}, {"r", -0.4}, {"hp", 200}, {"hm", 210}, {"mp", 5}, {"mm", 80}});
    ChatBubble* bubble = ChatBox::bubble(mates[0], "¡Hola! ¿Vamos juntos al lago?");
    ASSERT_NE(bubble, nullptr);

    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    auto* hud = f.world->make_child<CanvasLayer>("Hud", 3);
    auto* frames = hud->add_child(std::make_unique<PartyFrames>());
    frames->set_theme(UiTheme::theme());
    frames->mates = [&mates] { return mates; };
    test::PeerBus bus;
    test::Peer& me = bus.add("me", "Miso");
    me.team.add("me");
    me.team.add("u-sol");
    me.team.add("u-luna");
    f.camera->distance = 8.0f;
    f.camera->snap();
    for (int i = 0; i < 60; ++i) {
        f.frame(1.0 / 60.0);
        gui.update(1.0 / 60.0);
    }
    auto screen = [&](const glm::vec3& p) { return f.camera->unproject_position(p, glm::vec2(1280.0f, 720.0f)); };
    auto* menu = f.world->add_child(std::make_unique<PlayerMenu>(me.session(), mates[1]));
    // The anchor is a point one unit above the second mate's origin, projected to the window and
    // then moved 190 pixels left and 60 up.
    menu->popup()->popup_at(screen(mates[1]->global_position() + glm::vec3(0.0f, 1.0f, 0.0f)) - glm::vec2(190.0f, 60.0f));
    gui.update(1.0 / 60.0);

    Renderer renderer{std::make_unique<GlBackend>()};
    renderer.set_window_size({1280, 720});
    ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
    Pixels world;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&world, &size));
    // The bubble's warm white letters stand over the mate's head.
    const glm::vec2 over = screen(bubble->global_position());
    int bright = 0;
    // Every second pixel of a 161 by 29 box is sampled, 81 times 15 or 1215 points. More than 10
    // bright ones are enough, since thin letters cover little of it.
    for (int dx = -80; dx <= 80; dx += 2)
        for (int dy = -14; dy <= 14; dy += 2) {
            const glm::vec3 c = colour_at(world, over + glm::vec2(dx, dy));
            // Blue may be lower than red and green, as in a warm white like (1.0, 0.95, 0.8); a
            // green like (0.4, 0.7, 0.3) already fails on red.
            bright += c.r > 0.85f && c.g > 0.82f && c.b > 0.7f;
        }
    EXPECT_GT(bright, 10);

    GlCanvasRenderer ui;
    ASSERT_EQ(ui.init(), "");
    // Added only after the world was read back, and on a layer below the Hud's 3, so the picture
    // lies under the party frames.
    auto* layer = f.world->make_child<CanvasLayer>("Backdrop", -10);
    auto* back = layer->make_child<TextureRect>("World");
    back->set_anchors_preset(LayoutPreset::FULL_RECT);
    back->set_expand(true);
    auto tex = Texture::create(size.x, size.y);
    tex->set_pixels(world);
    back->set_texture(tex);
    // The backdrop came after the last gui update, so it has to be laid out before it can fill the
    // screen.
    gui.layout(true);
    Pixels all;
    ASSERT_EQ(render_gui_to_png(gui, ui, {1280, 720}, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/mates_bubble_frames_menu.png"), "");
    // The PNG is for a person to look at; this second rendering gives the same GUI in memory for
    // the colour check.
    ASSERT_EQ(render_gui_to_pixels(gui, ui, {1280, 720}, Color(0, 0, 0, 1), &all), "");
    // The first mate's hit-point bar is red where it is filled.
    const PartyFrames::Frame& sol = frames->frames().at("u-sol");
    // Four pixels in from the bar's corner falls in the filled part: Sol has 70 of 120 hit points,
    // about 58 % of the width.
    const glm::vec2 hp = sol.hp->global_position() + glm::vec2(4.0f, 4.0f);
    const glm::vec3 red = colour_at(all, hp);
    EXPECT_GT(red.r, 0.6f);
    EXPECT_LT(red.g, 0.4f);
    EXPECT_EQ(menu->popup()->item_count(), 8);
    RemotePlayer::make_body = nullptr;
}

}  // namespace
}  // namespace virla
