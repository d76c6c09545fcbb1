// The party frames: one per team mate whose avatar is in the world, in the session's order,
// gone within a quarter second of leaving, with the mate's name, level and bars, and a
// portrait first taken 0.3 s after the frame appears and then every 6 s.
#include "game/hud/party_frames.h"

#include <algorithm>

#include "core/util/format.h"
#include "engine/ui/label.h"
#include "game/net/remote_player.h"
#include "game/player/player_fixture.h"

namespace virla::test {
namespace {

class Party : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player();
        frames = world->add_child(std::make_unique<PartyFrames>());
        frames->mates = [this] {
            std::vector<RemotePlayer*> out;
            for (RemotePlayer* r : avatars)
                if (r && std::find(team.begin(), team.end(), r->user_id) != team.end()) out.push_back(r);
            return out;
        };
        for (const char* name : {"Ana", "Bo", "Cy"}) {
            CharacterPtr c = CharacterState::create(cfg(), name);
            c->set_level(cfg(), 4);
            auto* r = world->add_child(std::make_unique<RemotePlayer>());
            r->setup(std::string("id-") + name, name, c->to_dict());
            avatars.push_back(r);
        }
    }
    PartyFrames* frames = nullptr;
    std::vector<RemotePlayer*> avatars;
    std::vector<std::string> team;
};

TEST_F(Party, OneFramePerMatePresentInOrder) {
    run(0.3);
    EXPECT_TRUE(frames->frames().empty());
    team = {"id-Ana", "id-Bo", "id-Cy", "id-Nadie"};
    run(0.3);
    EXPECT_EQ(frames->order(), (std::vector<std::string>{"id-Ana", "id-Bo", "id-Cy"}));
    // Bo leaves the team: gone within a quarter second, Cy moves up one row.
    team = {"id-Ana", "id-Cy"};
    run(0.26);
    EXPECT_EQ(frames->order(), (std::vector<std::string>{"id-Ana", "id-Cy"}));
    EXPECT_FLOAT_EQ(frames->frames().at("id-Cy").box->position().y, PartyFrames::ROW);
    // A mate whose avatar leaves the world loses its frame too.
    avatars[0]->queue_free();
    avatars[0] = nullptr;
    run(0.3);
    EXPECT_EQ(frames->order(), (std::vector<std::string>{"id-Cy"}));
}

TEST_F(Party, NamesBarsAndPortraits) {
    team = {"id-Bo"};
    RemotePlayer* bo = avatars[1];
    bo->apply_state(Json{{"p", Json::array({62.0, 0.0, 0.0})}, {"hp", 30}, {"hm", 120}, {"mp", 10}, {"mm", 40}});
    run(0.25);
    ASSERT_EQ(frames->frames().size(), 1u);
    const PartyFrames::Frame& f = frames->frames().at("id-Bo");
    EXPECT_EQ(f.name->text(), strf("Bo · %d", {bo->level}));
    EXPECT_NEAR(f.hp->size().x, PartyFrames::BAR_WIDTH * static_cast<float>(bo->hp) / static_cast<float>(bo->hp_max), 0.5f);
    EXPECT_NEAR(f.mp->size().x, PartyFrames::BAR_WIDTH * static_cast<float>(bo->mp) / static_cast<float>(std::max<int64_t>(1, bo->mp_max)), 0.5f);
    EXPECT_EQ(f.photos, 0);
    run(0.35);
    EXPECT_EQ(f.photos, 1);
    run(5.5);
    EXPECT_EQ(f.photos, 1);
    run(0.6);
    EXPECT_EQ(f.photos, 2);
}

}  // namespace
}  // namespace virla::test
