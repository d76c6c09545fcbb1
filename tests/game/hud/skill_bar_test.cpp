// The skill bar: slot colours, cooldown seconds and the ready flash, potions, orbs,
// the experience bar, toasts and the key labels.
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/label.h"
#include "game/hud/skill_bar.h"
#include "game/ui/talent_window.h"
#include "hud_fixture.h"

namespace virla::test {
namespace {

// Puts the skill bar into a simulated HUD world, pushes the player's combat and character state
// around directly, and reads back what the bar shows. Fixture tests follow one path: change state,
// advance with frame() or run(), then inspect labels, orbs and the self-modulate colours that
// carry slot state. SetUp has to add the HUD before it looks up the bar, and teaches the blade
// skills before two frames let the bar pick them up. The one test without the fixture checks the
// static colour packing and the icon table.
class SkillBarTest : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        add_hud(f->world, f->player);
        bar = dynamic_cast<SkillBar*>(f->world->find_child("SkillBar"));
        teach_blade();
        frame();
        frame();
    }
    // Gives the first slot of kind "skill" that holds a skill, or null when none does, so callers
    // assert before use. The pointer aims into the bar's own slots, which is why later frames can
    // be read through it.
    SkillBar::Slot const* first_skill() const {
        for (const auto& s : bar->slots())
            if (s.kind == "skill" && s.skill) return &s;
        return nullptr;
    }
    SkillBar* bar = nullptr;
};

