// Minimap marks and captions, the world map's placement and toggling, the night and boss
// notices, the quest tracker's lines and the touch stick.
#include <cmath>

#include "core/defs/quest_def.h"
#include "core/rules/character_state.h"
#include "engine/input/input_event.h"
#include "engine/ui/label.h"
#include "game/hud/minimap.h"
#include "game/mobs/notices.h"
#include "game/hud/quest_tracker.h"
#include "game/hud/world_map.h"
#include "game/net/remote_player.h"
#include "game/services/online.h"
#include "game/mobs/mob_night.h"
#include "game/ui/touch_controls.h"
#include "game/world/loot_drop.h"
#include "hud_fixture.h"

namespace virla::test {
namespace {

// Builds a HUD and runs two frames before taking its minimap. Tests then mostly call
// collect_marks() or write_captions() themselves instead of waiting for the map to refresh.
class MapTest : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        hud = add_hud(f->world, f->player);
        frame();
        frame();
        map = hud->minimap();
    }
    HUD* hud = nullptr;
    Minimap* map = nullptr;
};

// The Y of the text is the world's z; the height, 9 in the second case, is not shown. Halves round
// away from zero, so 0.5 gives 1 and -7.5 gives -8, and -0.4 must give "0" rather than "-0".
TEST(MinimapText, CoordinatesRoundToTheNearestWholeNumber) {
    struct Case {
        glm::vec3 at;
        const char* text;
    };
    for (const Case& c : {Case{{12.4f, 0, -3.6f}, "X 12 · Y -4"}, Case{{-0.4f, 9, 0.5f}, "X 0 · Y 1"},
                          Case{{-7.5f, 0, 100.49f}, "X -8 · Y 100"}})
        EXPECT_EQ(Minimap::coords_text(c.at), c.text);
}

// World x runs to the right and z runs down, so north (-z) is at the top. 132 units from the
// centre cover 300 pixels, about 2.27 pixels per unit. Places outside that extent are not clamped:
// the frost land gets a coordinate below 0 or above 600.
TEST(WorldMapPlace, OriginAtTheCentreAndCornersAtTheExtent) {
    EXPECT_EQ(WorldMap::to_map({0, 0, 0}), glm::vec2(300.0f, 300.0f));
    EXPECT_EQ(WorldMap::to_map({132, 0, -132}), glm::vec2(600.0f, 0.0f));
    EXPECT_EQ(WorldMap::to_map({-132, 0, 132}), glm::vec2(0.0f, 600.0f));
    const glm::vec2 frost = WorldMap::to_map(SnowLand::CENTER);
    EXPECT_TRUE(frost.x < 0.0f || frost.x > 600.0f) << "the frost land lies outside the drawn map";
}

TEST_F(MapTest, MobMarksAreCappedAndLimitedTo40Metres) {
    // 25 steps of 0.25 rad stop just short of a full circle, so the mobs stand at 25 different
    // spots, 10 units from the origin. That is more than the cap lets through.
    for (int i = 0; i < 25; ++i) add_mob("zorro", 30, {std::cos(i * 0.25f) * 10.0f, 0, std::sin(i * 0.25f) * 10.0f});
    Mob* far = add_mob("zorro", 30, {41.0f, 0, 0});
    (void)far;
    map->collect_marks();
    EXPECT_EQ(static_cast<int>(map->mobs().size()), Minimap::MAX_MOBS);
    for (const auto& m : map->mobs()) EXPECT_LT(std::abs(m.x), 40.5f);
}

TEST_F(MapTest, TheTargetMobIsFlagged) {
    Mob* a = add_mob("zorro", 30, {5, 0, 0});
    add_mob("zorro", 30, {-5, 0, 0});
    f->player->set_target(a);
    map->collect_marks();
    int flagged = 0;
    // The z of a mob mark is a flag held in a float, above 0.5 for the player's target.
    for (const auto& m : map->mobs()) flagged += m.z > 0.5f ? 1 : 0;
    EXPECT_EQ(flagged, 1);
}

TEST_F(MapTest, OnlyValuableLootIsMarked) {
    auto def = f->registry.items.get("sword_t1_guard");
    ASSERT_TRUE(def);
    // A null item stands for gold: it makes a drop of 10 coins instead of an item drop.
    auto add = [&](ItemPtr item, glm::vec3 at) {
        auto d = item ? world::LootDrop::create_item(std::move(item)) : world::LootDrop::create_gold(10);
        d->set_position(at);
        f->world->add_child(std::move(d));
    };
    add(nullptr, {2, 0, 0});
    add(ItemInstance::make(def, "common"), {3, 0, 0});
    add(ItemInstance::make(def, "legendary"), {4, 0, 0});
    add(ItemInstance::make(def, "rare"), {45, 0, 0});
    frame();
    map->collect_marks();
    ASSERT_EQ(map->loot().size(), 1u);
    // In a loot mark z is a number that goes with the item, not a target flag as in a mob mark; it
    // is 3 for the legendary sword. The gold, the common sword and the rare one 45 units out leave
    // no mark.
    EXPECT_FLOAT_EQ(map->loot()[0].z, 3.0f);
}

