// The quest dialog's faces: a giver's offers, quests under way, ready and done,
// and the quest log's lists with the two-click abandon.
#include <gtest/gtest.h>

#include "core/defs/quest_def.h"
#include "core/rules/formulas.h"
#include "engine/ui/button.h"
#include "core/util/format.h"
#include "game/ui/quest_dialog.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"
#include "inventory_fixture.h"

namespace virla {
namespace {

using Entry = QuestDialog::Entry;

// Runs the dialog on a fresh level-1 character and mostly checks entries(), the list of rows the
// window is built from, instead of reading labels.
class QuestDialogTest : public test::InventoryFixture {
protected:
    // The giver is set before the node enters the tree, so the dialog already knows whose quests
    // to list when it first builds; the frame lets that happen. An empty giver id makes it the
    // quest log.
    QuestDialog* dialog(const std::string& giver) {
        auto d = std::make_unique<QuestDialog>();
        d->set_giver_id(giver);
        QuestDialog* out = scene->add_child(std::move(d));
        frame();
        return out;
    }
    const QuestDef& quest(const std::string& id) { return *registry->quests.get(id); }
    std::string reward(const std::string& id) {
        const QuestDef& q = quest(id);
        return QuestDialog::reward_text(q);
    }
};

TEST_F(QuestDialogTest, GoalAndRewardTexts) {
    const QuestDef& rats = quest("ratas_del_granero");
    // The XP comes from the same formula as the game, so tuning the curve does not break the text
    // check. The gold, the potions and the goal are literals and follow the shipped quest.
    const int64_t xp = Formulas::quest_xp(cfg(), rats.reward_xp, rats.level);
    EXPECT_EQ(QuestDialog::reward_text(rats), strf("Recompensa: %d XP · 30 de oro · Savia curativa ×3", {xp}));
    EXPECT_EQ(QuestDialog::goal_text(rats, character()), "Objetivo: 8 × Rastrero");
    // Twelve kills are stored against a goal of eight, and the text shows 8/8: the count is capped
    // for display. Before the quest was active the same call gave no counter at all.
    character().quests.active["ratas_del_granero"] = 12;
    EXPECT_EQ(QuestDialog::goal_text(rats, character()), "Objetivo: 8 × Rastrero (8/8)");
    const QuestDef& king = quest("rey_rastrero");
    // A boss goal carries the marker, and since this quest is not active there is no progress to
    // show, hence no slash.
    EXPECT_NE(QuestDialog::goal_text(king, character()).find("(jefe)"), std::string::npos);
    EXPECT_EQ(QuestDialog::goal_text(king, character()).find("/"), std::string::npos);
}

TEST_F(QuestDialogTest, GiverStatesOfferUnderWayReadyDone) {
    QuestDialog* d = dialog("guardia_roble");
    // Offer.
    auto e = d->entries();
    ASSERT_GE(e.size(), 1u);
    EXPECT_EQ(e[0].quest_id, "ratas_del_granero");
    EXPECT_EQ(e[0].action, "accept");
    EXPECT_EQ(e[0].button, "Aceptar");
    EXPECT_EQ(e[0].status, "Objetivo: 8 × Rastrero");
    EXPECT_EQ(e[0].body, quest("ratas_del_granero").text);
    ASSERT_NE(d->button_for("ratas_del_granero"), nullptr);
    // Accepting through the button: logged, saved, rebuilt.
    int changes = 0;
    bus.quests_changed.connect([&] { ++changes; });
    frame();
    click(d->button_for("ratas_del_granero"));
    EXPECT_TRUE(character().quests.is_active("ratas_del_granero"));
    EXPECT_TRUE(logged("[quest] aceptada ratas_del_granero"));
    EXPECT_EQ(changes, 1);
    // Under way.
    character().quests.active["ratas_del_granero"] = 3;
    // No signal was sent after the count was written, so this shows that entries() works from the
    // character's current state. A quest under way has no action, as there is nothing to press
    // yet.
    e = d->entries();
    EXPECT_EQ(e[0].status, "Objetivo: 8 × Rastrero (3/8)");
    EXPECT_EQ(e[0].action, "");
    // A kill that completes it moves it to the hand-in group at once.
    character().quests.active["ratas_del_granero"] = 8;
    // Stands in for the notice a kill would send. entries() needs no signal, but the widgets do,
    // and button_for() below looks for a real button.
    bus.quests_changed.emit();
    e = d->entries();
    EXPECT_EQ(e[0].status, "¡Cumplida!");
    EXPECT_EQ(e[0].action, "turn_in");
    EXPECT_EQ(e[0].button, "Entregar");
    EXPECT_EQ(e[0].body, quest("ratas_del_granero").done_text);
    EXPECT_NE(d->button_for("ratas_del_granero"), nullptr);
    // Done, and the next one needs a higher level.
    character().quests.turn_in(quest("ratas_del_granero"));
    e = d->entries();
    // With nothing to offer, the list is one loose line that belongs to no quest, followed by a
    // muted hint naming the next quest and its level.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].loose);
    EXPECT_EQ(e[0].status, "Por ahora no tengo misiones para vos. Volvé más adelante.");
    EXPECT_EQ(e[1].status, "Más adelante, en el nivel 2: Zorros en el gallinero");
    EXPECT_EQ(e[1].status_color, UiTheme::TEXT_MUTED);
    // Levelling up adds the quest the new level opens.
    character().set_level(cfg(), 2);
    e = d->entries();
    EXPECT_EQ(e[0].quest_id, "zorros_gallinero");
    EXPECT_EQ(e[0].action, "accept");
}

TEST_F(QuestDialogTest, LogListsAndTally) {
    QuestDialog* log = dialog("");
    auto e = log->entries();
    // With no quests the log has a message, a hint about which givers have work, and the tally.
    // The tally is read with back(), so more rows in between would not upset the check, and its
    // total comes from the registry.
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].status,
              "No tenés misiones. Los guardias de las salidas de la aldea dan misiones: buscá el ! dorado arriba de su nombre.");
    EXPECT_EQ(e[1].status, "Tienen misiones para tu nivel: Roble (Guardia de la empalizada)");
    EXPECT_EQ(e.back().status, strf("Entregadas: 0 de %d", {static_cast<int64_t>(registry->quests.size())}));

