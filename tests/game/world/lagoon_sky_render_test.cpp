// The sky over the lagoon, drawn under the offscreen driver in the region as the game
// assembles it, through a view with the game camera's own far plane (render/lagoon_sky.png
// in the build folder): looking west over the lake, toward the village far beyond the trees,
// the sky above the tree line is open sky, with no wall of the village's mountains in it cut
// off by the far plane; leaving the area brings those mountains back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/world/lagoon_pictures.h"
#include "game/world/party_grounds.h"

namespace virla {
namespace {

using G = PartyGrounds;
const glm::ivec2 SIZE{640, 360};

// The share of the band's rows [top, bottom) that step in colour near one column, at the
// column where most do: a row steps where 4 px to the right differ from 4 px to the left
// (each averaged), anywhere within 3 px of the column. A hard vertical edge steps on most
// rows at the same place; the sky's gradient is soft and the edges of clouds slant.
float tallest_edge(const test::Picture& p, int top, int bottom, int* column) {
    auto step = [&](int x, int y) {
        glm::vec3 left(0.0f), right(0.0f);
        for (int d = 1; d <= 4; ++d) {
            left += p.at(x - d, y);
            right += p.at(x + d, y);
        }
        return glm::length(left - right) / 4.0f > 0.025f;
    };
    int best = 0;
    for (int x = 8; x < p.size.x - 8; ++x) {
        int rows = 0;
        for (int y = top; y < bottom; ++y)
            for (int d = -3; d <= 3; ++d)
                if (step(x + d, y)) {
                    ++rows;
                    break;
                }
        if (rows > best) {
            best = rows;
            *column = x;
        }
    }
    return static_cast<float>(best) / static_cast<float>(bottom - top);
}

class LagoonSkyRender : public test::LagoonPictures {};

TEST_F(LagoonSkyRender, TheSkyWestOfTheLakeIsOpen) {
    enter(false);
    view->lens.far = cam->lens.far;
    // Over the whole lake from above the dock's side, looking west toward the village.
    const glm::vec3 lake = G::CENTER + G::LAKE;
    const test::Picture p = shoot(lake + glm::vec3(70.0f, 22.0f, 40.0f), lake, SIZE, "lagoon_sky.png");
    // The band of sky over the tree line.
    const int top = SIZE.y * 10 / 100, bottom = SIZE.y * 24 / 100;
    int column = -1;
    const float edge = tallest_edge(p, top, bottom, &column);
    EXPECT_LT(edge, 0.5f) << "a hard edge at x " << column;
    // Sky or cloud all along the band, no tree in it.
    for (int x = 8; x < SIZE.x; x += 16) {
        const glm::vec3 c = p.at(x, (top + bottom) / 2);
        EXPECT_GE(c.b, c.r) << x << " " << test::str(c);
    }
}

TEST_F(LagoonSkyRender, TheVillageMountainsHideInsideAndShowOutside) {
    auto* mountains = region->get_node_as<Node3D>("Horizonte/Mountains");
    ASSERT_TRUE(mountains);
    EXPECT_TRUE(mountains->is_visible_in_tree());
    enter(false);
    EXPECT_FALSE(mountains->is_visible_in_tree());
    // Switching modes inside keeps them hidden; leaving brings them back.
    party->enter(true);
    EXPECT_FALSE(mountains->is_visible_in_tree());
    party->leave();
    run(0.2);
    EXPECT_TRUE(mountains->is_visible_in_tree());
    // Coming in again hides them again.
    enter(false);
    EXPECT_FALSE(mountains->is_visible_in_tree());
}

}  // namespace
}  // namespace virla
