// The sea hunt's score panel during a round, drawn under the offscreen driver over the
// lagoon in the region's own light (render/sea_hunt_panel.png in the build folder): a real
// round on the lake, monsters killed by the player for their points, the panel at the top
// centre with the clock and the player's row in gold, readable over the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/app/view_capture.h"
#include "engine/render/texture.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/mobs/mob.h"
#include "game/style/ui_theme.h"
#include "game/world/lagoon_pictures.h"
#include "game/world/sea_hunt.h"

namespace virla {
namespace {

const glm::ivec2 SIZE{1280, 720};

float luminance(const glm::vec3& c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float contrast(const glm::vec3& a, const glm::vec3& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

class SeaHuntPanelRender : public test::LagoonPictures {};

TEST_F(SeaHuntPanelRender, TheScorePanelDuringARound) {
    enter(false);
    SeaHunt* hunt = party->hunt();
    ASSERT_TRUE(hunt);
    // The player stands on the dock and starts a round; monsters rise on the lake.
    ASSERT_TRUE(hunt->start());
    run(cfg().sea_respawn_every * 4 + 0.5);
    std::vector<Mob*> monsters;
    for (const auto& c : hunt->children())
        if (auto* m = dynamic_cast<Mob*>(c.get()); m && !m->is_dead()) monsters.push_back(m);
    ASSERT_GE(monsters.size(), 2u);
    // Two kills score their points for the player.
    int64_t want = 0;
    for (Mob* m : {monsters[0], monsters[1]}) {
        want += SeaHuntRules::points_for(cfg(), m->mob_id);
        m->take_damage(100000000, body);
    }
    run(0.7);
    ASSERT_TRUE(hunt->running);
    EXPECT_EQ(hunt->scores.at(SeaHunt::SOLO_ID), want);

    // The lagoon behind, the panel over it.
    const glm::vec3 lake = PartyGrounds::CENTER + PartyGrounds::LAKE;
    const test::Picture world = shoot(lake + glm::vec3(70.0f, 22.0f, 40.0f), lake, SIZE, "sea_hunt_lake.png");
    std::vector<uint8_t> px;
    interface_over(world, "sea_hunt_panel.png", &px);
    if (HasFatalFailure()) return;
    auto colour = [&](int x, int y) {
        x = std::clamp(x, 0, SIZE.x - 1);
        y = std::clamp(y, 0, SIZE.y - 1);
        const uint8_t* c = &px[(static_cast<size_t>(y) * SIZE.x + x) * 4];
        return glm::vec3(c[0], c[1], c[2]) / 255.0f;
    };

    // At the top centre, at least 250 px wide.
    auto* panel = dynamic_cast<Control*>(hunt->find_child("Panel", true));
    ASSERT_TRUE(panel && panel->is_visible_in_tree());
    const Rect2 r = panel->global_rect();
    EXPECT_NEAR(r.center().x, SIZE.x / 2.0f, 1.0f);
    EXPECT_NEAR(r.position.y, 12.0f, 1.0f);
    EXPECT_GE(r.size.x, 250.0f);
    EXPECT_LT(r.end().y, SIZE.y * 0.3f);

    // The clock in the title and one row per scorer, best first: here the player alone.
    auto label = [&](const char* name) { return dynamic_cast<Label*>(panel->find_child(name, true)); };
    const std::string name = character().name;
    const auto secs = static_cast<int>(hunt->time_left);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%d:%02d", secs / 60, secs % 60);
    EXPECT_EQ(label("Titulo")->text(), std::string("Caza marina · ") + clock);
    EXPECT_EQ(label("Fila1")->text(), "1. " + name + " · " + std::to_string(want));
    for (const char* hidden : {"Fila2", "Fila3", "Fila4", "Fila5"}) EXPECT_FALSE(label(hidden)->is_visible()) << hidden;

    // Readable: glyphs at least 9 px tall that stand out of the paper behind them: the
    // title's ink at least 4.5 : 1, the player's row in its darkened gold at least 2 : 1.
    const glm::vec3 paper = colour(static_cast<int>(r.position.x + 14), static_cast<int>(r.center().y));
    for (const auto& [name, least] : {std::pair{"Titulo", 4.5f}, std::pair{"Fila1", 2.0f}}) {
        const Rect2 lr = label(name)->global_rect();
        float best = 1.0f;
        int top = 1 << 30, bottom = -1;
        for (int y = static_cast<int>(lr.position.y); y < static_cast<int>(lr.end().y); ++y)
            for (int x = static_cast<int>(lr.position.x); x < static_cast<int>(lr.end().x); ++x) {
                const float k = contrast(colour(x, y), paper);
                best = std::max(best, k);
                if (k > 0.8f * least) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_GE(best, least) << name << " over " << test::str(paper);
        EXPECT_GE(bottom - top + 1, 9) << name;
    }
    // The player's row is drawn in the darkened gold, the title in ink.
    EXPECT_EQ(label("Fila1")->get_theme_color("font_color"), UiTheme::darkened(UiTheme::GOLD, 0.25f));
}

}  // namespace
}  // namespace virla
