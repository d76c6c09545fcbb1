// The capture scenes headless: the argument table as a developer types it (malformed entries
// logged and skipped), frame events on their frames, scripted input reaching the input queue,
// the mob row and the light preview, the fire lab's row and the model harness.
#include <gtest/gtest.h>

#include <optional>

#include "game/player/player_fixture.h"

#include "engine/render/nodes.h"
#include "engine/anim/skin.h"
#include "engine/render/material.h"
#include "game/ui/admin_panel.h"
#include "game/world/loot_drop.h"
#include "game/net/remote_player.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"
#include "game/services/debug_overlay.h"
#include "game/services/world_clock.h"
#include "scenes/dev/capture_base.h"
#include "scenes/dev/capture_scenes.h"
#include "scenes/dev/debug_equipment.h"
#include "scenes/dev/dev_scenes.h"
#include "engine/scene/scene_registry.h"

namespace virla::dev {
namespace {

using test::PlayerWorld;

class CaptureWorld : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // An empty scene keeps these tests to the capture's own nodes; a test that needs a sun or
        // a sky puts its own maker in place after this.
        CaptureBase::scene_maker = [] { return std::make_unique<Node3D>("Scene"); };
    }
    void TearDown() override {
        // The maker is static, so it is cleared here or it would carry over into later tests,
        // including those that replaced it themselves.
        CaptureBase::scene_maker = nullptr;
        PlayerWorld::TearDown();
    }
    template <class T>
    T* add_capture(const std::vector<std::string>& args) {
        // The world owns the capture; the returned pointer stays usable as long as the node is in
        // the tree.
        return world->add_child(std::make_unique<T>(CaptureBase::parse_args(args)));
    }
    int capture_errors() const {
        int n = 0;
        // rfind with position 0 can match at the start alone, which makes it a prefix test.
        // Warnings and information lines with the same prefix are not counted.
        for (const auto& [level, line] : lines) n += level == log::Level::Error && line.rfind("[capture]", 0) == 0;
        return n;
    }
};

TEST_F(CaptureWorld, ArgumentTableReadsValuesAndFlags) {
    // Seven entries leave five keys: god, cam, seq, empty and d. The second cam replaces the
    // first, and the entry without a name is dropped.
    const auto args = CaptureBase::parse_args({"god", "cam=1,2,3", "seq=30,60", "empty=", "=bare", "cam=4,5,6", "d=2"});
    EXPECT_EQ(args.at("d"), "2");
    EXPECT_EQ(args.count("god"), 1u);
    // A flag and a key with nothing after its equals sign are both stored as an empty text, so
    // presence has to be asked with count and not by looking at the value.
    EXPECT_EQ(args.at("god"), "");
    EXPECT_EQ(args.at("cam"), "4,5,6");  // the later entry wins
    EXPECT_EQ(args.at("empty"), "");
    EXPECT_EQ(args.count(""), 0u);
    EXPECT_EQ(args.size(), 5u);
}

TEST_F(CaptureWorld, MalformedNumbersAreLoggedAndSkippedNeverThrown) {
    struct Case {
        std::string value;
        std::optional<double> number;
    };
    // The whole text must be one finite number, with spaces around it allowed. So "4x" fails for
    // its tail, "1,2" for being a list, and "nan" and "1e999" for not being finite.
    const Case cases[] = {{"2.5", 2.5}, {" -3 ", -3.0}, {"1e2", 100.0}, {"abc", std::nullopt}, {"4x", std::nullopt},
                          {"", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}, {"1,2", std::nullopt}};
    for (const Case& c : cases) {
        // The error count below is per case, so earlier lines must not be in it.
        lines.clear();
        CaptureBase cap("Cap", CaptureBase::parse_args({"orbit=" + c.value}));
        std::optional<double> got;
        EXPECT_NO_THROW(got = cap.number("orbit")) << c.value;
        EXPECT_EQ(got, c.number) << c.value;
        // Counted before number_or reads the same key, so this is the result of the single call to
        // number.
        EXPECT_EQ(capture_errors(), c.number ? 0 : 1) << c.value;
        // The fallback 7 stands in for each rejected text, while a valid number passes through
        // unchanged.
        EXPECT_EQ(cap.number_or("orbit", 7.0), c.number.value_or(7.0)) << c.value;
    }
    lines.clear();
    // One capture takes all the malformed lists, so the error total further down covers the
    // readers together.
    CaptureBase cap("Cap", CaptureBase::parse_args({"grip=1,2,x", "cam=1,2", "pos=1,2,3", "seq=30,x,60,2.5",
                                                    "click_at=5:10,20;x:1,2;7;9:3,4"}));
    // One bad number rejects the whole list here, since its places carry meaning; a point likewise
    // needs all three of its numbers.
    EXPECT_FALSE(cap.numbers("grip"));
    EXPECT_FALSE(cap.point("cam"));
    EXPECT_EQ(cap.point("pos"), glm::vec3(1, 2, 3));
    // A key that was not given is no error and adds nothing to the count of 6 below.
    EXPECT_FALSE(cap.point("absent"));
    // A frame list works the other way: "x" and "2.5" are dropped one by one, and 30 and 60 stay
    // in their order.
    EXPECT_EQ(cap.frame_list("seq"), (std::vector<int>{30, 60}));
    // Entries are split at semicolons and then into a frame and a text at the colon, so the text
    // may hold commas.
    const auto entries = cap.frame_entries("click_at");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (std::pair<int, std::string>{5, "10,20"}));
    EXPECT_EQ(entries[1], (std::pair<int, std::string>{9, "3,4"}));
    // grip, cam, seq's "x" and "2.5", click_at's "x:1,2" and "7"
    EXPECT_EQ(capture_errors(), 6);
    // The readers run every frame; a bad entry is told once.
    cap.frame_list("seq");
    // Both keys were already reported above, so reading them again must leave the count at 6.
    cap.numbers("grip");
    EXPECT_EQ(capture_errors(), 6);
}