TEST(SkillBarTables, SlotColourCarriesTheState) {
    // Red is the cooldown share clamped to 1 (1.7 becomes 1.0), green is the icon index over 64
    // (16 gives 0.25), and blue adds 0.5 for an unusable slot to a quarter of the flash (0.5 gives
    // 0.125).
    const Color c = SkillBar::slot_color(1.7, 16, true, 0.5);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(c.b, 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(SkillBar::slot_color(-1.0, 0, false, 3.0).r, 0.0f);
    // A flash of 3.0 clamps to 1 and yields 0.25, so a flash alone never reaches the 0.5 that
    // marks an unusable slot.
    EXPECT_FLOAT_EQ(SkillBar::slot_color(0.0, 0, false, 3.0).b, 0.25f);
    EXPECT_EQ(SkillBar::icon_of("frost_nova"), 6);
    EXPECT_EQ(SkillBar::icon_of("no_such_skill"), 0);
    EXPECT_EQ(SkillBar::ICONS.size(), 46u);
}

TEST_F(SkillBarTest, CooldownSecondsAndTheReadyFlash) {
    const SkillBar::Slot* s = first_skill();
    ASSERT_NE(s, nullptr) << "the played character has a skill on a key";
    auto* c = f->player->combat;
    // Full mana keeps the unusable half out of the blue channel, so the blue read further down
    // comes from the flash alone.
    c->mp = c->mp_max();
    c->cooldowns[s->skill->id] = 7.3;
    frame();
    // Seconds round up: a little under 7.3 still reads 8.
    EXPECT_EQ(s->seconds->text(), "8");
    EXPECT_GT(s->control->self_modulate().r, 0.0f);
    c->cooldowns[s->skill->id] = 0.04;
    frame();
    // The last few hundredths show no number, where plain rounding up would give 1.
    EXPECT_EQ(s->seconds->text(), "");
    c->cooldowns[s->skill->id] = 0.0;
    frame();
    // The flash starts at 1 in the frame that sees the cooldown end and already loses DT in that
    // same frame.
    EXPECT_NEAR(s->flash, 1.0 - DT / SkillBar::FLASH_TIME, 1e-6);
    EXPECT_GT(s->control->self_modulate().b, 0.2f);
    run(0.5);
    EXPECT_DOUBLE_EQ(s->flash, 0.0);
    EXPECT_FLOAT_EQ(s->control->self_modulate().r, 0.0f);
    // Short of mana the slot looks unusable.
    c->mp = 0;
    frame();
    // A skill that costs nothing stays usable with no mana, so the check applies only when there
    // is a cost.
    if (s->skill->mana_cost > 0) {
        EXPECT_GE(s->control->self_modulate().b, 0.5f);
    }
}

TEST_F(SkillBarTest, PotionsShareOneCooldownAndShowTheirCount) {
    auto* c = f->player->combat;
    c->potion_cooldown = f->registry.progression->potion_cooldown * 0.5;
    frame();
    int potions = 0;
    for (const auto& s : bar->slots()) {
        if (s.kind != "potion") continue;
        ++potions;
        // Half of the configured cooldown is left, so each potion slot reads 0.5; the tolerance
        // covers the frame that has just passed.
        EXPECT_NEAR(s.control->self_modulate().r, 0.5f, 0.02f);
        EXPECT_EQ(s.corner->text(), std::to_string(c->potion_count(s.id)));
        // An empty stock sets the same blue half as missing mana does.
        if (c->potion_count(s.id) == 0) {
            EXPECT_GE(s.control->self_modulate().b, 0.5f);
        }
    }
    // Without this count the loop would pass even if the bar had no potion slots.
    EXPECT_EQ(potions, 2);
    EXPECT_EQ(bar->slots()[5].key_label->text(), "Q");
    EXPECT_EQ(bar->slots()[6].key_label->text(), "E");
    EXPECT_EQ(bar->slots()[0].key_label->text(), "1");
}

TEST_F(SkillBarTest, OrbsEaseTowardTheirFillAndFlashOnAHit) {
    auto* c = f->player->combat;
    c->hp = c->hp_max() / 2;
    frame();
    // One frame after health drops to half, the orb is still on its way from 1.0 to 0.5.
    EXPECT_GT(bar->health_fill(), 0.5f);
    EXPECT_LT(bar->health_fill(), 1.0f);
    run(1.0);
    EXPECT_NEAR(bar->health_fill(), 0.5f, 0.01f);
    // Only the bus signal is sent and health stays as it is, so the flash must come from the
    // signal.
    f->bus.player_damaged.emit(5);
    frame();
    EXPECT_GT(bar->health_orb()->self_modulate().b, 0.9f);
    EXPECT_FLOAT_EQ(bar->mana_orb()->self_modulate().g, 1.0f);
    run(0.5);
    EXPECT_FLOAT_EQ(bar->health_orb()->self_modulate().b, 0.0f);
}

TEST_F(SkillBarTest, ExperienceBarTextAndMaximumLevel) {
    auto& ch = *f->state->character;
    const auto& cfg = *f->registry.progression;
    ch.set_level(cfg, 10);
    ch.xp = 10;
    frame();
    const int64_t next = std::max<int64_t>(1, Formulas::xp_next(cfg, ch.level));
    EXPECT_EQ(bar->xp_label()->text(), "Nivel " + std::to_string(ch.level) + " · 10 / " + std::to_string(next) +
                                           " de experiencia");
    // At the top level the label drops the experience counts and the bar reads full.
    ch.set_level(cfg, cfg.max_level);
    frame();
    EXPECT_EQ(bar->xp_label()->text(), "Nivel " + std::to_string(cfg.max_level) + " · nivel máximo");
    EXPECT_FLOAT_EQ(bar->xp_bar()->self_modulate().r, 1.0f);
}

TEST_F(SkillBarTest, ANewMessageReplacesTheToastAndRestartsItsStay) {
    f->player->combat->say("uno");
    run(1.0);
    f->player->combat->say("dos");
    // The text changes inside say(), before another frame runs.
    EXPECT_EQ(bar->toast_label()->text(), "dos");
    // At this point 2.2 s have passed since "uno" but only 1.2 s since "dos". A message is gone by
    // 1.8 s, as the last check shows, so a stay that had not restarted would already be over.
    run(1.2);
    EXPECT_TRUE(bar->toast()->is_visible());
    EXPECT_NEAR(bar->toast()->opacity(), 1.0f, 1e-4f);
    run(0.6);
    EXPECT_FALSE(bar->toast()->is_visible());
}

TEST_F(SkillBarTest, SwitchingTheWeaponShowsTheOtherTreeNextFrame) {
    const std::string before = bar->shown_tree();
    f->player->model->set_weapon("bow");
    frame();
    EXPECT_EQ(bar->shown_tree(), f->player->combat->weapon_tree());
    // The bow may map to the tree already shown, so a difference is demanded only when the weapon
    // tree really changed.
    if (f->player->combat->weapon_tree() != before) {
        EXPECT_NE(bar->shown_tree(), before);
    }
}

TEST_F(SkillBarTest, KeyLabelsFollowARebinding) {
    // The input map is one shared instance, so the test puts the old binding back, or erases the
    // action it added, to keep other tests unaffected.
    InputMap& map = InputMap::instance();
    const bool had = map.has_action("skill_1");
    const std::vector<InputBinding> before = had ? map.action_events("skill_1") : std::vector<InputBinding>{};
    if (!had) map.add_action("skill_1");
    map.set_action_events("skill_1", {InputBinding::key(key::Z)});
    run(0.3);
    EXPECT_EQ(bar->slots()[0].key_label->text(), "Z");
    if (had) {
        map.set_action_events("skill_1", before);
    } else {
        map.erase_action("skill_1");
    }
    run(0.3);
    // The label returns to "1" on either path, including the one where the action no longer
    // exists.
    EXPECT_EQ(bar->slots()[0].key_label->text(), "1");
}

TEST_F(SkillBarTest, OnlySkillsOfTheWeaponTreeOrSupportSkillsDropOnAKey) {
    const std::string tree = bar->shown_tree();
    // Picks one sample of each sort from the registry: a foreign non-support skill, a foreign
    // support skill and a technique of the shown tree. Only the first must exist; the others are
    // checked when found.
    std::string other, support, own;
    for (const auto& [id, s] : f->registry.skills) {
        if (s->tree != tree && !s->is_support() && other.empty()) other = id;
        if (s->tree != tree && s->is_support() && support.empty()) support = id;
        if (s->tree == tree && s->is_technique() && own.empty()) own = id;
    }
    ASSERT_FALSE(other.empty());
    Control* slot = bar->slots()[2].control;
    // The drag data the talent window's technique rows give.
    auto drag = [&tree](const std::string& id) {
        // Every drag names the shown tree, even for a foreign skill, so a refusal has to come from
        // the skill's own tree and not from the drag data.
        return DragData::make(TalentWindow::SKILL_DRAG, Json{{"skill", id}, {"tree", tree}});
    };
    if (!own.empty()) {
        ASSERT_TRUE(slot->can_drop_data({0, 0}, drag(own)));
        CharacterState& ch = *f->state->character;
        ch.learned_skills.push_back(own);
        slot->drop_data({0, 0}, drag(own));
        // The drop is stored in the character under the tree and the slot's key.
        EXPECT_EQ(ch.bar_skill(tree, bar->slots()[2].key, f->registry.skills), own);
    }
    EXPECT_FALSE(slot->can_drop_data({0, 0}, drag(other)));
    if (!support.empty()) {
        EXPECT_TRUE(slot->can_drop_data({0, 0}, drag(support)));
    }
    EXPECT_FALSE(slot->can_drop_data({0, 0}, DragData::make("inventory")));
}

}  // namespace
}  // namespace virla::test
