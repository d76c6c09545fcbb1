// The HUD layer's reactions to the bus: banners, gains of picked-up loot and the fallen
// screen with its countdown; the widgets it builds and the covers it sets.
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/rules/character_state.h"
#include "engine/input/input.h"
#include "engine/platform/launch_args.h"
#include "engine/ui/label.h"
#include "game/hud/minimap.h"
#include "game/hud/player_frame.h"
#include "game/hud/quest_tracker.h"
#include "game/hud/skill_bar.h"
#include "game/hud/target_frame.h"
#include "game/ui/touch_controls.h"
#include "hud_fixture.h"

namespace virla::test {
namespace {

// Adds the HUD to the bare fight world before each test. A test that must change the launch setup
// before the HUD exists builds on HudWorld instead.
class HudLayer : public HudWorld {
protected:
    void SetUp() override {
        // The base comes first: it creates the world and player that add_hud takes.
        HudWorld::SetUp();
        hud = add_hud(f->world, f->player);
        frame();
        frame();
    }
    // Borrowed pointer: the fixture never deletes it, and it must not be used once TearDown has
    // released the world.
    HUD* hud = nullptr;
};

// The covers are compared by index, so adding or reordering one in the HUD means updating this
// list.
TEST_F(HudLayer, BuildsItsWidgetsOnceWithTheCovers) {
    EXPECT_EQ(hud->name(), "HUD");
    EXPECT_EQ(hud->layer(), 2);
    auto* bar = dynamic_cast<SkillBar*>(f->world->find_child("SkillBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->layer(), 1);
    ASSERT_NE(hud->world_text(), nullptr);
    // Code that asks for the active world text must get the HUD's own canvas.
    EXPECT_EQ(WorldText::active(), hud->world_text());
    const auto& covers = hud->world_text()->covers;
    ASSERT_EQ(covers.size(), 4u);
    EXPECT_EQ(covers[0].get(), hud->player_frame());
    EXPECT_EQ(covers[1].get(), hud->target_frame());
    EXPECT_EQ(covers[2].get(), hud->minimap());
    EXPECT_EQ(covers[3].get(), hud->quest_tracker());
    // Without touch support and without "touch=1" there are no touch controls.
    EXPECT_FALSE(TouchControls::wanted());
    EXPECT_EQ(f->world->find_child("TouchControls"), nullptr);
    EXPECT_FALSE(hud->banner()->is_visible());
    EXPECT_FALSE(hud->fallen()->is_visible());
}

// Runs on HudWorld because "touch=1" has to be set before add_hud; HudLayer would already have
// built its HUD without it.
TEST_F(HudWorld, WithTouchPlayTheTouchControlsSitBesideTheHud) {
    LaunchArgs::set(std::vector<std::string>{"touch=1"});
    HUD* h = add_hud(f->world, f->player);
    frame();
    frame();
    auto* touch = dynamic_cast<TouchControls*>(f->world->find_child("TouchControls"));
    // Cleared before the first ASSERT, which can leave the test early; otherwise the argument and
    // the mouse emulation would stay on for later tests in the same process.
    LaunchArgs::set(std::vector<std::string>{});
    Input::instance().set_emulate_touch_from_mouse(false);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->parent(), h->parent());
    EXPECT_EQ(touch->player.get(), f->player);
    // The quest list under the minimap moves clear of the touch buttons.
    CharacterState& ch = *f->state->character;
    // Three quests make the list long enough to reach towards the buttons. The stop condition
    // counts the active quests, not the attempts to accept one.
    for (const auto& [id, quest] : f->registry.quests) {
        ch.quests.accept(*quest);
        if (ch.quests.active.size() >= 3) break;
    }
    f->bus.quests_changed.emit();
    frame();
    frame();
    gui->layout(true);
    QuestTracker* tracker = h->quest_tracker();
    ASSERT_FALSE(tracker->line_texts().empty());
    // Grows into the box around the visible lines. Lines at (1000, 200) sized 200 x 20 and at
    // (1010, 224) sized 180 x 20 give (1000, 200) sized 200 x 44.
    Rect2 lines;
    bool first = true;
    for (const auto& c : tracker->find_child("Lines")->children())
        if (auto* l = dynamic_cast<Control*>(c.get()); l && l->is_visible()) {
            const Rect2 r = l->global_rect();
            // The first line replaces the default rectangle instead of merging with it, since
            // merging would stretch the box to a place where no line is.
            if (first) {
                lines = r;
            } else {
                const glm::vec2 a = glm::min(lines.position, r.position), b = glm::max(lines.end(), r.end());
                lines = Rect2(a, b - a);
            }
            first = false;
        }
    for (const char* action : {"interact", "attack", "dodge"}) {
        const Rect2 b = touch->button(action)->global_rect();
        EXPECT_FALSE(lines.intersects(b)) << action << ": lines " << lines.position.x << "," << lines.position.y << " "
                                          << lines.size.x << "x" << lines.size.y;
    }
    // Still on the right side, under the minimap.
    EXPECT_GT(lines.position.x, 640.0f);
    // Screen y grows downwards, so a top edge at or past the minimap's end lies below it.
    EXPECT_GE(lines.position.y, h->minimap()->global_rect().end().y);
}

// Both signals arrive with no frame between them, so the second has to replace the first rather
// than queue behind it.
TEST_F(HudLayer, TwoLevelUpsShowOnlyTheLastBanner) {
    f->bus.level_up.emit(2);
    f->bus.level_up.emit(3);
    EXPECT_EQ(hud->banner_title()->text(), "¡Nivel 3!");
    EXPECT_EQ(hud->banner_subtitle()->text(), "Vida y maná al máximo");
    EXPECT_TRUE(hud->banner()->is_visible());
    run(0.5);
    EXPECT_NEAR(hud->banner()->opacity(), 1.0f, 1e-3f);
    EXPECT_NEAR(hud->banner()->scale().x, 1.0f, 1e-3f);
    // 174 more frames. Together with the 0.5 s above, the banner must be gone 3.4 s after the
    // signals.
    run(2.2 + 0.6 + 0.1);
    EXPECT_FALSE(hud->banner()->is_visible());
}

TEST_F(HudLayer, QuestBannerNamesTheGiverOrNothing) {
    const auto& q = *f->registry.quests.begin();
    f->bus.quest_completed.emit(q.first);
    EXPECT_EQ(hud->banner_title()->text(), "¡Misión cumplida!");
    auto giver = f->registry.quest_givers.get(q.second->giver);
    ASSERT_TRUE(giver);
    EXPECT_EQ(hud->banner_subtitle()->text(), "Volvé con " + giver->name + " (" + giver->title + ")");
    // An unknown quest still gets the banner, but the giver's line from the previous one must be
    // cleared.
    f->bus.quest_completed.emit("no_such_quest");
    EXPECT_EQ(hud->banner_title()->text(), "¡Misión cumplida!");
    EXPECT_EQ(hud->banner_subtitle()->text(), "");
}

TEST_F(HudLayer, TechniqueWithoutAKeyTellsWhereKeysAreChosen) {
    // A technique the character has not put on any key.
    std::string id;
    // Takes the first skill with no key of its own. Combos are skipped, and the ASSERT below
    // catches data that holds no such skill.
    for (const auto& [sid, s] : f->registry.skills)
        if (s->key < 0 && s->type != "combo") {
            id = sid;
            break;
        }
    ASSERT_FALSE(id.empty());
    f->bus.skill_learned.emit(id);
    EXPECT_EQ(hud->banner_title()->text(), "¡" + f->registry.skills.get(id)->name + "!");
    EXPECT_EQ(hud->banner_subtitle()->text(), "Técnica nueva · elegí su tecla en T → Técnicas");
    const std::string before = hud->banner_title()->text();
    // Unlike an unknown quest, an unknown skill leaves the banner as it was.
    f->bus.skill_learned.emit("no_such_skill");
    EXPECT_EQ(hud->banner_title()->text(), before);
}

TEST_F(HudLayer, PickedUpLootRisesOverThePlayer) {
    WorldText* w = hud->world_text();
    auto def = f->registry.items.get("potion_hp_sap");
    ASSERT_TRUE(def);
    // The signal carries gold and an item together, yet one number appears and it tells the gold.
    f->bus.loot_picked.emit(25, ItemInstance::make(def));
    ASSERT_EQ(w->numbers().size(), 1u);
    EXPECT_EQ(w->numbers().back().text, "+25 de oro");
    EXPECT_EQ(w->numbers().back().kind, "gain");
    auto one = ItemInstance::make(def);
    // With zero gold the item is named instead; a stack of more than one adds its count, as the ×3
    // below shows.
    f->bus.loot_picked.emit(0, one);
    EXPECT_EQ(w->numbers().back().text, "+ " + one->display_name());
    f->bus.loot_picked.emit(0, ItemInstance::make(def, "common", 3));
    EXPECT_EQ(w->numbers().back().text, "+ " + one->display_name() + " ×3");
    // Successive gains over the player wait their turn.
    EXPECT_NEAR(w->numbers().back().age, -0.9, 1e-6);
}

TEST_F(HudLayer, FallenScreenCountsDownThenWaits) {
    // Set before the death signal, so that the countdown starts from a known 3 s whatever the data
    // holds.
    f->registry.progression->respawn_delay = 3.0;
    f->player->combat->death_xp_lost = 0;
    f->bus.player_died.emit();
    EXPECT_TRUE(hud->fallen()->is_visible());
    EXPECT_EQ(hud->fallen_detail()->text(), "Volvés a la aldea en 3…");
    // STOP keeps mouse input from reaching the controls behind the screen.
    EXPECT_EQ(hud->fallen()->mouse_filter(), MouseFilter::STOP);
    run(0.9);
    EXPECT_NEAR(hud->fallen()->opacity(), 1.0f, 1e-3f);
    EXPECT_FALSE(hud->world_text()->is_visible());
    // The checks fall at 1.1, 2.1 and 3.1 s after death, just past each whole second. Seconds are
    // rounded up: 1.9 s left reads 2 and 0.9 s left reads 1.
    run(0.2);
    EXPECT_EQ(hud->fallen_detail()->text(), "Volvés a la aldea en 2…");
    run(1.0);
    EXPECT_EQ(hud->fallen_detail()->text(), "Volvés a la aldea en 1…");
    run(1.0);
    // Once the delay has run out the number goes, and the screen stays until the respawn signal.
    EXPECT_EQ(hud->fallen_detail()->text(), "Volvés a la aldea…");
    f->bus.player_respawned.emit();
    run(0.6);
    EXPECT_FALSE(hud->fallen()->is_visible());
    EXPECT_TRUE(hud->world_text()->is_visible());
    EXPECT_NEAR(hud->world_text()->opacity(), 1.0f, 1e-3f);
}

TEST_F(HudLayer, DeathWithLostExperienceInTheFrostLand) {
    f->registry.progression->respawn_delay = 5.0;
    f->player->combat->death_xp_lost = 140;
    // The player is moved before the signal because the text is read straight after it, with no
    // frame in between. The place of death picks the refuge over the village.
    f->player->set_position(SnowLand::CENTER + glm::vec3(10.0f, 0.0f, 0.0f));
    f->bus.player_died.emit();
    EXPECT_EQ(hud->fallen_detail()->text(), "Perdiste 140 de experiencia\nVolvés al Refugio en 5…");
}

TEST_F(HudLayer, TargetFrameFollowsTheTargetAndItsTrail) {
    Mob* mob = add_mob("zorro", 30, {4, 0, 0});
    TargetFrame* tf = hud->target_frame();
    EXPECT_FALSE(tf->is_visible());
    f->bus.target_changed.emit(mob);
    frame();
    EXPECT_TRUE(tf->is_visible());
    EXPECT_EQ(tf->name_label()->text(), mob->display_name);
    EXPECT_FLOAT_EQ(tf->fraction(), 1.0f);
    // Integer division may drop half a point of health, which the 0.02 tolerance below absorbs.
    mob->hp = mob->max_hp / 2;
    frame();
    const float half = tf->fraction();
    EXPECT_NEAR(half, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(tf->trail(), 1.0f);
    // About 0.32 s since the hit, still inside the wait; the next 0.2 s pass it and the trail
    // starts to fall.
    run(0.3);
    EXPECT_FLOAT_EQ(tf->trail(), 1.0f) << "the trail waits 0.35 s";
    run(0.2);
    EXPECT_LT(tf->trail(), 1.0f);
    run(1.0);
    EXPECT_FLOAT_EQ(tf->trail(), half);
    // Healing moves the trail with the health at once.
    mob->hp = mob->max_hp;
    frame();
    EXPECT_FLOAT_EQ(tf->trail(), 1.0f);
    // A player level-up recolours the badge without a new target.
    const Color before = tf->badge_color();
    // Only the character's level changes and the test sends no signal, so the frame has to notice
    // it while updating.
    f->state->character->set_level(*f->registry.progression, 1);
    frame();
    EXPECT_NE(tf->badge_color(), before);
    // The mob is destroyed while still the target; the pointer is dead from here on, and the
    // target frame must hide by itself.
    mob->free_now();
    frame();
    EXPECT_FALSE(tf->is_visible());
}

TEST_F(HudLayer, PlayerFrameNamesTheCharacterAndCountsPhotos) {
    PlayerFrame* pf = hud->player_frame();
    EXPECT_EQ(pf->name_label()->text(), "Miso");
    const std::string sub = pf->sub_label()->text();
    const std::string path = f->state->character->main_path();
    // A character without a main path shows the fallback text; a path missing from TREE_NAMES
    // would make at() throw.
    const std::string virla = path.empty() ? PlayerFrame::NO_PATH : PlayerFrame::TREE_NAMES.at(path);
    EXPECT_EQ(sub, virla + " · " + std::to_string(f->state->character->gold) + " de oro");
    run(0.5);
    EXPECT_GE(pf->photos_taken(), 1);
    // Taking a photo starts a long wait for the next one, still above 19 s here.
    EXPECT_GT(pf->photo_wait(), 19.0);
    f->bus.item_equipped.emit("head");
    // Changed equipment cuts that wait to 0.3 s. The comparison is exact because no frame has run
    // since the signal.
    EXPECT_DOUBLE_EQ(pf->photo_wait(), 0.3);
    // The photo camera frames the head from the front, within its far plane.
    const float d = glm::length(pf->photo_camera()->global_position() - f->player->global_position());
    EXPECT_LT(d, 3.0f);
}

}  // namespace
}  // namespace virla::test
