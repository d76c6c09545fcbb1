// Floating texts and name plates: kinds, spacing of gains, the cap, plate range, fading,
// stacking and covers.
#include <cmath>

#include "engine/ui/basic_controls.h"
#include "game/services/settings.h"
#include "hud_fixture.h"

namespace virla::test {
namespace {

// Checks the floating texts and name plates that the active world-text canvas collects, places and
// drops. Texts are raised through static calls that find the active canvas themselves, so each
// test adds a canvas first and then reads numbers(), where the newest text is last. Plates are
// read in two stages: collected() tells which are in range and how opaque they are, placed() tells
// where they ended up on screen and whether they carry a bar. Both need frames to run after a
// change, while texts can be read at once.
class WorldTextTest : public HudWorld {};

TEST_F(WorldTextTest, DamageKindsTextsAndColours) {
    WorldText* w = add_canvas();
    Mob* mob = add_mob("zorro", 30, {4, 0, 0});
    struct Case {
        bool crit, on_player;
        std::string kind, text;
        Color color;
    };
    // A critical hit on the player keeps the "hurt" kind and the minus sign; only its colour
    // changes to the critical one.
    const Case cases[] = {
        {false, false, "hit", "12", WorldText::HIT_COLOR},
        {true, false, "crit", "12", WorldText::CRIT_COLOR},
        {false, true, "hurt", "-12", WorldText::HURT_COLOR},
        {true, true, "hurt", "-12", WorldText::CRIT_COLOR},
    };
    for (const Case& c : cases) {
        WorldText::damage(c.on_player ? static_cast<Node3D*>(f->player) : mob, 12, c.crit, c.on_player);
        const auto& n = w->numbers().back();
        EXPECT_EQ(n.kind, c.kind);
        EXPECT_EQ(n.text, c.text);
        EXPECT_EQ(n.color, c.color);
    }
    // A mob's text rises from under its plate; the player's from 1.9 m.
    WorldText::damage(mob, 5, false, false);
    // The plate's local height serves as a world height here because the mob stands at y = 0.
    EXPECT_NEAR(w->numbers().back().at.y, mob->nameplate->position().y - 0.3f, 1e-4f);
    WorldText::gain(f->player, "x", Color(1.0f));
    EXPECT_NEAR(w->numbers().back().at.y, f->player->global_position().y + 1.9f, 1e-4f);
}

TEST_F(WorldTextTest, DamageNumbersSettingHidesOnlyDamage) {
    WorldText* w = add_canvas();
    Settings settings;
    // The global pointer aims at a local object, so it is cleared again before the test ends.
    Settings::instance = &settings;
    for (auto& [key, value] : settings.values)
        if (key == "damage_numbers") value = false;
    WorldText::damage(f->player, 5, false, true);
    EXPECT_TRUE(w->numbers().empty());
    WorldText::block(f->player, 3);
    WorldText::gain(f->player, "+1", Color(1.0f));
    WorldText::tick(f->player, 2, Color(1.0f));
    // Block, gain and tick texts all survive the setting; only the damage text was held back.
    EXPECT_EQ(w->numbers().size(), 3u);
    EXPECT_EQ(w->numbers().front().text, "Bloqueo -3");
    Settings::instance = nullptr;
}

TEST_F(WorldTextTest, GainsOverOneTargetAreSpacedAndDelaysKept) {
    WorldText* w = add_canvas();
    Mob* mob = add_mob("zorro", 30, {4, 0, 0});
    for (int i = 0; i < 3; ++i) WorldText::gain(f->player, "+" + std::to_string(i), Color(1.0f));
    WorldText::gain(mob, "other", Color(1.0f), 0.6);
    ASSERT_EQ(w->numbers().size(), 4u);
    EXPECT_NEAR(w->numbers()[0].age, 0.0, 1e-9);
    // A negative age is a wait still to run. Gains over one target start 0.45 s apart, so three
    // raised together get 0, -0.45 and -0.9.
    EXPECT_NEAR(w->numbers()[1].age, -0.45, 1e-9);
    EXPECT_NEAR(w->numbers()[2].age, -0.9, 1e-9);
    // Another target keeps its own delay.
    EXPECT_NEAR(w->numbers()[3].age, -0.6, 1e-9);
    // A gain 0.2 s after the last one waits only what is left of the gap.
    run(1.0);
    WorldText::gain(f->player, "late", Color(1.0f));
    // The third gain started at 0.9 s, so 0.1 s of the gap has passed by 1.0 s and 0.35 s remain:
    // the new text begins near -0.35. The tolerance absorbs whole-frame stepping.
    EXPECT_NEAR(w->numbers().back().age, -(0.45 - (1.0 - 0.9)), 0.02);
}

TEST_F(WorldTextTest, TheFortyFirstTextDropsTheOldest) {
    WorldText* w = add_canvas();
    // Counts from 0 to 40, which makes 41 texts; "0" is pushed out and "1" becomes the oldest.
    for (int i = 0; i < WorldText::MAX_NUMBERS + 1; ++i) WorldText::tick(f->player, i, Color(1.0f));
    ASSERT_EQ(static_cast<int>(w->numbers().size()), WorldText::MAX_NUMBERS);
    EXPECT_EQ(w->numbers().front().text, "1");
    EXPECT_EQ(w->numbers().back().text, "40");
}

TEST_F(WorldTextTest, ANumberStaysWhereTheHitLandedAndExpires) {
    WorldText* w = add_canvas();
    Mob* mob = add_mob("zorro", 30, {4, 0, 0});
    WorldText::damage(mob, 9, false, false);
    const glm::vec3 at = w->numbers().back().at;
    // The mob walks away after the hit. The text keeps the point it was given, which was copied
    // above for the comparison.
    mob->set_position({9, 0, 3});
    run(0.5);
    ASSERT_EQ(w->numbers().size(), 1u);
    EXPECT_EQ(w->numbers().back().at, at);
    // After 0.9 s in total the text has expired and is removed from the list.
    run(0.4);
    EXPECT_TRUE(w->numbers().empty());
}

TEST_F(WorldTextTest, NothingWithoutAnActiveCanvas) {
    WorldText* w = add_canvas();
    // The canvas goes away during the next frame, and from then on active() is null until another
    // canvas is added.
    w->queue_free();
    frame();
    EXPECT_EQ(WorldText::active(), nullptr);
    WorldText::gain(f->player, "lost", Color(1.0f));  // no crash, nothing kept
    WorldText* again = add_canvas();
    EXPECT_EQ(WorldText::active(), again);
}

TEST_F(WorldTextTest, PlateRangeOpacityAndBar) {
    WorldText* w = add_canvas();
    Mob* far = add_mob("zorro", 30, {30, 0, 0});
    Mob* mid = add_mob("zorro", 30, {0, 0, 22});
    Mob* near = add_mob("zorro", 30, {3, 0, 0});
    run(0.2);
    // Looks the plate up afresh for each check, because the list is laid out again as frames run
    // and an old pointer could go stale.
    auto find = [&](Mob* m) -> const WorldText::Plate* {
        for (const auto& p : w->collected())
            if (p.plate.get() == m->nameplate) return &p;
        return nullptr;
    };
    EXPECT_EQ(find(far), nullptr);
    ASSERT_NE(find(mid), nullptr);
    // The plate 22 m out is inside the range but already partly faded.
    EXPECT_NEAR(find(mid)->opacity, 0.7f, 1e-3f);
    ASSERT_NE(find(near), nullptr);
    EXPECT_NEAR(find(near)->opacity, 1.0f, 1e-5f);
    // The target is shown at any distance, fully opaque.
    far->nameplate->set_selected(true);
    run(0.2);
    ASSERT_NE(find(far), nullptr);
    EXPECT_FLOAT_EQ(find(far)->opacity, 1.0f);
    // An unhurt, unselected, unhovered plate has no bar; hovering shows it.
    auto placed = [&](Mob* m) -> const WorldText::Plate* {
        for (const auto& p : w->placed())
            if (p.plate.get() == m->nameplate) return &p;
        return nullptr;
    };
    ASSERT_NE(placed(near), nullptr);
    EXPECT_FALSE(placed(near)->bar);
    near->set_highlighted(true);
    frame();
    EXPECT_TRUE(placed(near)->bar);
    // The highlight goes first, so the bar seen next can only be due to the lowered health.
    near->set_highlighted(false);
    near->nameplate->set_health(0.5f);
    frame();
    EXPECT_TRUE(placed(near)->bar);
}

TEST_F(WorldTextTest, PlatesInLineStackAndCoversHideThem) {
    WorldText* w = add_canvas();
    // Two mobs on the camera's line of sight: the farther plate would sit on the nearer one.
    const glm::vec3 eye = f->camera->global_position();
    // Flattening the direction keeps both mobs at the player's height while they line up away from
    // the camera.
    glm::vec3 dir = f->player->global_position() - eye;
    dir.y = 0.0f;
    dir = glm::normalize(dir);
    Mob* a = add_mob("zorro", 30, f->player->global_position() + dir * 3.0f);
    // Just 0.25 m behind the first mob, close enough for the two plates to collide on screen.
    Mob* b = add_mob("zorro", 30, f->player->global_position() + dir * 3.25f);
    a->nameplate->display_name = b->nameplate->display_name = "Zorro";
    run(0.2);
    const WorldText::Plate *pa = nullptr, *pb = nullptr;
    for (const auto& p : w->placed()) {
        if (p.plate.get() == a->nameplate) pa = &p;
        if (p.plate.get() == b->nameplate) pb = &p;
    }
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    const float height = WorldText::BADGE.y + 2.0f;
    // Screen y grows downward, so the farther plate's lower edge ends 1 pixel above the nearer
    // one: with the nearer origin at 100, it ends at 99.
    EXPECT_NEAR(pb->origin.y + height, pa->origin.y - 1.0f, 0.01f) << "the farther plate climbs above";

    // A cover over the nearer plate hides it; hidden, the cover covers nothing.
    auto* cover = w->parent()->make_child<ColorRect>("Cover");
    // The cover overlaps the plate by 4 pixels left and right and 2 above and below, hence width +
    // 8 and height + 4. The plate pointers are read here before the next frame lays the list out
    // again.
    cover->set_position(pa->origin + glm::vec2(-4.0f, -2.0f));
    cover->set_size(glm::vec2(pa->width + 8.0f, height + 4.0f));
    // The canvas holds only a weak reference; the cover belongs to the parent it was made under.
    w->covers.push_back(WeakRef<Control>(cover));
    frame();
    bool shown = false;
    for (const auto& p : w->placed()) shown = shown || p.plate.get() == a->nameplate;
    EXPECT_FALSE(shown);
    // The cover stays in the list while hidden, so the plate's return shows that visibility is
    // what counts.
    cover->hide();
    frame();
    shown = false;
    for (const auto& p : w->placed()) shown = shown || p.plate.get() == a->nameplate;
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace virla::test