TEST_F(CaptureWorld, PicturesAreNumberedFromTheOutPath) {
    // The number goes in front of the extension, and a path without one gets .png, as the third
    // case shows.
    EXPECT_EQ(CaptureBase::picture_path("captura.png", 30), "captura_30.png");
    EXPECT_EQ(CaptureBase::picture_path("/tmp/a/fila.png", 7), "/tmp/a/fila_7.png");
    EXPECT_EQ(CaptureBase::picture_path("/tmp/a/fila", 7), "/tmp/a/fila_7.png");
}

TEST_F(CaptureWorld, PictureFilesMakeTheirFolders) {
    const std::string path = saves.str() + "/a/b/captura_3.png";
    // Neither a nor b exists yet under the temporary folder, so the write has to create both.
    EXPECT_TRUE(CaptureBase::write_file(path, {1, 2, 3}));
    std::string back;
    ASSERT_TRUE(read_text_file(path, &back));
    EXPECT_EQ(back, std::string("\x01\x02\x03"));
    EXPECT_FALSE(CaptureBase::write_file(saves.str() + "/a", {1}));  // a folder is in the way
    // Without a running loop the request itself is refused, unlike a loop without a window, which
    // takes it and answers false later.
    EXPECT_FALSE(CaptureBase::save_picture(path));  // no loop runs
}

TEST_F(CaptureWorld, FramesCountFromOneAndKeysAreDueOnTheirFrame) {
    add_player();
    const int64_t full = combat->hp_max();
    // The keys cover frames 3 and 5, so the test can look just before and on each due frame.
    auto* cap = add_capture<CombatCapture>({"hurt_at=3", "hurt=40", "frames=5"});
    run(DT);
    EXPECT_EQ(cap->frame(), 1);
    run(DT);
    // Frame 2 is one before hurt_at, so health must still be untouched.
    EXPECT_EQ(combat->hp, full);
    run(DT);
    EXPECT_EQ(cap->frame(), 3);
    EXPECT_LT(combat->hp, full);
    EXPECT_FALSE(tree.quit_requested());
    // Frame 5 is the value of frames: the quit is requested on that frame and was not yet there on
    // frame 3.
    run(2 * DT);
    EXPECT_TRUE(tree.quit_requested());
}

TEST_F(CaptureWorld, DieAtKillsEvenAGodPlayer) {
    add_player();
    // god undoes the hit of frame 2, so the death on frame 4 has to get past the same healing.
    add_capture<CombatCapture>({"god", "hurt_at=2", "die_at=4"});
    run(3 * DT);
    EXPECT_EQ(combat->hp, combat->hp_max());  // the hurt was healed at once
    run(DT);
    EXPECT_TRUE(player->is_dead());
}

TEST_F(CaptureWorld, SpawnPlacesKnownMobsAndLogsUnknownOnes) {
    add_player({60.0f, 0.0f, 0.0f});
    const std::string id = first_mob_id();
    // Entries are separated by semicolons, and the part after @ is x and z relative to the player.
    // With the player at x 60, "@2,-1" gives x 62 and z -1.
    auto* cap = add_capture<CombatCapture>({"spawn=" + id + "@2,-1;nadie;" + id});
    run(DT);
    // The unknown name in the middle is logged and leaves no gap in the list, so index 1 is the
    // third entry.
    ASSERT_EQ(cap->spawned().size(), 2u);
    EXPECT_NEAR(cap->spawned()[0]->global_position().x, 62.0f, 0.3f);
    EXPECT_NEAR(cap->spawned()[0]->global_position().z, -1.0f, 0.3f);
    EXPECT_NEAR(cap->spawned()[1]->global_position().x, 64.0f, 0.3f);  // the default (4, 0, 0)
    // Without a level argument a mob takes the lowest level of its range.
    EXPECT_EQ(cap->spawned()[0]->level, def(id).level_range.first);
    EXPECT_EQ(count_lines("[capture] no existe el enemigo 'nadie'"), 1);
}

TEST_F(CaptureWorld, LootLiesInARowAndPickupTakesIt) {
    add_player({60.0f, 0.0f, 0.0f});
    const std::vector<std::string> ids = registry->items.keys();
    // The three entries show the three forms: gold, an item id, and a rarity.
    add_capture<CombatCapture>({"loot=gold," + ids[1] + ",rare", "pickup_at=3"});
    run(DT);
    std::vector<world::LootDrop*> drops;
    for (Node* n : tree.nodes_in_group("loot"))
        if (auto* d = dynamic_cast<world::LootDrop*>(n)) drops.push_back(d);
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0]->gold, 12);
    // Places are offsets from the player at x 60: the first drop lies 1.6 along x and the third
    // 4.4, so two places add 2.8.
    EXPECT_NEAR(drops[0]->global_position().x, 61.6f, 1e-3f);
    EXPECT_NEAR(drops[0]->global_position().z, -1.0f, 1e-3f);
    ASSERT_TRUE(drops[1]->item);
    EXPECT_EQ(drops[1]->item->def->id, ids[1]);
    EXPECT_NEAR(drops[2]->global_position().x, 64.4f, 1e-3f);
    EXPECT_NEAR(drops[2]->global_position().z, 0.2f, 1e-3f);
    ASSERT_TRUE(drops[2]->item);
    // A rarity names no item, so one is picked by index. The remainder keeps that index inside the
    // table: with 4 items, 6 % 4 picks index 2.
    EXPECT_EQ(drops[2]->item->def->id, ids[6 % ids.size()]);
    EXPECT_EQ(drops[2]->item->rarity, "rare");
    // Read before frame 3, when the pickup is due; the run below ends on frame 4, and the
    // difference must be the 12 of the first drop.
    const int64_t gold = character().gold;
    run(3 * DT);
    EXPECT_EQ(character().gold, gold + 12);
}

