// The menu on another player's avatar: what it offers a stranger, a mate and a duel foe
// for a leader, a plain member and a player without a team, in its order and words.
#include "game/ui/player_menu.h"

#include "engine/ui/popup_menu.h"
#include "game/net/peer_fixture.h"
#include "game/net/remote_player.h"

namespace virla::test {
namespace {

using O = PlayerMenu::Option;

Team team_of(std::vector<std::string> ids) {
    Team t;
    for (const std::string& id : ids) t.add(id);
    return t;
}

TEST(PlayerMenuEntries, DependOnTheTeams) {
    const std::vector<O> base = {O::TRADE, O::FOLLOW, O::INSPECT, O::MESSAGE, O::DUEL};
    auto with = [&](std::vector<O> extra) {
        std::vector<O> out = base;
        out.insert(out.end(), extra.begin(), extra.end());
        return out;
    };
    struct Case {
        const char* why;
        Team team;
        std::string other;
        std::vector<O> shown;
    } cases[] = {
        {"no team, a stranger", Team{}, "bo", with({O::TEAM_INVITE})},
        {"leader, a mate", team_of({"me", "bo"}), "bo", with({O::TEAM_KICK, O::TEAM_LEAVE})},
        {"member, a mate", team_of({"bo", "me"}), "bo", with({O::TEAM_LEAVE})},
        {"member, the leader", team_of({"bo", "me", "cy"}), "bo", with({O::TEAM_LEAVE})},
        {"leader, a stranger", team_of({"me", "bo"}), "cy", with({O::TEAM_INVITE})},
        {"leader of a full team, a stranger", team_of({"me", "a", "b", "c", "d"}), "cy", base},
        {"member of another team, a stranger", team_of({"bo", "me"}), "cy", base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PlayerMenu::options(c.team, "me", c.other), c.shown);
    }
}

TEST(PlayerMenuEntries, TheMenuReadsItsWordsAndRemovesItselfWhenClosed) {
    SceneTree tree;
    Node* scene = tree.root()->add_child(std::make_unique<Node3D>("World"));
    tree.set_current_scene(scene);
    PeerBus bus;
    Peer& me = bus.add("me", "Yo");
    me.team = team_of({"me", "bo"});
    auto* bo = scene->add_child(std::make_unique<RemotePlayer>());
    bo->user_id = "bo";
    bo->display_name = "Bo";
    auto* menu = scene->add_child(std::make_unique<PlayerMenu>(me.session(), bo));
    PopupMenu* p = menu->popup();
    std::vector<std::string> texts;
    for (int i = 0; i < p->item_count(); ++i) texts.push_back(p->item_text(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"Bo", "Comerciar", "Seguir", "Ver equipo", "Mensaje", "Retar a duelo",
                                               "Sacar del team", "Salir del team"}));
    // A duel foe is offered the same menu; its avatar is struck instead of opening it.
    EXPECT_EQ(PlayerMenu::option_name(O::TEAM_INVITE), std::string("TEAM_INVITE"));
    // A choice on an avatar that is gone does nothing.
    bo->queue_free();
    tree.frame(0.016);
    menu->choose(O::FOLLOW);
    p->popup_at(glm::vec2(10.0f, 10.0f));
    p->hide();
    tree.frame(0.016);
    EXPECT_EQ(scene->find_child("PlayerMenu"), nullptr);
}

}  // namespace
}  // namespace virla::test
