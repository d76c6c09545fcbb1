// A guest's view of the host: the host's avatar and its pet made by the session's hooks from
// a hello record, moved by its states, drawn by the renderer under the offscreen driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gui.h"
#include "game/menu/character_select_stage.h"
#include "game/net/remote_player.h"
#include "game/player/fight_scene.h"
#include "game/services/online.h"
#include "../ui/render_kit.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

using Pixels = std::vector<uint8_t>;

using test::colour_at;

TEST(AvatarRender, AGuestSeesTheHostsAvatarAndPet) {
    std::string why;
    if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
    const glm::vec3 centre(80.0f, 0.0f, 0.0f);
    fight::FightWorld f(0, centre, 6.0f, false);
    ASSERT_TRUE(f.ok);
    RemotePlayer::make_body = CharacterSelectStage::make_body;
    RemotePlayer::install(Online::get());

    // The host's hello: a level 30 character with a worn companion.
    const ProgressionConfig& cfg = *f.registry.progression;
    CharacterPtr host = CharacterState::create(cfg, "Sol");
    host->set_level(cfg, 30);
    for (const auto& [id, node] : cfg.talents->nodes)
        if (node && node->path == "bow_beast") {
            host->talents[node->tree][node->id] = 1;
            break;
        }
    host->inventory.equipped["companion"] = ItemInstance::make(f.registry.items.get("companion_t1_ferret"));
    Node* made = Online::avatar_hooks.create("u-sol-host", "Sol", host->to_dict());
    auto* avatar = dynamic_cast<RemotePlayer*>(made);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->pet(), nullptr);
    // Its states: standing beside the guest, then walking a little to the side.
    const glm::vec3 spot = centre + glm::vec3(2.2f, 0.0f, -1.0f);
    Online::avatar_hooks.apply_state(avatar, Json{{"p", Json::array({spot.x, 0.0, spot.z})}, {"r", 0.6}, {"hp", 80}});
    Online::avatar_hooks.apply_state(avatar, Json{{"p", Json::array({spot.x + 0.8, 0.0, spot.z - 0.4})}, {"r", 0.6}, {"g", 1.0}});
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    f.camera->distance = 8.0f;
    f.camera->snap();
    for (int i = 0; i < 90; ++i) {
        f.frame(1.0 / 60.0);
        gui.update(1.0 / 60.0);
    }

    Renderer renderer{std::make_unique<GlBackend>()};
    renderer.set_window_size({1280, 720});
    ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
    Pixels world;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&world, &size));
    GlCanvasRenderer ui;
    ASSERT_EQ(ui.init(), "");
    auto* layer = f.world->make_child<CanvasLayer>("Backdrop", -10);
    auto* back = layer->make_child<TextureRect>("World");
    back->set_anchors_preset(LayoutPreset::FULL_RECT);
    back->set_expand(true);
    auto tex = Texture::create(size.x, size.y);
    tex->set_pixels(world);
    back->set_texture(tex);
    gui.layout(true);
    ASSERT_EQ(render_gui_to_png(gui, ui, {1280, 720}, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/guest_sees_host.png"),
              "");

    auto screen = [&](const glm::vec3& p) { return f.camera->unproject_position(p, glm::vec2(1280.0f, 720.0f)); };
    const glm::vec3 grass = colour_at(world, screen(centre + glm::vec3(-4.0f, 0.0f, 3.0f)));
    EXPECT_GT(grass.g, grass.r);
    // The avatar's body and its pet stand out of the grass where they are.
    const glm::vec2 body = screen(avatar->global_position() + glm::vec3(0.0f, 0.7f, 0.0f));
    EXPECT_GT(glm::length(colour_at(world, body) - grass), 0.08f);
    const glm::vec2 pet = screen(avatar->pet()->global_position() + glm::vec3(0.0f, 0.2f, 0.0f));
    EXPECT_GT(glm::length(colour_at(world, pet) - grass), 0.05f);
    RemotePlayer::make_body = nullptr;
}

}  // namespace
}  // namespace virla