TEST_F(CaptureWorld, LevelUpAtGivesExactlyTheMissingXp) {
    add_player();
    // The listener shares ownership of the counter, so a signal that comes after the test body
    // still writes to live memory.
    auto heard = std::make_shared<int64_t>(0);
    bus.level_up.connect([heard](int64_t level) { *heard = level; });
    const int64_t before = character().level;
    // The hit comes one frame before the level, so full health at the end shows that levelling up
    // restores it.
    add_capture<CombatCapture>({"levelup_at=2", "hurt_at=1"});
    run(2 * DT);
    EXPECT_EQ(character().level, before + 1);
    // No experience may be left over: the amount given is what the level still lacked and not a
    // fixed sum.
    EXPECT_EQ(character().xp, 0);
    EXPECT_EQ(*heard, before + 1);
    EXPECT_EQ(combat->hp, combat->hp_max());
}

TEST_F(CaptureWorld, TriangleReportCountsWhatIsInSight) {
    add_player();
    add_capture<CombatCapture>({"tris_report=2"});
    run(2 * DT);
    EXPECT_EQ(count_lines("[tris] total "), 1);
    // The line above asks for one report; this one makes sure that its total is not zero, which an
    // empty view would give.
    EXPECT_EQ(count_lines("[tris] total 0 "), 0);
}

TEST_F(CaptureWorld, ScriptedKeysAndClicksReachTheInputQueue) {
    add_player();
    add_capture<CombatCapture>({"key_at=2:I,3:Nope", "click_at=4:100,200"});
    run(DT);
    // Empties the queue after the first frame, so the counts that follow hold only what the
    // capture adds.
    Input::instance().reset();
    run(DT);  // frame 2 queues a press and a release of I
    // Events queued on a frame stay pending until the next one, which is why they can be counted
    // after the run.
    EXPECT_EQ(Input::instance().pending_count(), 2u);
    EXPECT_EQ(count_lines("[capture] cuadro 2: tecla I"), 1);
    run(DT);  // frame 3: no such key, nothing queued
    EXPECT_EQ(count_lines("[capture] no existe la tecla 'Nope'"), 1);
    // The two events of frame 2 have been consumed by now and the unknown key added none.
    EXPECT_EQ(Input::instance().pending_count(), 0u);
    run(DT);  // frame 4: motion, press and release
    EXPECT_EQ(Input::instance().pending_count(), 3u);
    run(DT);
    // Frame 5 has worked through the click: the pointer is at its place, and the empty mask shows
    // that the release came through as well as the press.
    EXPECT_EQ(Input::instance().mouse_position(), glm::vec2(100.0f, 200.0f));
    EXPECT_EQ(Input::instance().mouse_button_mask(), 0);
}

TEST_F(CaptureWorld, KeyPressOpensTheReportThreeFramesAfterAClick) {
    add_player();
    auto* cap = add_capture<CombatCapture>({"rclick_at=6:10,10"});
    run(6 * DT);
    // The click is on frame 6 and the report follows three frames later, 6 + 3 = 9.
    EXPECT_EQ(cap->report_due(), 9);
    run(3 * DT);
    // With nothing opened by the click and no target chosen, the report still comes, once, and
    // says so.
    EXPECT_EQ(count_lines("[capture] abierto: nada · objetivo: ninguno"), 1);
}

TEST_F(CaptureWorld, LeapArcPeaksHalfway) {
    EXPECT_FLOAT_EQ(CombatCapture::leap_height(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CombatCapture::leap_height(0.5f), CombatCapture::SLAM_HEIGHT);
    EXPECT_FLOAT_EQ(CombatCapture::leap_height(1.0f), 0.0f);
    // A share past the end must stay on the ground; an arc that simply went on would take the
    // player below it.
    EXPECT_FLOAT_EQ(CombatCapture::leap_height(2.0f), 0.0f);
}

TEST_F(CaptureWorld, BuildPutsTheBarAndSkillsPairUpAsFarAsTheShorterList) {
    add_player({60.0f, 0.0f, 0.0f});
    // The bar fills the keys from 1 in the order given, so whirl_slash is on key 3 and shield_bash
    // on key 4. skill has two entries and skill_at one, so just the first pair, key 3 on frame 5,
    // is played.
    add_capture<CombatCapture>({"build=blade_guard", "bar=tajo,dash_strike,whirl_slash,shield_bash,nadie",
                                "skill=3,4", "skill_at=5", "fx_peak"});
    run(DT);
    // The build brings its own level, which replaces the one the player started with.
    EXPECT_EQ(character().level, 20);
    ASSERT_NE(combat->skill_for_key(3), nullptr);
    EXPECT_EQ(combat->skill_for_key(3)->id, "whirl_slash");
    run(3 * DT);
    // A cooldown entry appears once a skill is used, so its absence on frame 4 shows that nothing
    // was played early.
    EXPECT_EQ(combat->cooldowns.count("whirl_slash"), 0u);
    run(DT);  // frame 5: key 3 only
    EXPECT_EQ(combat->cooldowns.count("whirl_slash"), 1u);
    EXPECT_EQ(combat->cooldowns.count("shield_bash"), 0u);
    // 5 + 89 = 94, one frame before the line that fx_peak writes.
    run(89 * DT);  // frame 94
    EXPECT_EQ(count_lines("[fx] whirl_slash (tecla 3)"), 0);
    run(DT);  // frame 95, 90 frames after the use
    EXPECT_EQ(count_lines("[fx] whirl_slash (tecla 3)"), 1);
}

TEST_F(CaptureWorld, DemoPartnerMirrorsOrPlaysItsOwnPath) {
    add_player({60.0f, 0.0f, 0.0f});
    add_capture<CombatCapture>({"remote_demo=espejo"});
    run(4 * DT);
    // The partner is not there yet after frame 4 and has to be by frame 6.
    EXPECT_EQ(world->find_child("RemotePlayer_demo", true), nullptr);
    run(2 * DT);
    auto* mirror = dynamic_cast<RemotePlayer*>(world->find_child("RemotePlayer_demo", true));
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->user_id, "demo");
    ASSERT_TRUE(mirror->character);
    // The mirror copies the player's level, while the partner made from a build below has its own
    // level and name.
    EXPECT_EQ(mirror->character->level, character().level);
    EXPECT_NEAR(glm::length(mirror->target_position() - player->global_position()), 3.0f, 0.05f);
    // Both partners have the same node name, so the first must be gone before the second is looked
    // up.
    mirror->free_now();

    add_capture<CombatCapture>({"remote_demo=blade_guard"});
    run(6 * DT);
    auto* own = dynamic_cast<RemotePlayer*>(world->find_child("RemotePlayer_demo", true));
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->character);
    EXPECT_EQ(own->character->level, 20);
    EXPECT_EQ(own->character->name, "Ysna");
}

