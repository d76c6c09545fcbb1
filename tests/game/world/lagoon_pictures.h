#pragma once
// The lagoon in the authored region, drawn under the offscreen driver in the world's own
// light: the region as the game assembles it (its day and night, sky and fog), its night
// switch bringing the lagoon's director, a stand-in session, and a view of our own.
// Entering the area fixes the hour it shows, so the pictures are lit as the player sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../vfx/render_probe.h"
#include "support/region_pictures.h"
#include "engine/app/view_capture.h"
#include "engine/render/camera_math.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "game/mobs/mob_night.h"
#include "game/player/remote_peer.h"
#include "game/scenery/day_night.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_fixture.h"

namespace virla::test {

class LagoonPictures : public RegionPictures {
protected:
    static void SetUpTestSuite() { open_context("lagoon-pictures"); }
    static void TearDownTestSuite() { close_context(); }
    void SetUp() override {
        PlayerWorld::SetUp();
        BirthdayParty::install();
        BirthdayParty::today = [this] { return date; };
        LagoonSession::current = &session;
        build_region("lagoon_pictures_data");
        if (IsSkipped() || HasFatalFailure()) return;
        run(0.2);
        party = BirthdayParty::instance;
        ASSERT_NE(party, nullptr);
        view = region->make_child<Camera3D>("Vista");
        view->lens.fov_degrees = 55;
        view->lens.far = cam->lens.far;  // the game camera's reach
    }
    void TearDown() override {
        MobNight::event_makers.erase("birthday");
        LagoonSession::current = nullptr;
        LagoonSession::seat_avatar = nullptr;
        BirthdayParty::today = nullptr;
        RegionPictures::TearDown();
        DayNight::clear_air = false;
    }
    void join(bool host) {
        session.in = true;
        session.host = host;
    }
    RemotePeer* add_remote(const std::string& id, const std::string& name, const glm::vec3& at = glm::vec3(700, 0, 0)) {
        auto* r = region->make_child<RemotePeer>("Remote_" + id);
        r->user_id = id;
        r->display_name = name;
        r->set_position(at);
        session.names[id] = name;
        return r;
    }
    // Enters the area in a mode and lets the world's day and night settle on its hour.
    void enter(bool party_mode) {
        party->enter(party_mode);
        run(1.0);
    }
    // Our view from `eye` toward `target`, drawn and saved as render/`file`.
    Picture shoot(const glm::vec3& eye, const glm::vec3& target, glm::ivec2 size, const std::string& file) {
        view->set_transform(looking_at(eye, target));
        view->current = true;
        cam->current = false;
        run(DT);
        return render(tree.root(), view, tree.time(), size, file.empty() ? "" : "render/" + file);
    }
    // The game's interface drawn over a picture of the world, saved as render/`file`; its
    // pixels (RGBA rows, top first) in `px`.
    void interface_over(const Picture& world, const std::string& file, std::vector<uint8_t>* px) {
        ViewPicture shot;
        shot.size = world.size;
        shot.rgba = world.px;
        const glm::ivec2 size = world.size;
        Gui gui(&tree);
        gui.set_screen_size(glm::vec2(size));
        auto* layer = region->make_child<CanvasLayer>("Fondo", -10);
        auto* back = layer->make_child<TextureRect>("Mundo", shot.texture());
        back->set_anchors_preset(LayoutPreset::FULL_RECT);
        back->set_expand(true);
        gui.update(1.0 / 60.0);
        gui.layout(true);
        GlCanvasRenderer ui;
        ASSERT_EQ(ui.init(), "");
        ASSERT_EQ(render_gui_to_png(gui, ui, size, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/render/" + file), "");
        ASSERT_EQ(render_gui_to_pixels(gui, ui, size, Color(0, 0, 0, 1), px), "");
    }
    glm::vec3 pixel(const Picture& p, const glm::vec3& w) const {
        const glm::vec2 s = view->unproject_position(w, glm::vec2(p.size));
        return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    std::pair<int, int> date{6, 1};
    StandInSession session;
    BirthdayParty* party = nullptr;
    Camera3D* view = nullptr;
};

}  // namespace virla::test