TEST_F(MapTest, OnlyFourOtherPlayersAreMarked) {
    for (int i = 0; i < 5; ++i) {
        auto* r = f->world->make_child<Node3D>("Remote");
        // Plain nodes are enough here, because membership of this group is what makes a node count
        // as another player. At 200 units they are far beyond the mobs' range, yet they still fill
        // the list up to its cap.
        r->add_to_group("remote_players");
        r->set_position({200.0f + i, 0, 0});
    }
    map->collect_marks();
    EXPECT_EQ(static_cast<int>(map->allies().size()), Minimap::MAX_ALLIES);
}

// The world map marks every other player with a dot and the name that player goes by.
TEST_F(MapTest, TheWorldMapNamesEveryOtherPlayer) {
    const char* names[] = {"Pimienta", "Nube", "Tofu", "Luna", "Canela"};
    for (int i = 0; i < 5; ++i) {
        auto r = std::make_unique<RemotePlayer>();
        r->display_name = names[i];
        r->user_id = "u" + std::to_string(i);
        r->set_position({10.0f * i, 0, -20.0f});
        f->world->add_child(std::move(r));
    }
    WorldMap* wm = map->world_map();
    wm->toggle();
    std::vector<std::string> shown;
    int dots = 0;
    // Dots and names share one list: an empty text is a dot and a leading '@' marks a player's
    // name, which is cut off before comparing. Marks with other texts are skipped.
    for (const auto& [text, at] : wm->marks()) {
        if (text.empty()) ++dots;
        else if (text[0] == '@') shown.push_back(text.substr(1));
    }
    EXPECT_EQ(dots, 5);
    EXPECT_EQ(shown, std::vector<std::string>(std::begin(names), std::end(names)));
    // The dot and the name of a player stand where that player is.
    ASSERT_GE(wm->marks().size(), 2u);
    const auto& last = wm->marks().back();
    // The last mark belongs to the fifth player, at x = 4 * 10 = 40. Its place is worked out for
    // the picture's real width, but never for less than SIDE. On a side of 600 it would be about
    // (390.9, 254.5).
    EXPECT_EQ(last.second, WorldMap::to_map({40.0f, 0, -20.0f}, std::max(wm->picture()->size().x, WorldMap::SIDE)));
}

TEST_F(MapTest, ZoneCaptionByPlace) {
    struct Case {
        glm::vec3 at;
        const char* zone;
    };
    const glm::vec3 refuge = SnowLand::CENTER;
    for (const Case& c : {Case{{0, 0, 5}, "Aldea de Lunaria"}, Case{{70, 0, 0}, "Bosque Umbrío"},
                          Case{refuge, "Refugio de la Escarcha"},
                          Case{refuge + glm::vec3(60, 0, 0), "Valle de la Escarcha"}}) {
        f->player->set_position(c.at);
        map->write_captions();
        EXPECT_EQ(map->zone_label()->text(), c.zone) << c.at.x;
        // Compared with coords_text() rather than with fixed strings, since the rounding has its
        // own test above.
        EXPECT_EQ(map->coords_label()->text(), Minimap::coords_text(c.at));
    }
}