TEST_F(CaptureWorld, LeapLandsAheadWithAGroundSlam) {
    add_player({60.0f, 0.0f, 0.0f});
    const glm::vec3 from = player->global_position();
    // The landing place is fixed from the position and facing before the leap, because both may
    // change once it starts. It lies at 80 % of the full reach.
    const glm::vec3 ahead = from + player->forward() * (0.8f * CombatCapture::SLAM_REACH);
    add_capture<CombatCapture>({"slam_at=2"});
    run(2 * DT);
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i) {
        run(DT);
        // The top of the arc lasts a moment, so the highest value over all frames is kept; the
        // position after the loop would show just the landing.
        peak = std::max(peak, player->global_position().y - from.y);
    }
    EXPECT_NEAR(peak, CombatCapture::SLAM_HEIGHT, 0.1f);
    // Height is left out, as only the place on the ground is compared.
    EXPECT_LT(glm::length(glm::vec2(player->global_position().x - ahead.x, player->global_position().z - ahead.z)), 0.1f);
    EXPECT_EQ(count_lines("Caída de Tejado cae en"), 1);
    EXPECT_EQ(combat->fx->held<GroundSlam>(), 1);
}

TEST_F(CaptureWorld, LoopEffectsPlayOnTheirFramesAndUnknownKindsAreToldOnce) {
    add_player();
    add_capture<CombatCapture>({"fx_loop=moon", "fx_every=3"});
    run(2 * DT);
    // Frame 2 comes before the first multiple of 3, so no effect may be held yet.
    EXPECT_EQ(combat->fx->held<MoonSlash>(), 0);
    run(DT);
    EXPECT_EQ(combat->fx->held<MoonSlash>(), 1);
    lines.clear();
    // This runs beside the first capture. With fx_every=1 the unknown kind comes up on each of
    // three frames, yet it is reported once.
    auto* other = add_capture<CombatCapture>({"fx_loop=sparkles", "fx_every=1"});
    run(3 * DT);
    EXPECT_GE(other->frame(), 3);
    EXPECT_EQ(count_lines("[capture] 'fx_loop': no existe el efecto 'sparkles'"), 1);
}

TEST_F(CaptureWorld, WindHelperRunsAheadAndGoes) {
    add_player({60.0f, 0.0f, 0.0f});
    const glm::vec3 from = player->global_position();
    const glm::vec3 ahead = from + player->forward() * 7.0f;
    // The long interval gives one helper on frame 500 and keeps the next one out of the 2.5
    // seconds checked after it.
    auto* cap = add_capture<CombatCapture>({"fx_loop=wind", "fx_every=500"});
    run(499 * DT);
    EXPECT_EQ(cap->find_child("WindHelper", true), nullptr);
    run(DT);  // frame 500
    auto* helper = dynamic_cast<Node3D*>(cap->find_child("WindHelper", true));
    ASSERT_NE(helper, nullptr);
    run(0.5);
    // After half a second the helper stands at the end of its run, 7 ahead of where the player
    // stood.
    EXPECT_LT(glm::length(helper->global_position() - ahead), 1e-3f);
    EXPECT_EQ(combat->fx->held<WindDash>(), 1);
    run(2.0);
    // The helper has to remove itself, or each round of the loop would leave one more node behind.
    EXPECT_EQ(cap->find_child("WindHelper", true), nullptr);
}

TEST_F(CaptureWorld, RowStandsCentredWithMissingIdsKeepingPlaces) {
    // Offsets are centred on zero: three places at a gap of 2.4 give -2.4, 0 and 2.4, and a single
    // one stands at 0.
    const auto three = MobCapture::row_offsets(3, 2.4f);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_FLOAT_EQ(three[0], -2.4f);
    EXPECT_FLOAT_EQ(three[1], 0.0f);
    EXPECT_FLOAT_EQ(three[2], 2.4f);
    EXPECT_EQ(MobCapture::row_offsets(1, 2.4f), std::vector<float>{0.0f});

    add_player({60.0f, 0.0f, 0.0f});
    const std::string id = first_mob_id();
    // The unknown id in the middle keeps its place, so the two mobs stand at -2.4 and 2.4; closing
    // the gap would put them at -1.2 and 1.2.
    auto* cap = add_capture<MobCapture>({"lineup=" + id + ",nadie," + id, "mob_level=999", "along=90"});
    run(DT);
    ASSERT_EQ(cap->row().size(), 2u);
    const glm::vec3 c = cap->row_center();
    EXPECT_NEAR(c.z, -3.0f, 1e-3f);  // default lineup_at 0,-3
    EXPECT_NEAR(cap->row()[0]->global_position().x - c.x, -2.4f, 1e-3f);
    EXPECT_NEAR(cap->row()[1]->global_position().x - c.x, 2.4f, 1e-3f);
    EXPECT_EQ(cap->row()[0]->level, def(id).level_range.second);  // kept within the range
    EXPECT_EQ(count_lines("[capture] no existe el enemigo 'nadie'"), 1);
    // Their physics step is off: they stay where they stand.
    run(30 * DT);
    EXPECT_NEAR(cap->row()[0]->global_position().x - c.x, -2.4f, 1e-3f);
}

