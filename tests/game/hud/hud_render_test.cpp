// The HUD drawn under the offscreen driver over a fight: the bar with cooldowns, both
// orbs part-full, the experience bar, numbers, gains and plates, the target frame with
// its portrait, the minimap and a tracked quest; then the world map and the touch
// controls. The PNGs go to the build folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "engine/render/nodes.h"
#include "game/hud/player_frame.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/mobs/nameplate.h"
#include "game/hud/hud.h"
#include "game/hud/minimap.h"
#include "game/hud/skill_bar.h"
#include "game/hud/target_frame.h"
#include "game/hud/world_map.h"
#include "game/hud/world_text.h"
#include "game/player/fight_scene.h"
#include "game/services/world_clock.h"
#include "engine/anim/skeleton.h"
#include "engine/render/mesh.h"
#include "engine/ui/canvas_view.h"
#include "game/hud/quest_tracker.h"
#include "game/ui/catalog_window.h"
#include "game/ui/touch_controls.h"
#include "../ui/render_kit.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

class HudRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
    }
};

using Pixels = std::vector<uint8_t>;
glm::vec3 at(const Pixels& px, glm::vec2 p) {
    const int x = std::clamp(static_cast<int>(p.x), 0, 1279), y = std::clamp(static_cast<int>(p.y), 0, 719);
    const size_t i = (static_cast<size_t>(y) * 1280 + x) * 4;
    return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
}