    character().set_level(cfg(), 3);
    character().quests.accept(quest("ratas_del_granero"));
    character().quests.accept(quest("sombras_del_camino"));
    // Six kills finish this quest while the other stays at 0, so one list shows both wordings. The
    // finished one has an empty action in the log: handing in is done at the giver's own dialog.
    character().quests.active["sombras_del_camino"] = 6;
    e = log->entries();
    EXPECT_EQ(e[0].quest_id, "ratas_del_granero");
    EXPECT_EQ(e[0].status, "Objetivo: 8 × Rastrero (0/8)\nEntregala a Roble (Guardia de la empalizada)");
    EXPECT_EQ(e[0].button, "Dejar");
    EXPECT_EQ(e[1].quest_id, "sombras_del_camino");
    EXPECT_EQ(e[1].status, "¡Cumplida! Entregala a Abuela Miel (La que más sabe de la aldea)");
    EXPECT_EQ(e[1].action, "");
}

TEST_F(QuestDialogTest, AbandonTakesTwoClicksOnTheSameQuest) {
    character().set_level(cfg(), 3);
    character().quests.accept(quest("ratas_del_granero"));
    character().quests.accept(quest("sombras_del_camino"));
    QuestDialog* log = dialog("");
    // The first call only marks the quest and changes its button to the question. Asking for
    // another quest moves the mark there and drops neither; only a repeated call for the marked
    // quest removes it, and that clears the mark.
    log->abandon("ratas_del_granero");
    EXPECT_EQ(log->pending_abandon(), "ratas_del_granero");
    EXPECT_EQ(log->entries()[0].button, "¿La dejás? Sí, dejarla");
    log->abandon("sombras_del_camino");
    EXPECT_TRUE(character().quests.is_active("ratas_del_granero"));
    EXPECT_TRUE(character().quests.is_active("sombras_del_camino"));
    EXPECT_EQ(log->pending_abandon(), "sombras_del_camino");
    log->abandon("sombras_del_camino");
    EXPECT_FALSE(character().quests.is_active("sombras_del_camino"));
    EXPECT_TRUE(logged("[quest] dejada sombras_del_camino"));
    EXPECT_EQ(log->pending_abandon(), "");
}

TEST_F(QuestDialogTest, AGiverOpensItsDialogThatClosesWhenThePlayerWalksAway) {
    // Must come before interact(): the giver only announces that it was used, and this listener is
    // what opens the dialog.
    QuestDialog::listen_to_givers();
    auto g = std::make_unique<QuestGiver>("Roble");
    g->giver_id = "guardia_roble";
    QuestGiver* giver = scene->add_child(std::move(g));
    auto* player = scene->add_child(std::make_unique<Node3D>("Player"));
    // A plain node in the group is enough to act as the player. It starts at the same spot as the
    // giver, so the dialog stays open until the move further down.
    player->add_to_group("player");
    giver->interact();
    frame();
    ASSERT_NE(QuestDialog::shown(), nullptr);
    EXPECT_EQ(QuestDialog::shown()->giver_id(), "guardia_roble");
    EXPECT_FALSE(QuestDialog::shown()->is_log());
    // The log replaces it.
    QuestDialog::toggle_log(scene);
    frame();
    EXPECT_TRUE(QuestDialog::shown()->is_log());
    // The log has no giver to walk away from, so the giver's dialog is brought back before the
    // player moves.
    giver->interact();
    frame();
    // Half a unit past the limit: the giver stands at the origin, so the distance is exactly this
    // x value. The next frame notices it and closes the dialog.
    player->set_position(glm::vec3(giver->reach() + QuestDialog::WALK_AWAY + 0.5f, 0.0f, 0.0f));
    frame();
    EXPECT_EQ(QuestDialog::shown(), nullptr);
}

TEST_F(QuestDialogTest, TheQuestsKeyTogglesTheLog) {
    QuestDialog::toggle_log(scene);
    frame();
    ASSERT_NE(QuestDialog::shown(), nullptr);
    EXPECT_TRUE(QuestDialog::shown()->is_log());
    // The second call closes at once, with no frame needed before shown() is null.
    QuestDialog::toggle_log(scene);
    EXPECT_EQ(QuestDialog::shown(), nullptr);
}

}  // namespace
}  // namespace virla