TEST(MinimapNorth, TheLabelTurnsAQuarterWithTheCamera) {
    // Looking north (-z): N at the top; turned 90° to look east (+x): N on the left.
    const glm::vec2 north = Minimap::north_spot({1.0f, 0.0f}, {0.0f, -1.0f}) - Minimap::MAP_CENTER;
    // The arguments are the camera's right and forward directions as (x, z). North is (0, -1):
    // against right (0, 1) that gives -1, the full radius to the left, and against forward (1, 0)
    // it gives 0, so no vertical offset.
    const glm::vec2 east = Minimap::north_spot({0.0f, 1.0f}, {1.0f, 0.0f}) - Minimap::MAP_CENTER;
    // The label sits in the middle of the ring around the disc. Screen y grows downwards, so the
    // top is at -r.
    const float r = Minimap::MAP_RADIUS + Minimap::RING * 0.5f;
    EXPECT_NEAR(north.x, 0.0f, 1e-4f);
    EXPECT_NEAR(north.y, -r, 1e-4f);
    EXPECT_NEAR(east.x, -r, 1e-4f);
    EXPECT_NEAR(east.y, 0.0f, 1e-4f);
    // A mob straight ahead of the camera is drawn straight up.
    const glm::vec2 ahead = Minimap::to_disc({5.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_LT(ahead.y, 0.0f);
}

TEST_F(MapTest, MapKeyTogglesTheWorldMapAndEscapeClosesIt) {
    WorldMap* wm = map->world_map();
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(wm->layer(), 6);
    EXPECT_FALSE(wm->is_open());
    InputEvent m = InputEvent::action_event("world_map", true);
    map->unhandled_input(m);
    EXPECT_TRUE(m.consumed);
    EXPECT_TRUE(wm->is_open());
    // A fresh event is needed for each press, because the first one already carries consumed =
    // true.
    InputEvent again = InputEvent::action_event("world_map", true);
    map->unhandled_input(again);
    EXPECT_FALSE(wm->is_open());
    wm->toggle();
    InputEvent esc = InputEvent::action_event("ui_cancel", true);
    wm->input(esc);
    EXPECT_TRUE(esc.consumed) << "Esc does not reach the game menu";
    EXPECT_FALSE(wm->is_open());
    InputEvent idle = InputEvent::action_event("ui_cancel", true);
    wm->input(idle);
    // A closed map must leave the cancel key unconsumed, or other handlers would never see it.
    EXPECT_FALSE(idle.consumed);
}

TEST_F(MapTest, QuestTrackerLinesAndHiding) {
    QuestTracker* qt = hud->quest_tracker();
    EXPECT_FALSE(qt->is_visible()) << "no active quests";
    const auto& [id, quest] = *f->registry.quests.begin();
    auto& ch = *f->state->character;
    ASSERT_TRUE(ch.quests.accept(*quest));
    // Progress is pushed past the goal to check that the display is capped: with a goal of 5 the
    // stored value is 7, and an incomplete quest must still read "5/5". The state is written
    // directly, so the signal below is sent by hand.
    ch.quests.active[id] = quest->count + 2;
    f->bus.quests_changed.emit();
    auto lines = qt->line_texts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], quest->name);
    const std::string count = std::to_string(quest->count);
    const bool complete = ch.quests.is_complete(*quest);
    // The quest is simply the first in the registry, so the test asks the rules whether it is
    // complete and expects the matching second line.
    if (complete) {
        auto giver = f->registry.quest_givers.get(quest->giver);
        EXPECT_EQ(lines[1], "Cumplida: volvé con " + giver->name);
    } else {
        EXPECT_NE(lines[1].find(count + "/" + count), std::string::npos) << lines[1];
    }
    EXPECT_TRUE(qt->is_visible());
    ch.quests.abandon(id);
    f->bus.quests_changed.emit();
    EXPECT_TRUE(qt->line_texts().empty());
    EXPECT_FALSE(qt->is_visible());
}

TEST_F(MapTest, NightAndDawnNoticesHoldDifferently) {
    auto* night = f->world->make_child<MobNight>();
    auto* n = dynamic_cast<NightNotice*>(night->find_child("NightNotice"));
    ASSERT_NE(n, nullptr) << "the night switch makes its own banner";
    ASSERT_EQ(n->night, night);
    frame();
    f->bus.night_fell.emit();
    EXPECT_EQ(n->title()->text(), night->notice);
    EXPECT_TRUE(n->night_ribbon()->is_visible());
    EXPECT_FALSE(n->dawn_ribbon()->is_visible());
    // 4.9 s after nightfall the banner is still up, and at 5.2 s it is gone. The dawn hold is 0.6
    // times as long, 2.16 s instead of 3.6 s, so that banner is already gone after 3.61 s.
    run(0.5 + 3.6 + 0.8);
    EXPECT_TRUE(n->banner()->is_visible());
    run(0.3);
    EXPECT_FALSE(n->banner()->is_visible());
    f->bus.dawn_broke.emit();
    EXPECT_EQ(n->title()->text(), night->dawn_notice);
    EXPECT_DOUBLE_EQ(n->hold(), 0.6 * NightNotice::STAY);
    run(0.5 + 2.16 + 0.95);
    EXPECT_FALSE(n->banner()->is_visible());
}

TEST_F(MapTest, BossNoticeNamesTheRankAndTakesTheNewColour) {
    auto* b = f->world->make_child<BossNotice>();
    frame();
    Mob* boss = add_mob("bruto", 40, {20, 0, 0});
    boss->display_name = "Bruto Mayor";
    boss->boss_rank = "super";
    boss->aura_color = Color(0.2f, 0.8f, 0.3f, 1.0f);
    f->bus.boss_spawned.emit(boss);
    EXPECT_EQ(b->title()->text(), "¡Despertó Bruto Mayor!");
    EXPECT_EQ(b->detail()->text(), "Súper jefe · Nivel 40");
    boss->boss_rank = "boss";
    // Sending the same mob again with a changed rank shows that the notice reads the rank at each
    // signal.
    f->bus.boss_spawned.emit(boss);
    EXPECT_EQ(b->detail()->text(), "Jefe · Nivel 40");
    f->bus.boss_killed.emit(boss);
    EXPECT_EQ(b->title()->text(), "Cayó Bruto Mayor");
    EXPECT_EQ(b->detail()->text(), "Dejó su botín en el piso");
    const std::string before = b->title()->text();
    // The signal can carry a node that is not a Mob; the notice must then keep its text.
    f->bus.boss_spawned.emit(f->world);
    EXPECT_EQ(b->title()->text(), before) << "not a mob";
}