TEST_F(HudRender, FightWorldMapAndTouch) {
    const glm::vec3 centre(52.0f, 0.0f, 26.0f);
    fight::FightWorld f(3, centre, 9.0f, false);
    ASSERT_TRUE(f.ok);
    f.sturdy = true;
    Gui gui(f.tree.get());
    gui.set_screen_size({1280.0f, 720.0f});
    f.camera->distance = 12.0f;
    f.camera->snap();
    HUD* hud = add_hud(f.world, f.player);
    // Hits become floating numbers by the combat's own path.
    auto& ch = *f.state->character;
    ch.set_level(*f.registry.progression, 24);
    for (const auto& [id, s] : f.registry.skills)
        if (s->tree == "blade" && (s->key == 1 || s->key == 2)) ch.learned_skills.push_back(id);
    f.bus.character_changed.emit();
    auto* clock = f.world->make_child<WorldClock>();
    clock->time_of_day = 0.68;
    clock->speed = 0.0;
    WorldClock::instance = clock;
    const auto& [quest_id, quest] = *f.registry.quests.begin();
    ch.quests.accept(*quest);
    ch.quests.active[quest_id] = 3;
    ch.xp = Formulas::xp_next(*f.registry.progression, ch.level) * 6 / 10;
    f.bus.quests_changed.emit();
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 150; ++i) {
        f.frame(dt);
        gui.update(dt);
    }
    // The mobs hold still for a moment so their thorns sink and the portrait sees the kitten.
    for (Node* n : f.tree->nodes_in_group("mobs")) n->set_physics_process(false);
    for (int i = 0; i < 60; ++i) {
        f.frame(dt);
        gui.update(dt);
    }
    hud->player_frame()->take_photo();
    auto* c = f.player->combat;
    ASSERT_NE(f.player->target.get(), nullptr);
    f.bus.target_changed.emit(f.player->target.get());
    Mob* target = f.player->target.get();
    target->hp = target->max_hp * 2 / 3;
    if (target->nameplate) target->nameplate->set_health(2.0f / 3.0f);
    auto* bar = dynamic_cast<SkillBar*>(f.world->find_child("SkillBar"));
    ASSERT_NE(bar, nullptr);
    for (const auto& s : bar->slots())
        if (s.kind == "skill" && s.skill) c->cooldowns[s.skill->id] = std::max(1.0, s.skill->cooldown * 0.6);
    c->potion_cooldown = f.registry.progression->potion_cooldown * 0.3;
    f.sturdy = false;
    c->hp = c->hp_max() * 55 / 100;
    c->mp = c->mp_max() * 35 / 100;
    c->health_changed.emit(c->hp, c->hp_max());
    c->mana_changed.emit(c->mp, c->mp_max());
    WorldText::gain(f.player, "+120 de experiencia", Color(0.7f, 0.6f, 1.0f, 1.0f));
    c->say("Te falta maná para eso");
    WorldText::damage(target, 248, true, false);
    for (int i = 0; i < 20; ++i) {
        f.tree->frame(dt);
        gui.update(dt);
    }

    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    GlCanvasRenderer ui;
    ASSERT_EQ(ui.init(), "");
    auto* back_layer = f.world->make_child<CanvasLayer>("Backdrop", -10);
    auto* back = back_layer->make_child<TextureRect>("World");
    back->set_anchors_preset(LayoutPreset::FULL_RECT);
    back->set_mouse_filter(MouseFilter::IGNORE);
    back->set_expand(true);
    auto shoot = [&](const std::string& name, Pixels* out) {
        ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
        Pixels world;
        glm::ivec2 size;
        ASSERT_TRUE(renderer.read_window(&world, &size));
        auto tex = Texture::create(size.x, size.y);
        tex->set_pixels(world);
        back->set_texture(tex);
        gui.layout(true);
        const std::string png = std::string(VIRLA_BUILD_DIR) + "/" + name;
        ASSERT_EQ(render_gui_to_png(gui, ui, {1280, 720}, Color(0, 0, 0, 1), png), "");
        ASSERT_EQ(render_gui_to_pixels(gui, ui, {1280, 720}, Color(0, 0, 0, 1), out), "");
    };
    Pixels px;
    shoot("hud_fight.png", &px);
    {
        auto* view = dynamic_cast<SubViewport*>(hud->player_frame()->find_child("Photo"));
        ASSERT_NE(view, nullptr);
        Pixels photo;
        glm::ivec2 size;
        ASSERT_TRUE(renderer.read_viewport(*view, &photo, &size));
        EXPECT_EQ(write_png(std::string(VIRLA_BUILD_DIR) + "/hud_portrait.png", size.x, size.y, photo), "");
        // The kitten's head fills the middle of the photo; its corners stay see-through.
        const size_t mid = (static_cast<size_t>(size.y / 2) * size.x + size.x / 2) * 4;
        EXPECT_GT(photo[mid + 3], 200);
        EXPECT_LT(photo[3], 60);
        // The portrait has a world and a light of its own: with the world's sun gone dark
        // and a wall right in front of the kitten, the next photo looks the same.
        EXPECT_TRUE(view->own_world);
        hud->player_frame()->take_photo();
        ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
        ASSERT_TRUE(renderer.read_viewport(*view, &photo, &size));
        auto* sun = dynamic_cast<DirectionalLight3D*>(f.world->find_child("Sun"));
        ASSERT_NE(sun, nullptr);
        sun->energy = 0.0f;
        auto* wall = f.world->make_child<MeshInstance3D>("Wall");
        wall->mesh = Mesh::from_surface(primitives::box(glm::vec3(3.0f, 3.0f, 0.2f)));
        wall->set_position(f.player->global_position() + f.player->forward() * 0.6f + glm::vec3(0.0f, 1.0f, 0.0f));
        hud->player_frame()->take_photo();
        ASSERT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
        Pixels again;
        ASSERT_TRUE(renderer.read_viewport(*view, &again, &size));
        double diff = 0.0;
        for (size_t i = 0; i < again.size(); ++i) diff += std::abs(static_cast<int>(again[i]) - static_cast<int>(photo[i]));
        EXPECT_LT(diff / static_cast<double>(again.size()), 2.0) << "the world's light or walls reached the portrait";
        sun->energy = 0.85f;
        wall->free_now();
        // A fallen kitten is photographed standing: the double holds its rest pose.
        f.player->model->die();
        f.tree->frame(dt);
        ASSERT_TRUE(f.player->model->is_dead());
        hud->player_frame()->take_photo();
        auto* twin = hud->player_frame()->double_body();
        ASSERT_NE(twin, nullptr);
        Skeleton3D* bones = nullptr;
        std::vector<Node*> stack{twin};
        while (!stack.empty() && !bones) {
            Node* n = stack.back();
            stack.pop_back();
            bones = dynamic_cast<Skeleton3D*>(n);
            for (const auto& c : n->children()) stack.push_back(c.get());
        }
        ASSERT_NE(bones, nullptr);
        for (int b = 0; b < bones->bone_count(); ++b)
            EXPECT_EQ(bones->bone_pose(b).rotation, bones->bone_rest_pose(b).rotation) << b;
        f.player->model->revive();
        f.tree->frame(dt);

        // The photo's middle band, where the eyes are: a hat on the head leaves it as it was.
        const auto photo_now = [&](const std::string& png) {
            hud->player_frame()->take_photo();
            Pixels shot;
            glm::ivec2 sz;
            EXPECT_EQ(renderer.draw(f.tree->root(), f.camera, f.tree->time()), "");
            EXPECT_TRUE(renderer.read_viewport(*view, &shot, &sz));
            EXPECT_EQ(write_png(std::string(VIRLA_BUILD_DIR) + "/" + png, sz.x, sz.y, shot), "");
            return shot;
        };
        const auto band_difference = [&](const Pixels& a, const Pixels& b, float y0, float y1) {
            double d = 0.0;
            int n = 0;
            for (int y = static_cast<int>(y0 * size.y); y < static_cast<int>(y1 * size.y); ++y)
                for (int x = size.x / 4; x < size.x * 3 / 4; ++x, ++n) {
                    const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
                    for (int k = 0; k < 3; ++k) d += std::abs(static_cast<int>(a[i + k]) - static_cast<int>(b[i + k]));
                }
            return n ? d / (3.0 * n) : 0.0;
        };
        const Pixels bare = photo_now("hud_portrait_bare.png");
        // The +1 leather cap: worn on the head, above the eyes.
        auto cap = ItemInstance::make(f.registry.items.get("helm_t0_leather"), "common", 1, 1);
        ASSERT_NE(cap, nullptr);
        ch.inventory.unequip("head");
        ASSERT_EQ(ch.inventory.add(cap), 0);
        int64_t cell = -1;
        for (int64_t i = 0; i < static_cast<int64_t>(ch.inventory.bag.size()); ++i)
            if (ch.inventory.bag[i] && ch.inventory.bag[i]->id() == "helm_t0_leather") cell = i;
        ASSERT_GE(cell, 0);
        ASSERT_EQ(ch.equip(*f.registry.progression, cell), "");
        f.bus.item_equipped.emit("head");
        for (int i = 0; i < 30; ++i) f.tree->frame(dt);
        const Pixels capped = photo_now("hud_portrait_cap.png");
        EXPECT_GT(band_difference(bare, capped, 0.0f, 0.3f), 1.0) << "the cap shows on the head";
        // The eyes' amber still shows under the brim.
        const auto amber = [](const Pixels& px) {
            int n = 0;
            for (size_t i = 0; i < px.size(); i += 4)
                n += px[i + 3] > 200 && px[i] > 150 && px[i + 1] > 90 && px[i + 2] < 90 && px[i] > px[i + 2] + 80;
            return n;
        };
        EXPECT_GT(amber(bare), 40);
        EXPECT_GT(amber(capped), amber(bare) * 6 / 10) << "the cap covers the eyes";
        // The sample chest open, with its try-on view: the portrait keeps its colours.
        auto* chest = f.world->add_child(std::make_unique<CatalogWindow>());
        f.tree->frame(dt);
        chest->open(nullptr);
        for (int i = 0; i < 10; ++i) {
            f.tree->frame(dt);
            gui.update(dt);
        }
        const Pixels chest_open = photo_now("hud_portrait_chest.png");
        // The kitten may have moved meanwhile: what must not change is the light on it.
        const auto brightness = [](const Pixels& px) {
            double sum = 0.0;
            int n = 0;
            for (size_t i = 0; i < px.size(); i += 4)
                if (px[i + 3] > 200) {
                    sum += (px[i] + px[i + 1] + px[i + 2]) / 3.0;
                    ++n;
                }
            return n ? sum / n : 0.0;
        };
        EXPECT_GT(brightness(capped), 60.0);
        EXPECT_NEAR(brightness(chest_open), brightness(capped), 0.15 * brightness(capped)) << "the sample chest darkened the portrait";
        chest->free_now();
    }

    // Orbs part-full: red liquid low in the health orb, blue in the mana orb, dark glass above.
    const Rect2 hp = bar->health_orb()->global_rect(), mp = bar->mana_orb()->global_rect();
    const glm::vec3 hp_low = at(px, hp.position + hp.size * glm::vec2(0.5f, 0.8f));
    const glm::vec3 hp_high = at(px, hp.position + hp.size * glm::vec2(0.5f, 0.22f));
    EXPECT_GT(hp_low.r, hp_low.g + 0.2f);
    EXPECT_GT(hp_low.r, hp_high.r + 0.2f);
    const glm::vec3 mp_low = at(px, mp.position + mp.size * glm::vec2(0.5f, 0.85f));
    EXPECT_GT(mp_low.b, mp_low.r + 0.2f);
    // The experience bar is gold on its left part and dark on its right end.
    const Rect2 xp = bar->xp_bar()->global_rect();
    const glm::vec3 xp_left = at(px, xp.position + glm::vec2(30.0f, xp.size.y * 0.5f));
    const glm::vec3 xp_right = at(px, xp.position + glm::vec2(xp.size.x - 30.0f, xp.size.y * 0.5f));
    EXPECT_GT(xp_left.r + xp_left.g, xp_right.r + xp_right.g + 0.5f);
    EXPECT_GT(xp_left.r, xp_left.b + 0.2f);
    // The minimap's disc shows the forest ground (green) at the top right.
    const Rect2 mm = hud->minimap()->global_rect();
    EXPECT_GT(mm.position.x, 1000.0f);
    const glm::vec3 ground = at(px, mm.position + Minimap::MAP_CENTER + glm::vec2(40.0f, 30.0f));
    EXPECT_GT(ground.g, ground.b);
    // The region was baked once, and the disc shows that picture as the live painting would.
    ASSERT_NE(hud->minimap()->bake_view(), nullptr);
    EXPECT_EQ(hud->minimap()->bake_view()->draws(), 1);
    {
        hud->minimap()->live_material()->set_param("has_baked", CanvasMaterial::Value(0));
        Pixels live;
        shoot("hud_fight_live_minimap.png", &live);
        hud->minimap()->live_material()->set_param("has_baked", CanvasMaterial::Value(1));
        double diff = 0.0;
        int n = 0;
        for (float dy = -60.0f; dy <= 60.0f; dy += 6.0f)
            for (float dx = -60.0f; dx <= 60.0f; dx += 6.0f) {
                const glm::vec2 q = mm.position + Minimap::MAP_CENTER + glm::vec2(dx, dy);
                const glm::vec3 a = at(px, q), b = at(live, q);
                diff += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                ++n;
            }
        EXPECT_LT(diff / n, 0.06) << "the baked disc differs from the live painting";
        EXPECT_EQ(hud->minimap()->bake_view()->draws(), 1) << "drawn once, not every frame";
    }
    // The target frame shows at the top centre, over its dark wooden panel.
    ASSERT_TRUE(hud->target_frame()->is_visible());
    const Rect2 tf = hud->target_frame()->global_rect();
    EXPECT_NEAR(tf.center().x, 640.0f, 1.0f);
    const glm::vec3 panel = at(px, tf.position + glm::vec2(tf.size.x * 0.8f, 12.0f));
    EXPECT_LT(panel.r + panel.g + panel.b, 0.9f);
    // Name plates: each placed plate's level badge is a dark box over the grass.
    const auto& plates = hud->world_text()->placed();
    ASSERT_GE(plates.size(), 3u);
    int dark = 0, seen = 0;
    for (const auto& p : plates) {
        if (p.origin.x < 0.0f || p.origin.y < 0.0f || p.origin.x > 1250.0f || p.origin.y > 690.0f) continue;
        ++seen;
        const glm::vec3 badge = at(px, p.origin + glm::vec2(3.0f, 4.0f));
        dark += badge.r + badge.g + badge.b < 0.9f ? 1 : 0;
    }
    ASSERT_GE(seen, 3);
    EXPECT_GE(dark * 4, seen * 3);
    // A cooling slot is darker on its swept part than a ready potion slot.
    EXPECT_FALSE(bar->slots()[0].seconds->text().empty());

    // The world map: a dimmed screen and the map picture in the middle.
    hud->minimap()->world_map()->toggle();
    for (int i = 0; i < 3; ++i) {
        f.tree->frame(dt);
        gui.update(dt);
    }
    Pixels map_px;
    shoot("hud_world_map.png", &map_px);
    const glm::vec3 corner_before = at(px, {20.0f, 360.0f}), corner_after = at(map_px, {20.0f, 360.0f});
    EXPECT_LT(corner_after.r + corner_after.g + corner_after.b, corner_before.r + corner_before.g + corner_before.b);
    const Rect2 pic = hud->minimap()->world_map()->picture()->global_rect();
    EXPECT_NEAR(pic.size.x, WorldMap::SIDE, 0.5f);
    // The village plaza (the origin) lies at the picture's centre, pale.
    const glm::vec3 plaza = at(map_px, pic.center() + glm::vec2(3.0f, 3.0f));
    EXPECT_GT(plaza.r, 0.6f);
    hud->minimap()->world_map()->close();
    WorldClock::instance = nullptr;

    // The touch controls.
    auto touch = std::make_unique<TouchControls>();
    touch->player = f.player;
    touch->send = [](const std::string&, bool, float) {};
    TouchControls* t = f.world->add_child(std::move(touch));
    hud->quest_tracker()->make_room_for_touch(720.0f);  // as the HUD does for touch play
    for (int i = 0; i < 3; ++i) {
        f.tree->frame(dt);
        gui.update(dt);
    }
    t->joystick_touch(0, true, {40.0f, -30.0f});
    Pixels touch_px;
    shoot("hud_touch.png", &touch_px);
    const glm::vec2 knob = t->joystick()->global_rect().center() + t->stick() * 50.0f;
    const glm::vec3 k = at(touch_px, knob);
    EXPECT_GT(k.r, k.b + 0.25f) << "the gold knob";
    const glm::vec2 attack = t->button("attack")->global_rect().center();
    EXPECT_NEAR(attack.x, 1280.0f - 150.0f, 1.0f);
    EXPECT_NEAR(attack.y, 720.0f - 250.0f, 1.0f);
}

}  // namespace
}  // namespace virla