TEST_F(CaptureWorld, LightPreviewIsFullNightAtMidnightAndDayAtNoon) {
    const auto midnight = MobCapture::light_at(0.0);
    EXPECT_FLOAT_EQ(midnight.night, 1.0f);
    EXPECT_LT(midnight.sun.y, 0.0f);
    // The light may not come from lower than 14 degrees, whose sine is about 0.242. At midnight
    // the sun is below the ground, so the source cannot be the sun.
    EXPECT_GE(midnight.source.y, std::sin(glm::radians(14.0f)) - 1e-4f);  // the moon, from above
    const auto noon = MobCapture::light_at(0.5);
    EXPECT_FLOAT_EQ(noon.night, 0.0f);
    // At noon the sun is high enough to be used as it is, without being raised.
    EXPECT_EQ(noon.source, noon.sun);
    // Share 1 gives the night values and share 0 the day values, so the blend ends exactly on its
    // two presets.
    const auto night = MobCapture::blend(1.0f);
    EXPECT_FLOAT_EQ(night.energy, MobCapture::PREVIEW_NIGHT.energy);
    EXPECT_EQ(MobCapture::blend(0.0f).sky, MobCapture::PREVIEW_DAY.sky);
}

TEST_F(CaptureWorld, LightPreviewBlendsThroughDuskAndKeepsTheLightAbove) {
    for (double t = 0.0; t < 1.0; t += 0.01) {
        const auto l = MobCapture::light_at(t);
        // The source is a direction, so blending and raising it must leave its length at 1.
        EXPECT_NEAR(glm::length(l.source), 1.0f, 1e-4f) << t;
        // Checked through the whole day, since the change from sun to moon is where the light
        // could dip under the limit.
        EXPECT_GE(l.source.y, std::sin(glm::radians(14.0f)) - 1e-4f) << t;
        // 0 while the sun is above -0.08, 1 below -0.3, smooth between.
        if (l.sun.y > -0.08f) EXPECT_EQ(l.night, 0.0f) << t;
        if (l.sun.y < -0.3f) EXPECT_EQ(l.night, 1.0f) << t;
    }
    // Between the bounds the share grows as the sun sinks.
    float last = -1.0f;
    // Small steps through dusk, so that several samples fall between the two bounds.
    for (double t = 0.76; t <= 0.84; t += 0.005) {
        const auto l = MobCapture::light_at(t);
        if (l.sun.y <= -0.08f && l.sun.y >= -0.3f) {
            EXPECT_GT(l.night, 0.0f);
            EXPECT_LT(l.night, 1.0f);
            // The starting value -1 lets the first sample pass; from then on each share is
            // compared with the one before.
            EXPECT_GE(l.night, last);
            last = l.night;
        }
    }
    // Still -1 if no sample fell between the bounds, so this keeps the loop from passing without
    // having checked anything.
    EXPECT_GE(last, 0.0f);
}

TEST_F(CaptureWorld, LightPreviewDressesTheScenesSunAndSky) {
    // The preview looks for the scene's own sun and environment, so this scene has both, under the
    // names used in the lookups below.
    CaptureBase::scene_maker = [] {
        auto root = std::make_unique<Node3D>("Scene");
        root->make_child<DirectionalLight3D>("Sun");
        root->make_child<WorldEnvironment>("WorldEnvironment");
        return root;
    };
    add_player();
    WorldClock clock(registry->progression);
    // Midnight gives a night share of 1, so the expected values are the night preset itself with
    // no blending to work out.
    clock.time_of_day = 0.0;
    WorldClock::instance = &clock;
    auto* cap = add_capture<MobCapture>({"light"});
    run(DT);
    auto* sun = dynamic_cast<DirectionalLight3D*>(cap->find_child("Sun", true));
    auto* env = dynamic_cast<WorldEnvironment*>(cap->find_child("WorldEnvironment", true));
    ASSERT_TRUE(sun && env);
    const auto& n = MobCapture::PREVIEW_NIGHT;
    EXPECT_NEAR(sun->color.r, n.light.x, 1e-4f);
    EXPECT_NEAR(sun->energy, n.energy, 1e-4f);
    EXPECT_NEAR(sun->shadow_opacity, n.shadow, 1e-4f);
    EXPECT_NEAR(env->environment->sky_top.b, n.sky.z, 1e-4f);
    // The horizon lies 30 % of the way from fog to sky: a fog of 0.1 and a sky of 0.5 would give
    // 0.22.
    EXPECT_NEAR(env->environment->sky_horizon.g, n.fog.y + (n.sky.y - n.fog.y) * 0.3f, 1e-4f);
    EXPECT_NEAR(env->environment->sky_ground.r, n.fog.x * 0.5f, 1e-4f);
    EXPECT_NEAR(env->environment->ambient_color.g, n.ambient.y, 1e-4f);
    // The sun shines from the moon's side, from above.
    const glm::vec3 toward = -glm::vec3(sun->global_transform()[2]);
    // The light shines along its negative z axis, so a negative y means that it points down at the
    // scene.
    EXPECT_LT(toward.y, 0.0f);
    // The clock is local to the test, so the static pointer must be cleared before it goes away.
    WorldClock::instance = nullptr;
}

TEST_F(CaptureWorld, RowCameraStandsAtDistanceHeightAndYaw) {
    add_player({60.0f, 0.0f, 0.0f});
    const std::string id = first_mob_id();
    // The numbers are distance, height, yaw in degrees and the height looked at. Yaw 90 puts the
    // camera on the x side, so the offset from the row's centre is (5, 2, 0).
    auto* cap = add_capture<MobCapture>({"lineup=" + id, "cam=5,2,90,1.0"});
    run(DT);
    Camera3D* cam = cap->capture_camera();
    ASSERT_NE(cam, nullptr);
    const glm::vec3 want = cap->row_center() + glm::vec3(5.0f, 2.0f, 0.0f);
    EXPECT_LT(glm::length(cam->global_position() - want), 1e-3f);
    // A fifth number would set the angle of view; without it the value is 40 degrees.
    EXPECT_FLOAT_EQ(cam->lens.fov_degrees, 40.0f);
    EXPECT_TRUE(cam->current);
    EXPECT_FALSE(player->is_visible_in_tree());  // hidden without show_player
    const glm::vec3 look = -glm::vec3(cam->global_transform()[2]);
    const glm::vec3 to_centre = glm::normalize(cap->row_center() + glm::vec3(0, 1.0f, 0) - cam->global_position());
    // Both vectors have length 1, so a product above 0.999 means that they differ by less than
    // about 2.6 degrees.
    EXPECT_GT(glm::dot(look, to_centre), 0.999f);
}