// The offset is measured against a radius of 86 pixels. 10 / 86 is about 0.12, inside the dead
// zone of 0.18, so it gives zero. 43 / 86 = 0.5 is rescaled to (0.5 - 0.18) / 0.82, about 0.39, so
// strength starts from zero at the edge of the dead zone. 120 lies past the rim and is held at
// length 1.
TEST(TouchStick, DeadZoneRimAndDiagonal) {
    EXPECT_EQ(TouchControls::stick_vector({10.0f, 0.0f}), glm::vec2(0.0f));
    const glm::vec2 full = TouchControls::stick_vector({0.0f, -120.0f});
    EXPECT_NEAR(glm::length(full), 1.0f, 1e-5f);
    const glm::vec2 half = TouchControls::stick_vector({43.0f, 0.0f});
    EXPECT_NEAR(half.x, (0.5f - 0.18f) / 0.82f, 1e-5f);
}

class TouchTest : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        auto t = std::make_unique<TouchControls>();
        t->player = f->player;
        // Records the last strength sent for each action, with a release stored as 0. An action
        // never sent has no entry, and reading sent[...] would create one, so the count() checks
        // must come before any such read of the same action.
        t->send = [this](const std::string& a, bool p, float s) { sent[a] = p ? s : 0.0f; };
        touch = f->world->add_child(std::move(t));
        frame();
    }
    std::map<std::string, float> sent;
    TouchControls* touch = nullptr;
};

TEST_F(TouchTest, StickPressesMoveActionsAndRun) {
    EXPECT_EQ(touch->layer(), 3);
    touch->joystick_touch(0, true, {0.0f, -86.0f});
    EXPECT_FLOAT_EQ(sent["move_forward"], 1.0f);
    EXPECT_FLOAT_EQ(sent["run"], 1.0f);
    EXPECT_EQ(sent.count("move_right"), 0u);
    // The position is taken from the stick's centre, not from the previous touch. Its length is
    // about 84.9, or 0.987 of the radius, which rescales to 0.984; each direction then gets 0.7071
    // of that, about 0.696.
    touch->joystick_drag(0, glm::vec2(60.0f, -60.0f));
    EXPECT_NEAR(sent["move_forward"], 0.7071f * glm::length(touch->stick()), 1e-3f);
    EXPECT_NEAR(sent["move_right"], sent["move_forward"], 1e-4f);
    EXPECT_FLOAT_EQ(sent["run"], 1.0f);
    // A second finger changes nothing, and lifting it does not release the stick.
    touch->joystick_touch(1, true, {-80.0f, 0.0f});
    EXPECT_EQ(sent.count("move_left"), 0u);
    touch->joystick_touch(1, false, {-80.0f, 0.0f});
    EXPECT_GT(sent["move_right"], 0.0f);
    // Only the finger that holds the stick can release it; lifting it sends zero for the actions
    // in use and frees the stick, shown by finger -1.
    touch->joystick_touch(0, false, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(sent["move_right"], 0.0f);
    EXPECT_FLOAT_EQ(sent["move_forward"], 0.0f);
    EXPECT_FLOAT_EQ(sent["run"], 0.0f);
    EXPECT_EQ(touch->stick_finger(), -1);
}

TEST_F(TouchTest, ButtonsSendTheirActionsAndAttackTargets) {
    touch->press_button("dodge", true);
    EXPECT_FLOAT_EQ(sent["dodge"], 1.0f);
    touch->press_button("dodge", false);
    EXPECT_FLOAT_EQ(sent["dodge"], 0.0f);
    touch->press_button("attack", true);
    EXPECT_EQ(sent.count("attack"), 0u) << "no attack action is sent";
    EXPECT_EQ(f->player->target.get(), nullptr) << "no mob within 14 m";
    Mob* m = add_mob("zorro", 30, {6, 0, 0});
    frame();
    // The attack button has been held since before the mob existed, so the target is found by the
    // frame update and not by the press.
    EXPECT_EQ(f->player->target.get(), m) << "re-targets while held";
}

TEST_F(TouchTest, PortraitCoverFollowsTheScreenShape) {
    frame();
    EXPECT_FALSE(touch->cover()->is_visible());
    gui->set_screen_size({720.0f, 1280.0f});
    frame();
    frame();
    EXPECT_TRUE(touch->cover()->is_visible());
}

}  // namespace
}  // namespace virla::test
