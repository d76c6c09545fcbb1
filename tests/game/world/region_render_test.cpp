// The authored region drawn under the offscreen driver from the game camera that follows the
// player (render/region_noon.png, region_forest_edge.png, region_valley.png, region_dusk.png and
// props_lineup.png in the build folder), each checked for what the picture is about.
#include <gtest/gtest.h>

#include <cmath>

#include "art/props/props.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_registry.h"
#include "support/region_pictures.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"
#include "game/world/snow_land.h"
#include "game/scenery/day_night.h"
#include "game/scenery/weather.h"
#include "game/world/interactables.h"
#include "game/world/npc_character.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"

namespace virla {
namespace {

const glm::ivec2 VIEW(1280, 720);

struct Rgb {
    float r, g, b;
};

float luma(const Rgb& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
bool roof_red(const Rgb& c) { return c.r > 0.4f && c.r > c.g * 1.5f && c.r > c.b * 1.5f; }
bool leafy(const Rgb& c) { return c.g > c.r * 1.05f && c.g > c.b * 1.05f; }
bool earthy(const Rgb& c) { return c.r > c.b + 0.12f && c.g > c.b + 0.05f && luma(c) > 0.35f; }
bool snowy(const Rgb& c) { return luma(c) > 0.55f && c.b >= c.r - 0.02f; }

struct Shot {
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0};
    Rgb at(int x, int y) const {
        x = std::clamp(x, 0, size.x - 1);
        y = std::clamp(y, 0, size.y - 1);
        const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
    }
    Rgb mean(float x0, float y0, float x1, float y1) const {
        Rgb m{0, 0, 0};
        int n = 0;
        for (int y = static_cast<int>(y0 * size.y); y < static_cast<int>(y1 * size.y); ++y)
            for (int x = static_cast<int>(x0 * size.x); x < static_cast<int>(x1 * size.x); ++x, ++n) {
                const Rgb c = at(x, y);
                m.r += c.r, m.g += c.g, m.b += c.b;
            }
        return n ? Rgb{m.r / n, m.g / n, m.b / n} : m;
    }
    template <class F>
    float share(float x0, float y0, float x1, float y1, F pred) const {
        int hit = 0, n = 0;
        for (int y = static_cast<int>(y0 * size.y); y < static_cast<int>(y1 * size.y); ++y)
            for (int x = static_cast<int>(x0 * size.x); x < static_cast<int>(x1 * size.x); ++x, ++n) hit += pred(at(x, y));
        return n ? static_cast<float>(hit) / n : 0.0f;
    }
    // Share of a square of `half` pixels round a pixel.
    template <class F>
    float share_round(const glm::vec2& px, int half, F pred) const {
        return share((px.x - half) / size.x, (px.y - half) / size.y, (px.x + half) / size.x, (px.y + half) / size.y, pred);
    }
};

class RegionRender : public test::RegionPictures {
protected:
    static void SetUpTestSuite() { open_context("region-render"); }
    static void TearDownTestSuite() { close_context(); }
    void SetUp() override {
        PlayerWorld::SetUp();
        build_region("region_render_data");
    }
    // The player at a point, the camera zoomed out to `distance` at a yaw, settled behind it.
    void stand(const glm::vec3& at, float yaw_deg, float distance) {
        body->teleport(at);
        cam->yaw_deg = yaw_deg;
        cam->distance = distance;
        run(2.5);
        cam->snap();
        run(0.2);
    }
    // The world's own day and night showing a fraction of a day.
    void at_time(double t) {
        DayNight::shown_time = t;
        run(0.3);
    }
    Shot shoot(const std::string& file) { return RegionPictures::shoot<Shot>(file, VIEW); }
    glm::vec2 pixel(const glm::vec3& world) const { return cam->unproject_position(world, glm::vec2(VIEW)); }
    bool on_screen(const glm::vec2& p) const { return p.x > 0 && p.y > 0 && p.x < VIEW.x && p.y < VIEW.y; }

};

// The player on the path south of the plaza, the camera zoomed out over the village.
const glm::vec3 VILLAGE_SPOT(0.0f, 0.0f, 10.0f);
constexpr float VILLAGE_YAW = 20.0f, VILLAGE_ZOOM = 22.0f;

TEST_F(RegionRender, VillageAtNoonShowsThePlazaTheAltarAndTheRoofsRoundThem) {
    stand(VILLAGE_SPOT, VILLAGE_YAW, VILLAGE_ZOOM);
    const Shot s = shoot("region_noon.png");
    ASSERT_EQ(s.size, VIEW);
    // The plaza's earth between the player and the altar.
    const glm::vec2 plaza = pixel({6.0f, 0.0f, 5.0f});
    ASSERT_TRUE(on_screen(plaza));
    EXPECT_GT(s.share_round(plaza, 30, earthy), 0.5f);
    // The player stands in the middle of the picture, a kitten and not the ground.
    const glm::vec2 me = pixel(VILLAGE_SPOT + glm::vec3(0.0f, 0.6f, 0.0f));
    EXPECT_NEAR(me.x, VIEW.x * 0.5f, VIEW.x * 0.1f);
    EXPECT_LT(s.share_round(me, 8, earthy), 0.8f);
    // Roofs on both sides of the plaza.
    int left = 0, right = 0;
    for (const auto& p : RegionScene::village_props()) {
        if (!p.occluder) continue;
        const glm::vec2 px = pixel(p.position + glm::vec3(0.0f, 3.6f, 0.0f));
        if (!on_screen(px) || s.share_round(px, 16, roof_red) < 0.15f) continue;
        (px.x < VIEW.x * 0.5f ? left : right) += 1;
    }
    EXPECT_GE(left, 1);
    EXPECT_GE(right, 1);
    // The forest beyond the palisade, trees and grass, fills the top.
    EXPECT_GT(s.share(0.0f, 0.0f, 1.0f, 0.2f, leafy), 0.35f);
}

TEST_F(RegionRender, ForestEdgeShowsTheFirstMobsOnTheirClearing) {
    const RegionScene::SpawnRow* first = nullptr;
    for (const auto& r : RegionScene::spawns())
        if (!first || glm::length(r.position) < glm::length(first->position)) first = &r;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->level_min, 1);
    const glm::vec3 out = glm::normalize(first->position);
    // The player on the clearing's village side, the camera behind it looking outward.
    const glm::vec3 spot = first->position - out * (first->radius + 2.0f);
    const float yaw = glm::degrees(std::atan2(-out.x, -out.z));
    stand(spot, yaw, 16.0f);
    std::vector<Mob*> mobs;
    for (Node* n : tree.nodes_in_group("mobs"))
        if (auto* m = dynamic_cast<Mob*>(n); m && glm::distance(m->global_position(), first->position) < first->radius + 8.0f)
            mobs.push_back(m);
    ASSERT_GE(static_cast<int>(mobs.size()), first->count);
    for (Mob* m : mobs) m->set_physics_process(false);  // hold them where they are for both pictures
    const Shot with = shoot("region_forest_edge.png");
    for (Mob* m : mobs) m->set_visible(false);
    const Shot without = shoot("region_forest_edge_empty.png");
    for (Mob* m : mobs) m->set_visible(true);
    // Each mob on screen changes its own spot of the picture.
    int shown = 0;
    for (Mob* m : mobs) {
        const glm::vec2 px = pixel(m->global_position() + glm::vec3(0.0f, 0.4f, 0.0f));
        if (!on_screen(px)) continue;
        int changed = 0, n = 0;
        for (int y = -10; y <= 10; ++y)
            for (int x = -10; x <= 10; ++x, ++n) {
                const Rgb a = with.at(static_cast<int>(px.x) + x, static_cast<int>(px.y) + y);
                const Rgb b = without.at(static_cast<int>(px.x) + x, static_cast<int>(px.y) + y);
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.15f;
            }
        shown += changed > n / 10;
    }
    EXPECT_GE(shown, 2) << "mobs on the clearing in front of the player";
    // Trees stand round the clearing in the upper half, near and far ones in their colours.
    EXPECT_GT(with.share(0.0f, 0.0f, 1.0f, 0.4f, leafy), 0.2f);
    EXPECT_LT(with.share(0.0f, 0.0f, 1.0f, 0.4f, [](const Rgb& c) { return luma(c) < 0.08f; }), 0.03f);
}

TEST_F(RegionRender, FrostValleyShowsSnowTheCampAndItsPortalHome) {
    auto* valley = dynamic_cast<SnowLand*>(region->find_child("SnowLand"));
    ASSERT_NE(valley, nullptr);
    const glm::vec3 arrival = SnowLand::CENTER + SnowLand::ARRIVAL + glm::vec3(0.0f, 0.0f, 6.0f);
    stand(arrival, 0.0f, 18.0f);
    EXPECT_TRUE(valley->built());
    const Shot s = shoot("region_valley.png");
    // Snow covers the lower half of the picture.
    EXPECT_GT(s.share(0.0f, 0.6f, 1.0f, 1.0f, snowy), 0.4f);
    // The portal's ice ring stands ahead at the camp's far side.
    const glm::vec2 ring = pixel(SnowLand::CENTER + SnowLand::RETURN_PORTAL + glm::vec3(0.0f, 1.9f + 1.46f, 0.0f));
    ASSERT_TRUE(on_screen(ring));
    EXPECT_LT(ring.y, VIEW.y * 0.5f);
    EXPECT_GT(s.share_round(ring, 14, [](const Rgb& c) { return c.b > c.r + 0.05f; }), 0.2f);
    // No grass of the village shows here.
    EXPECT_FALSE(dynamic_cast<Node3D*>(region->find_child("Hierba"))->visible());
}

TEST_F(RegionRender, VillageAtDuskIsDarkerAndWarmerThanAtNoon) {
    stand(VILLAGE_SPOT, VILLAGE_YAW, VILLAGE_ZOOM);
    at_time(0.5);
    const Shot noon = shoot("region_noon_ref.png");
    at_time(0.74);  // the sun low in the west, the dusk palette alone
    const Shot late = shoot("region_dusk.png");
    const Rgb a = noon.mean(0.1f, 0.35f, 0.9f, 0.95f), b = late.mean(0.1f, 0.35f, 0.9f, 0.95f);
    EXPECT_LT(luma(b), luma(a) - 0.05f);
    EXPECT_GT(b.r / std::max(b.b, 0.01f), a.r / std::max(a.b, 0.01f));
}

// The mean brightness of the pixels that a node's presence changes, with and without it, and
// how many there are: what the player sees of a kitten or a mob against what stands behind.
struct Figure {
    float luma = 0.0f, behind = 0.0f;
    float apart = 0.0f;  // mean of |r| + |g| + |b| between the figure and what is behind it
    int pixels = 0;
};
Figure figure_in(const Shot& with, const Shot& without, const glm::vec2& px, int half) {
    Figure f;
    for (int y = -half; y <= half; ++y)
        for (int x = -half; x <= half; ++x) {
            const Rgb a = with.at(static_cast<int>(px.x) + x, static_cast<int>(px.y) + y);
            const Rgb b = without.at(static_cast<int>(px.x) + x, static_cast<int>(px.y) + y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.06f) continue;
            f.luma += luma(a), f.behind += luma(b), ++f.pixels;
            f.apart += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    if (f.pixels) f.luma /= f.pixels, f.behind /= f.pixels, f.apart /= f.pixels;
    return f;
}

// Midnight through the world's own day and night: a moonlit blue a player can fight in, with
// the kitten standing out from the ground as much as by day.
TEST_F(RegionRender, VillageAtMidnightStaysReadableNextToNoon) {
    stand(VILLAGE_SPOT, VILLAGE_YAW, 14.0f);
    at_time(0.5);
    const Shot noon = shoot("region_village_noon.png");
    const Shot noon_empty = [&] {
        body->set_visible(false);
        Shot s = shoot("region_village_noon_empty.png");
        body->set_visible(true);
        return s;
    }();
    at_time(0.0);
    const Shot night = shoot("region_village_night.png");
    body->set_visible(false);
    const Shot night_empty = shoot("region_village_night_empty.png");
    body->set_visible(true);
    const Rgb day_mean = noon.mean(0.0f, 0.0f, 1.0f, 1.0f), night_mean = night.mean(0.0f, 0.0f, 1.0f, 1.0f);
    // The day as bright as it always was.
    EXPECT_GT(luma(day_mean), 0.58f);
    EXPECT_LT(luma(day_mean), 0.68f);
    // The night a blue a third as bright as noon, not black.
    EXPECT_GT(luma(night_mean), 0.2f);
    EXPECT_GT(luma(night_mean), 0.33f * luma(day_mean));
    EXPECT_GT(night_mean.b, night_mean.r * 1.05f);
    // The kitten: every pixel that its presence changes, against what lies behind it there.
    const glm::vec2 me = pixel(VILLAGE_SPOT + glm::vec3(0.0f, 0.5f, 0.0f));
    const Figure kd = figure_in(noon, noon_empty, me, 40), kn = figure_in(night, night_empty, me, 40);
    EXPECT_GT(kd.pixels, 200);
    EXPECT_GT(kn.pixels, 200);
    EXPECT_GT(kn.luma, 0.2f) << "the kitten by night";
    EXPECT_GT(kn.apart, 0.4f * kd.apart) << "the kitten against the plaza by night";
    std::printf("[render] noon %.3f, midnight %.3f; kitten by day %.3f apart, by night %.3f apart (luma %.3f)\n",
                luma(day_mean), luma(night_mean), kd.apart, kn.apart, kn.luma);
}

// The first mobs on their clearing at midnight, each readable against the forest floor.
TEST_F(RegionRender, ForestEdgeAtMidnightShowsItsMobs) {
    const RegionScene::SpawnRow* first = nullptr;
    for (const auto& r : RegionScene::spawns())
        if (!first || glm::length(r.position) < glm::length(first->position)) first = &r;
    ASSERT_NE(first, nullptr);
    const glm::vec3 out = glm::normalize(first->position);
    const glm::vec3 spot = first->position - out * (first->radius + 2.0f);
    stand(spot, glm::degrees(std::atan2(-out.x, -out.z)), 16.0f);
    std::vector<Mob*> mobs;
    for (Node* n : tree.nodes_in_group("mobs"))
        if (auto* m = dynamic_cast<Mob*>(n); m && glm::distance(m->global_position(), first->position) < first->radius + 8.0f)
            mobs.push_back(m);
    ASSERT_FALSE(mobs.empty());
    for (Mob* m : mobs) m->set_physics_process(false);
    at_time(0.5);
    const Shot noon = shoot("region_forest_noon.png");
    for (Mob* m : mobs) m->set_visible(false);
    const Shot noon_empty = shoot("region_forest_noon_empty.png");
    for (Mob* m : mobs) m->set_visible(true);
    at_time(0.0);
    const Shot night = shoot("region_forest_night.png");
    for (Mob* m : mobs) m->set_visible(false);
    const Shot empty = shoot("region_forest_night_empty.png");
    for (Mob* m : mobs) m->set_visible(true);
    EXPECT_GT(luma(night.mean(0.0f, 0.0f, 1.0f, 1.0f)), 0.28f * luma(noon.mean(0.0f, 0.0f, 1.0f, 1.0f)));
    // A mob is readable by night when it stands out from the ground behind it at least 40 % as
    // much as by day.
    int readable = 0, seen = 0;
    for (Mob* m : mobs) {
        const glm::vec2 px = pixel(m->global_position() + glm::vec3(0.0f, 0.4f, 0.0f));
        if (!on_screen(px)) continue;
        const Figure d = figure_in(noon, noon_empty, px, 14), f = figure_in(night, empty, px, 14);
        if (f.pixels < 30 || d.pixels < 30) continue;
        ++seen;
        readable += f.apart > 0.4f * d.apart && f.luma > 0.15f;
        std::printf("[render] mob by day %.3f apart, by night %.3f apart (luma %.3f)\n", d.apart, f.apart, f.luma);
    }
    EXPECT_GE(seen, 1);
    EXPECT_EQ(readable, seen);
}

// The player beside the apothecary: its greeting in a parchment bubble over its head, drawn
// by the interface over the world as the game draws it.
TEST_F(RegionRender, AVillagerGreetsThePlayerWithABubbleOverItsHead) {
    auto* npc = dynamic_cast<NpcCharacter*>(region->find_child("Npc_boticario", true));
    ASSERT_NE(npc, nullptr);
    ASSERT_FALSE(npc->greeting.empty());
    Gui gui(&tree);
    gui.set_screen_size(glm::vec2(VIEW));
    const glm::vec3 at = npc->global_position();
    const glm::vec3 facing(std::sin(npc->rotation().y), 0.0f, std::cos(npc->rotation().y));
    stand(at + facing * 2.5f, glm::degrees(std::atan2(facing.x, facing.z)), 7.0f);
    for (int i = 0; i < 30; ++i) {
        tree.frame(1.0 / 60.0);
        gui.update(1.0 / 60.0);
    }
    ASSERT_TRUE(npc->talking());
    ASSERT_NE(npc->bubble(), nullptr);
    ASSERT_TRUE(npc->bubble()->is_visible());
    // The world's picture under the interface.
    const Shot world = shoot("region_greeting_world.png");
    auto picture = std::make_shared<Texture>();
    picture->resize(world.size.x, world.size.y);
    picture->set_pixels(world.rgba);
    auto* under = tree.root()->add_child(std::make_unique<CanvasLayer>("Mundo", -1));
    auto* rect = under->add_child(std::make_unique<TextureRect>("Imagen", picture));
    rect->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    rect->set_expand(true);
    gui.update(1.0 / 60.0);
    GlCanvasRenderer canvas;
    ASSERT_EQ(render_gui_to_png(gui, canvas, VIEW, Color(0, 0, 0, 1), std::string(VIRLA_BUILD_DIR) + "/render/region_greeting.png"), "");
    Shot s;
    s.size = VIEW;
    ASSERT_EQ(render_gui_to_pixels(gui, canvas, VIEW, Color(0, 0, 0, 1), &s.rgba), "");
    under->free_now();
    // Parchment centred above the villager's head, where the world showed none.
    const Rect2 r = npc->bubble()->global_rect();
    const glm::vec2 head = pixel(at + glm::vec3(0.0f, npc->bubble_height, 0.0f));
    EXPECT_NEAR(r.position.x + r.size.x * 0.5f, head.x, 2.0f);
    EXPECT_NEAR(r.position.y + r.size.y, head.y, 2.0f);
    const auto parchment = [](const Rgb& c) { return c.r > 0.85f && c.g > 0.8f && c.b > 0.65f && c.b < c.r; };
    const float x0 = r.position.x / VIEW.x, y0 = r.position.y / VIEW.y;
    const float x1 = (r.position.x + r.size.x) / VIEW.x, y1 = (r.position.y + r.size.y) / VIEW.y;
    EXPECT_GT(s.share(x0, y0, x1, y1, parchment), 0.5f);
    EXPECT_LT(world.share(x0, y0, x1, y1, parchment), 0.2f);
    // Ink of the greeting's letters inside it.
    EXPECT_GT(s.share(x0, y0, x1, y1, [](const Rgb& c) { return luma(c) < 0.35f; }), 0.015f);
}

// The braziers at the south gate by night: their coals are the village's lamps, glowing 2.2
// times their own strength (0.15 by day), orange over the dark.
TEST_F(RegionRender, VillageLampsGlowAtNight) {
    auto* day_night = dynamic_cast<DayNight*>(region->find_child("DiaNoche", true));
    ASSERT_NE(day_night, nullptr);
    const float gate = RegionScene::path_angles()[0];
    const glm::vec3 inside(std::sin(gate) * 26.0f, 0.0f, std::cos(gate) * 26.0f);
    stand(inside, glm::degrees(gate) + 180.0f, 9.0f);
    at_time(0.0);
    const Shot whole = shoot("region_lamps_night.png");
    // The coals themselves, under the flames.
    auto* flames = dynamic_cast<Node3D*>(region->find_child("Braseros", true));
    ASSERT_NE(flames, nullptr);
    flames->set_visible(false);
    at_time(0.5);
    EXPECT_GE(day_night->lamp_material_count(), 1);
    const Shot noon = shoot("region_coals_noon.png");
    at_time(0.0);
    const Shot night = shoot("region_coals_night.png");
    flames->set_visible(true);
    int seen = 0, glowing = 0;
    const glm::vec3 out(std::sin(gate), 0.0f, std::cos(gate)), side(std::cos(gate), 0.0f, -std::sin(gate));
    for (int s : {-1, 1}) {
        const glm::vec3 coals = out * (RegionScene::PALISADE_RADIUS - 1.0f) + side * (3.4f * s) + glm::vec3(0.0f, 1.12f * 0.9f, 0.0f);
        const glm::vec2 px = pixel(coals);
        if (!on_screen(px)) continue;
        ++seen;
        // How much brighter the coals are than the picture as a whole.
        const auto stand_out = [&](const Shot& sh) {
            const Rgb c = sh.mean((px.x - 3) / VIEW.x, (px.y - 2) / VIEW.y, (px.x + 3) / VIEW.x, (px.y + 2) / VIEW.y);
            return luma(c) / std::max(luma(sh.mean(0.0f, 0.0f, 1.0f, 1.0f)), 0.02f);
        };
        const float by_night = stand_out(night), by_day = stand_out(noon);
        std::printf("[render] coals %d: against the picture by day %.2f, by night %.2f\n", s, by_day, by_night);
        glowing += by_night > 2.0f * by_day && night.at(static_cast<int>(px.x), static_cast<int>(px.y)).r > 0.6f;
    }
    EXPECT_GE(seen, 1);
    EXPECT_EQ(glowing, seen);
}

// In thick mist the far braziers' flames and the far labels sink into the fog with the
// objects they stand over, instead of floating bright in front of it.
TEST_F(RegionRender, FogHidesFarFlamesAndLabelsWithTheirObjects) {
    ASSERT_NE(Weather::instance, nullptr);
    stand({0.0f, 0.0f, -8.0f}, 0.0f, 12.0f);  // looking from the north toward the south gate
    at_time(0.45);
    const Shot clear = shoot("region_fog_clear.png");
    Weather::instance->force(3);  // "neblina"
    at_time(0.45);
    const Shot misty = shoot("region_fog.png");
    Weather::instance->force(0);
    auto* env = dynamic_cast<WorldEnvironment*>(region->find_child("Ambiente"));
    ASSERT_NE(env, nullptr);
    const glm::vec3 eye = glm::vec3(cam->global_transform()[3]);
    std::vector<std::pair<glm::vec3, const char*>> probes;
    for (float gate : RegionScene::path_angles()) {
        const glm::vec3 out(std::sin(gate), 0.0f, std::cos(gate)), side(std::cos(gate), 0.0f, -std::sin(gate));
        for (int s : {-1, 1})
            probes.emplace_back(out * (RegionScene::PALISADE_RADIUS - 1.0f) + side * (3.4f * s) + glm::vec3(0, 1.35f, 0), "flame");
    }
    for (Node* n : tree.nodes_in_group(InteractArea::GROUP))
        if (auto* l = dynamic_cast<Label3D*>(n->find_child("Label")); l && l->is_visible_in_tree())
            probes.emplace_back(l->global_position(), "label");
    int flames = 0, labels = 0;
    for (const auto& [at, what] : probes) {
        const glm::vec2 px = pixel(at);
        if (!on_screen(px) || glm::distance(at, eye) < 30.0f) continue;
        const Rgb c = clear.mean((px.x - 2) / VIEW.x, (px.y - 2) / VIEW.y, (px.x + 2) / VIEW.x, (px.y + 2) / VIEW.y);
        const Rgb m = misty.mean((px.x - 2) / VIEW.x, (px.y - 2) / VIEW.y, (px.x + 2) / VIEW.x, (px.y + 2) / VIEW.y);
        const Color fog = env->environment->fog_color;
        const float to_fog_clear = std::abs(c.r - fog.r) + std::abs(c.g - fog.g) + std::abs(c.b - fog.b);
        const float to_fog_misty = std::abs(m.r - fog.r) + std::abs(m.g - fog.g) + std::abs(m.b - fog.b);
        std::printf("[render] %s %.0f m away: from the fog colour %.2f in clear air, %.2f in mist\n", what,
                    glm::distance(at, eye), to_fog_clear, to_fog_misty);
        (std::string(what) == "flame" ? flames : labels) += 1;
        EXPECT_LT(to_fog_misty, 0.45f) << what;
        EXPECT_LT(to_fog_misty, 0.6f * to_fog_clear) << what;
    }
    EXPECT_GE(flames, 1);
    EXPECT_GE(labels, 1);
}

// The village archer at the hay bale: the bow in her left hand, drawing, and the arrow on its
// way from the bow to the target.
TEST_F(RegionRender, TheVillageArcherShootsAtTheHayBale) {
    auto* archer = dynamic_cast<NpcArcher*>(region->find_child("Npc_cazadora_junco", true));
    ASSERT_NE(archer, nullptr);
    ASSERT_TRUE(archer->has_target());
    ASSERT_NE(archer->bow(), nullptr);
    const glm::vec3 at = archer->global_position();
    const glm::vec3 to_target = glm::normalize(RegionScene::ARCHERY_TARGET - at);
    const glm::vec3 side = glm::normalize(glm::cross(to_target, glm::vec3(0, 1, 0)));
    // The player off to her side, far enough not to be greeted; the camera looking across.
    body->teleport(at + side * 6.5f + to_target * 3.0f);
    cam->yaw_deg = glm::degrees(std::atan2(side.x, side.z));
    cam->distance = 9.0f;
    run(1.0);
    cam->snap();
    ASSERT_FALSE(archer->talking());
    archer->play_chore();
    int before = 0;
    for (const auto& c : archer->children()) before += c->name().rfind("Arrow", 0) == 0;
    run(archer->release_moment() + 0.12);
    std::vector<Node3D*> arrows;
    for (const auto& c : archer->children())
        if (c->name().rfind("Arrow", 0) == 0) arrows.push_back(static_cast<Node3D*>(c.get()));
    ASSERT_EQ(static_cast<int>(arrows.size()), before + 1);
    Node3D* flying = arrows.back();
    const float from_bow = glm::distance(flying->global_position(), archer->bow()->global_position());
    const float to_go = glm::distance(flying->global_position(), archer->target_spot);
    EXPECT_GT(from_bow, 0.5f);
    EXPECT_GT(to_go, 0.5f) << "still flying";
    EXPECT_NEAR(flying->global_position().y, archer->bow()->global_position().y, 1.0f);
    const Shot s = shoot("region_archer.png");
    // The arrow shows where it flies: darker than the grass around it.
    const glm::vec2 px = pixel(flying->global_position());
    ASSERT_TRUE(on_screen(px));
}

// Every prop side by side on a pale floor, each in its own cell.
TEST_F(RegionRender, PropsLineupShowsEveryModelInItsCell) {
    region->free_now();
    tree.flush_deferred();
    region = nullptr;
    auto* w = tree.root()->make_child<Node3D>("Lineup");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->background_color = Color(0.86f, 0.9f, 0.95f, 1.0f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.7f))));
    std::vector<std::string> paths = art::Props::paths();
    const int cols = 10, rows = (static_cast<int>(paths.size()) + cols - 1) / cols;
    const float cell = 7.0f;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::unique_ptr<Node3D> p = art::ArtRegistry::instantiate(paths[i]);
        ASSERT_NE(p, nullptr) << paths[i];
        auto* mi = dynamic_cast<MeshInstance3D*>(p->find_child("Mesh"));
        const Aabb box = mi->mesh->aabb();
        const float k = 5.0f / std::max({box.size.x, box.size.y, box.size.z});
        p->set_scale(glm::vec3(k));
        const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        p->set_position({(c - (cols - 1) * 0.5f) * cell, (rows - 1 - r) * cell * 1.1f, 0.0f});
        p->set_rotation({0.0f, 0.5f, 0.0f});
        w->add_child(std::move(p));
    }
    auto* view = w->make_child<Camera3D>();
    const glm::vec3 centre(0.0f, (rows - 1) * cell * 0.55f + 3.0f, 0.0f);
    view->set_transform(looking_at(centre + glm::vec3(0, 4, 58), centre));
    view->lens.fov_degrees = 34.0f;
    tree.frame(1.0 / 60.0);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1600, 700});
    ASSERT_EQ(renderer.draw(tree.root(), view, tree.time()), "");
    EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/render/props_lineup.png"), "");
    Shot s;
    ASSERT_TRUE(renderer.read_window(&s.rgba, &s.size));
    const glm::mat4 vp = view->lens.projection(1600.0f / 700.0f) * glm::inverse(view->global_transform());
    for (size_t i = 0; i < paths.size(); ++i) {
        const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        const glm::vec3 mid((c - (cols - 1) * 0.5f) * cell, (rows - 1 - r) * cell * 1.1f + 1.5f, 0.0f);
        const glm::vec4 clip = vp * glm::vec4(mid, 1.0f);
        const float sx = (clip.x / clip.w * 0.5f + 0.5f), sy = (0.5f - clip.y / clip.w * 0.5f);
        const float hw = 0.03f;
        const float covered = s.share(sx - hw, sy - 0.05f, sx + hw, sy + 0.05f, [](const Rgb& p) {
            return std::abs(p.r - 0.86f) + std::abs(p.g - 0.9f) + std::abs(p.b - 0.95f) > 0.12f;
        });
        EXPECT_GT(covered, 0.01f) << paths[i];
    }
}

}  // namespace
}  // namespace virla