TEST_F(CaptureWorld, CaptureCameraTakesOverFromTheGameCamera) {
    add_player();
    // Makes the game camera the active one first, so the test shows it being replaced and not
    // merely absent.
    camera->current = true;
    // Here cam is a position in the world and cam_at the point looked at, unlike the distance and
    // yaw that the mob row reads from the same key.
    auto* cap = add_capture<CombatCapture>({"cam=70,5,10", "cam_at=60,0,0"});
    run(DT);
    ASSERT_NE(cap->capture_camera(), nullptr);
    EXPECT_EQ(Camera3D::current_in(tree.root()), cap->capture_camera());
    EXPECT_FALSE(camera->current);
    EXPECT_LT(glm::length(cap->capture_camera()->global_position() - glm::vec3(70, 5, 10)), 1e-4f);
}

TEST_F(CaptureWorld, RowShaderPairsAndSilhouetteSwitch) {
    add_player({60.0f, 0.0f, 0.0f});
    // Added before the capture, so that silhouette=0 finds something to hide while show_player
    // keeps the player itself visible.
    auto* silhouette = player->make_child<Node3D>("Silhouette");
    const std::string id = first_mob_id();
    auto* cap = add_capture<MobCapture>({"lineup=" + id, "cam=6,2,0,0.5,30", "silhouette=0", "show_player",
                                         "shader=tint:#ff8000;power:2.5;roto;hue:#zz", "outline=0.03"});
    run(DT);
    EXPECT_FALSE(silhouette->is_visible_in_tree());
    EXPECT_TRUE(player->is_visible_in_tree());
    ASSERT_NE(cap->capture_camera(), nullptr);
    EXPECT_FLOAT_EQ(cap->capture_camera()->lens.fov_degrees, 30.0f);
    ASSERT_EQ(cap->row().size(), 1u);
    Mob* m = cap->row()[0];
    MaterialPtr body = m->body ? m->body->active_material(0) : nullptr;
    auto* sm = dynamic_cast<ShaderMaterial*>(body.get());
    ASSERT_NE(sm, nullptr);
    const UniformValue* tint = sm->param("tint");
    ASSERT_NE(tint, nullptr);
    // std::get throws on another type, so this also checks that a colour was stored as four
    // floats. #ff8000 becomes 1, 128/255 and 0.
    const glm::vec4 c = std::get<glm::vec4>(*tint);
    EXPECT_NEAR(c.r, 1.0f, 1e-4f);
    EXPECT_NEAR(c.g, 128.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(c.b, 0.0f, 1e-4f);
    ASSERT_NE(sm->param("power"), nullptr);
    EXPECT_FLOAT_EQ(std::get<float>(*sm->param("power")), 2.5f);
    // "roto" has no colon and "#zz" is no colour; each is reported and skipped, and the valid
    // pairs beside them still apply.
    EXPECT_EQ(count_lines("[capture] 'shader': entrada inválida 'roto'"), 1);
    EXPECT_EQ(count_lines("[capture] 'shader': color inválido '#zz'"), 1);
    // The outline is a second pass that hangs on the body's material, so it has to be looked for
    // there and not on the mesh.
    auto* outline = dynamic_cast<ShaderMaterial*>(body->next_pass.get());
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(outline->param("width"), nullptr);
    EXPECT_FLOAT_EQ(std::get<float>(*outline->param("width")), 0.03f);
    EXPECT_EQ(outline->shader, Shader::load(MobCapture::OUTLINE_SHADER));
    EXPECT_TRUE(outline->shader->error().empty()) << outline->shader->error();
}

TEST_F(CaptureWorld, TheOutlineAndGearShadersRead) {
    for (const char* path : {MobCapture::OUTLINE_SHADER, AdminPanel::GEAR_SHADER}) {
        auto shader = Shader::load(path);
        ASSERT_NE(shader, nullptr) << path;
        EXPECT_TRUE(shader->error().empty()) << path << ": " << shader->error();
    }
}

TEST_F(CaptureWorld, GripTakesSixNumbersOrThree) {
    add_player();
    // The first three numbers are the rotation and the last three the offset.
    add_capture<CombatCapture>({"grip=10,20,30,0.1,0.2,0.3"});
    run(DT);
    ASSERT_TRUE(CharacterModel::debug_grip);
    EXPECT_EQ(CharacterModel::debug_grip->rotation, glm::vec3(10, 20, 30));
    EXPECT_EQ(CharacterModel::debug_grip->offset, glm::vec3(0.1f, 0.2f, 0.3f));
    // The earlier capture is still in the tree, but the later grip wins. With three numbers the
    // offset falls back to (0, 0.08, 0.03).
    add_capture<CombatCapture>({"grip=1,2,3"});
    run(DT);
    EXPECT_EQ(CharacterModel::debug_grip->rotation, glm::vec3(1, 2, 3));
    EXPECT_EQ(CharacterModel::debug_grip->offset, glm::vec3(0.0f, 0.08f, 0.03f));
    // The grip is static, so without this reset later tests would hold their weapons by it.
    CharacterModel::debug_grip.reset();
}

TEST_F(CaptureWorld, DragHoldsTheMiddleButtonForTenSteps) {
    add_player();
    add_capture<CombatCapture>({"drag=3:50,-20"});
    std::vector<size_t> queued;
    for (int f = 1; f <= 16; ++f) {
        // Emptied before each frame, so the number stored is what that frame alone queued.
        Input::instance().reset();
        run(DT);
        queued.push_back(Input::instance().pending_count());
    }
    // Twelve frames with one event each, 3 to 14: the press, ten moves and the release. One event
    // too many or a missing release would move the end.
    for (int f = 1; f <= 16; ++f) EXPECT_EQ(queued[f - 1], f >= 3 && f <= 14 ? 1u : 0u) << f;
}

TEST_F(CaptureWorld, NightAtSetsTheClockOnItsFrame) {
    add_player();
    WorldClock clock(registry->progression);
    clock.time_of_day = 0.5;
    WorldClock::instance = &clock;
    // The clock starts at noon and goes to midnight first, so the return to 0.5 can come only from
    // day_at.
    add_capture<MobCapture>({"night_at=2", "day_at=4"});
    run(3 * DT);  // tested against the last frame's number, so frame 3 sees 2
    EXPECT_EQ(clock.time_of_day, 0.0);
    // Frame 5 tests against 4, which is when day_at applies.
    run(2 * DT);
    EXPECT_EQ(clock.time_of_day, 0.5);
    WorldClock::instance = nullptr;
}

TEST_F(CaptureWorld, FireLabLinesUpItsFiresAndWritesItsCamera) {
    add_player();
    auto* lab = add_capture<FireLab>({});
    run(DT);
    ASSERT_EQ(lab->lamps().size(), 3u);
    EXPECT_EQ(lab->lamps()[0].w, 0.0f);
    EXPECT_EQ(lab->lamps()[1].w, 0.0f);
    EXPECT_EQ(lab->lamps()[2].w, 0.8f);
    EXPECT_NEAR(lab->lamps()[2].y, 0.84f, 1e-4f);
    // No camera was given, so the lab writes its own into the argument table, where the shared
    // camera code then finds it.
    EXPECT_TRUE(lab->has("cam") && lab->has("cam_at"));
    ASSERT_NE(lab->capture_camera(), nullptr);
    // The eye stands 8.4 from the centre towards the camera side and 2.4 up.
    const glm::vec3 eye = FireLab::CENTER + FireLab::TOWARD_CAMERA * 8.4f + glm::vec3(0, 2.4f, 0);
    EXPECT_LT(glm::length(lab->capture_camera()->global_position() - eye), 1e-3f);
    // The player waits beside the campfire.
    const glm::vec3 beside = FireLab::slot(-0.55f) - FireLab::TOWARD_CAMERA * 0.6f;
    // Height is left out of the comparison, since the player stands on the ground there.
    EXPECT_LT(glm::length(glm::vec2(player->global_position().x - beside.x, player->global_position().z - beside.z)), 0.05f);
    Node* row = world->find_child("FireLab", true);
    ASSERT_NE(row, nullptr);
    auto* bowl = dynamic_cast<Node3D*>(row->find_child("BrazierBowl"));
    ASSERT_NE(bowl, nullptr);
    // The bowl sits 1 above its slot, while the bonfire below stands on the ground of slot 0 at
    // three times its size.
    EXPECT_LT(glm::length(bowl->global_position() - (FireLab::slot(1.0f) + glm::vec3(0, 1.0f, 0))), 1e-4f);
    auto* bonfire = dynamic_cast<Node3D*>(row->find_child("Bonfire"));
    ASSERT_NE(bonfire, nullptr);
    EXPECT_FLOAT_EQ(bonfire->scale().x, 3.0f);
    EXPECT_LT(glm::length(bonfire->global_position() - FireLab::slot(0.0f)), 1e-4f);
    EXPECT_NEAR(lab->lamps()[0].y, 1.38f, 1e-4f);  // 0.3 m over the brazier's fire
}

TEST_F(CaptureWorld, FireLabNearViewAndGivenCameraAndPlace) {
    add_player();
    // The near view looks at a point 1.7 above slot 1.5, from 4.6 away and slightly higher.
    auto* near = add_capture<FireLab>({"near"});
    run(DT);
    const glm::vec3 at = FireLab::slot(1.5f) + glm::vec3(0, 1.7f, 0);
    const glm::vec3 eye = at + FireLab::TOWARD_CAMERA * 4.6f + glm::vec3(0, 0.2f, 0);
    ASSERT_NE(near->capture_camera(), nullptr);
    EXPECT_LT(glm::length(near->capture_camera()->global_position() - eye), 1e-3f);
    // Values that were given must win: the lab keeps this cam instead of writing its own, and pos
    // replaces the place beside the campfire.
    auto* given = add_capture<FireLab>({"cam=1,2,3", "cam_at=0,0,0", "pos=5,0,5"});
    run(DT);
    EXPECT_EQ(given->text("cam"), "1,2,3");
    ASSERT_NE(given->capture_camera(), nullptr);
    EXPECT_LT(glm::length(given->capture_camera()->global_position() - glm::vec3(1, 2, 3)), 1e-4f);
    EXPECT_LT(glm::length(glm::vec2(player->global_position().x - 5.0f, player->global_position().z - 5.0f)), 0.05f);
}

// No scene maker is set up here, as these tests use the model harness and not a capture.
class Harness : public PlayerWorld {};

TEST_F(Harness, ShowroomIsRegisteredWhereTheTestPanelLooksForIt) {
    // A registry of its own shows that install_dev_scenes alone provides all four paths.
    SceneRegistry registry;
    install_dev_scenes(registry);
    for (const char* path : {DebugOverlay::SHOWROOM, COMBAT_CAPTURE, MOB_CAPTURE, FIRE_LAB}) EXPECT_TRUE(registry.has(path)) << path;
    std::unique_ptr<Node> room = registry.build(DebugOverlay::SHOWROOM);
    ASSERT_NE(room, nullptr);
    auto* harness = dynamic_cast<DebugEquipment*>(room->find_child("DebugEquipment", true));
    ASSERT_NE(harness, nullptr);
    // The built scene must already have tied the harness to its model, since nothing here does it.
    ASSERT_NE(harness->model, nullptr);
    Node* placed = world->add_child(std::move(room));
    run(2 * DT);
    EXPECT_NE(harness->weapon(), nullptr);
    EXPECT_EQ(harness->model->weapon(), "sword");
    placed->free_now();
}

bool glowing(Node* node) {
    // An overlay on a single mesh anywhere below the node is enough, so the search goes down
    // through the children and stops at the first one.
    if (auto* mi = dynamic_cast<MeshInstance3D*>(node); mi && mi->material_overlay) return true;
    for (const auto& c : node->children())
        if (glowing(c.get())) return true;
    return false;
}

TEST_F(Harness, CyclesWeaponsAndGlowLevels) {
    add_player();
    // The overlay's values are static, so those of an earlier test could otherwise be read as
    // results of this one.
    DebugOverlay::clear_values();
    auto* h = world->make_child<DebugEquipment>();
    h->model = player->model;
    run(DT);
    ASSERT_NE(h->weapon(), nullptr);
    EXPECT_EQ(player->model->weapon(), "sword");
    EXPECT_EQ(DebugOverlay::value("Arma"), "Espada");
    // The harness starts with the sword, so three steps go through the other two weapons and back
    // to it.
    const char* names[] = {"Arco", "Báculo", "Espada"};
    const char* kinds[] = {"bow", "staff", "sword"};
    for (int i = 0; i < 3; ++i) {
        h->next_weapon();
        run(DT);
        EXPECT_EQ(player->model->weapon(), kinds[i]);
        EXPECT_EQ(DebugOverlay::value("Arma"), names[i]);
        EXPECT_NE(h->weapon(), nullptr) << kinds[i];
    }
    // The level starts at 0 and goes to 7, 9 and round to 0 again.
    const int levels[] = {7, 9, 0};
    for (int level : levels) {
        h->next_glow();
        EXPECT_EQ(h->glow_level(), level);
    }
    EXPECT_EQ(DebugOverlay::value("Brillo"), "+0");
    // Back at level 0 the overlay has to be taken off, not just changed.
    EXPECT_FALSE(glowing(h->weapon()));
    // A new weapon glows at once at the level in force.
    h->next_glow();
    // No frame runs between this and the checks, so the new weapon must get its glow while it is
    // being made.
    h->next_weapon();
    EXPECT_EQ(DebugOverlay::value("Brillo"), "+7");
    EXPECT_TRUE(glowing(h->weapon()));
    EXPECT_TRUE(player->model->body()->material_overlay != nullptr);
}

TEST_F(Harness, KeysDriveTheHarnessAndArmourPiecesGlow) {
    add_player();
    auto* piece = player->model->make_child<MeshInstance3D>("Cap_Pieces");
    piece->mesh = Mesh::from_surface(primitives::box());
    // The name contains "_Pieces" but does not end with it, and the mesh is the same, so the name
    // alone decides that this one stays without glow.
    auto* other = player->model->make_child<MeshInstance3D>("Cap_Pieces_Old");
    other->mesh = piece->mesh;
    auto* h = world->make_child<DebugEquipment>();
    h->model = player->model;
    run(DT);
    // Both actions are pressed before a single frame, which has to handle the two of them.
    Input::instance().press_action(DebugEquipment::NEXT_WEAPON);
    Input::instance().press_action(DebugEquipment::NEXT_GLOW);
    run(DT);
    EXPECT_EQ(player->model->weapon(), "bow");
    EXPECT_EQ(h->glow_level(), 7);
    EXPECT_NE(piece->material_overlay, nullptr);
    EXPECT_EQ(other->material_overlay, nullptr);
}

TEST_F(Harness, WeaponModelsFollowTheTable) {
    struct Case {
        const char* kind;
        float scale;
        glm::vec3 rotation_deg;
    };
    // The staff differs from the others in both size and pose: it is turned -90 degrees about x.
    for (const Case& c : {Case{"sword", 0.2f, {0, 0, 0}}, Case{"bow", 0.2f, {0, 0, 0}}, Case{"staff", 0.75f, {-90, 0, 0}}}) {
        auto w = DebugEquipment::_make_weapon(c.kind);
        ASSERT_NE(w, nullptr) << c.kind;
        EXPECT_FLOAT_EQ(w->scale().x, c.scale) << c.kind;
        // The node keeps its rotation in radians, so the table's degrees are converted first.
        EXPECT_LT(glm::length(w->rotation() - glm::radians(c.rotation_deg)), 1e-4f) << c.kind;
    }
}

TEST_F(Harness, StaffIsTheWizardsStaffMeshAlone) {
    auto staff = DebugEquipment::_make_weapon("staff");
    ASSERT_NE(staff, nullptr);
    ASSERT_EQ(staff->children().size(), 1u);
    EXPECT_EQ(staff->children()[0]->name(), "Wizard_Staff");
    EXPECT_FLOAT_EQ(staff->scale().x, 0.75f);
    // An unknown kind gives null, so a caller has to test the result.
    EXPECT_EQ(DebugEquipment::_make_weapon("spoon"), nullptr);
}

TEST_F(Harness, DeathKeyTogglesAndKeysBindWhenMissing) {
    add_player();
    auto* h = world->make_child<DebugEquipment>();
    h->model = player->model;
    run(DT);
    // The harness has added the action to the input map by the end of its first frame.
    EXPECT_TRUE(Input::instance().map().has_action(DebugEquipment::NEXT_GLOW));
    h->toggle_death();
    // Each change is followed by a frame before the model is asked, and the second toggle must
    // bring it back to life.
    run(DT);
    EXPECT_TRUE(player->model->is_dead());
    h->toggle_death();
    run(DT);
    EXPECT_FALSE(player->model->is_dead());
}

}  // namespace
}  // namespace virla::dev
