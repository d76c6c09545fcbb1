// The combat capture's scripted moments with other players and the party: the demo trade,
// the player menu opened on the demo partner by a right click, the host's mirror of the own
// world, and the party's gift and group photo on their frames; malformed frames and offsets
// are logged and skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "game/player/player_fixture.h"
#include "game/world/lagoon_fixture.h"

#include "engine/app/view_capture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/popup_menu.h"
#include "game/mobs/mob_net.h"
#include "game/net/remote_player.h"
#include "game/player/remote_peer.h"
#include "game/services/online.h"
#include "game/ui/player_gear_window.h"
#include "game/ui/player_menu.h"
#include "game/ui/trade_window.h"
#include "game/world/birthday_party.h"
#include "game/world/host_mirror.h"
#include "game/world/sailboat.h"
#include "scenes/dev/capture_base.h"
#include "scenes/dev/capture_scenes.h"
#include "support/temp_dir.h"

namespace virla::dev {
namespace {

namespace fs = std::filesystem;

// The capture under a plain scene of its own, the player beside it; the demo partner and
// the mirror a run leaves in the online service are taken back after each test.
class PeerCapture : public test::PlayerWorld {
protected:
    // The capture asks this static hook for its scene, so the hook must be set before add_capture
    // runs. A test that needs another scene replaces it after SetUp, as the one with a HostMirror
    // of its own does.
    void SetUp() override {
        PlayerWorld::SetUp();
        CaptureBase::scene_maker = [] { return std::make_unique<Node3D>("Scene"); };
        tree.set_current_scene(world);
    }
    // These hooks and the Online service outlive the fixture. The hooks are cleared first, then
    // the base takes the world down, and only then are the demo partner's entries and the hosting
    // flag removed, so the next test begins with neither.
    void TearDown() override {
        CaptureBase::scene_maker = nullptr;
        PeerLinks::open_menu = nullptr;
        PlayerWorld::TearDown();
        Online& online = Online::get();
        online.hosting = false;
        online.remotes.erase(CombatCapture::DEMO_ID);
        online.names.erase(CombatCapture::DEMO_ID);
    }
    // The world owns the capture; the returned pointer is borrowed and holds until free_now or the
    // end of the world. Each argument is one "key=value" string, as parse_args takes it.
    CombatCapture* add_capture(const std::vector<std::string>& args) {
        return world->add_child(std::make_unique<CombatCapture>(CaptureBase::parse_args(args)));
    }
    // Counts only Error lines that begin with "[capture]"; rfind with position 0 is a prefix test.
    // Next to count_lines it shows that the expected message was the only one.
    int capture_errors() const {
        int n = 0;
        for (const auto& [level, line] : lines) n += level == log::Level::Error && line.rfind("[capture]", 0) == 0;
        return n;
    }
    static bool trade_open() { return TradeWindow::instance && TradeWindow::instance->state() == "open"; }
    PlayerMenu* menu() const { return dynamic_cast<PlayerMenu*>(world->find_child("PlayerMenu", true)); }
    // Searches only below `under`, so a test can ask about one capture's mirror without seeing
    // others in the world.
    HostMirror* mirror_in(Node* under) const { return dynamic_cast<HostMirror*>(under->find_child(HostMirror::NAME, true)); }
    // The copies share the "mobs" group with the real mobs, so the puppet flag is what tells them
    // apart.
    std::vector<Mob*> puppets() {
        std::vector<Mob*> out;
        for (Node* n : tree.nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n); m && m->puppet) out.push_back(m);
        return out;
    }
};

// Each case pairs one bad argument with a valid remote_demo, so the partner that a trade or a menu
// could act on does arrive and a missing effect is due to the bad value alone.
TEST_F(PeerCapture, MalformedFramesAndOffsetsAreLoggedOnceAndDoNothing) {
    add_player();
    PlayerMenu::link_player();
    InputMap::instance().action_add_event("attack", InputBinding::mouse(MouseButton::RIGHT));
    struct Case {
        std::string arg;
        std::string error;
    };
    // Frames must be whole numbers: "2.5" is refused, and so is "8x", whose leading digit alone
    // would parse. net_mirror is a distance, so it has a message of its own and accepts fractions
    // such as -3.5.
    const Case cases[] = {
        {"trade_demo=tres", "[capture] 'trade_demo': cuadro inválido 'tres'"},
        {"trade_demo=2.5", "[capture] 'trade_demo': cuadro inválido '2.5'"},
        {"trade_demo=", "[capture] 'trade_demo': cuadro inválido ''"},
        {"menu_at=8x", "[capture] 'menu_at': cuadro inválido '8x'"},
        {"net_mirror=lejos", "[capture] 'net_mirror' no es un número: 'lejos'"},
        {"net_mirror=", "[capture] 'net_mirror' no es un número: ''"},
    };
    for (const Case& c : cases) {
        // The log is shared by all cases, so it is emptied for the counts below to cover this case
        // only.
        lines.clear();
        CombatCapture* cap = nullptr;
        EXPECT_NO_THROW(cap = add_capture({"remote_demo=espejo", c.arg}));
        // Twenty frames go well past frame 5, when the partner and a valid mirror would appear,
        // and past frame 8, the digit in "8x". They also show that the error is logged once and
        // not on every frame.
        run(20 * DT);
        EXPECT_EQ(cap->frame(), 20) << c.arg;
        EXPECT_EQ(count_lines(c.error), 1) << c.arg;
        EXPECT_EQ(capture_errors(), 1) << c.arg;
        EXPECT_FALSE(trade_open()) << c.arg;
        EXPECT_EQ(menu(), nullptr) << c.arg;
        EXPECT_EQ(mirror_in(cap), nullptr) << c.arg;
        EXPECT_FALSE(Online::get().hosting) << c.arg;
        // Each case's partner has the same node name, so this one must go before the next case
        // looks it up. The capture goes too, or it would keep running its frames beside the next.
        if (Node* partner = world->find_child("RemotePlayer_demo", true)) partner->free_now();
        cap->free_now();
    }
}

// The window must open exactly on frame 3: it is still closed after two frames and open after one
// more.
TEST_F(PeerCapture, TradeDemoOpensTheWindowWithThePartnersAcceptedOffer) {
    add_player();
    add_capture({"trade_demo=3"});
    run(2 * DT);
    EXPECT_FALSE(trade_open());
    run(DT);
    ASSERT_TRUE(trade_open());
    TradeWindow* w = TradeWindow::instance;
    EXPECT_TRUE(w->is_open());
    EXPECT_EQ(w->partner, "demo");
    EXPECT_EQ(w->partner_name, "Ysna");
    // The offer is expected to be the first three item keys of the registry, so the test names no
    // item and keeps working when the data changes. The size assertion guards the indexing in the
    // loop.
    const std::vector<std::string> ids = registry->items.keys();
    ASSERT_EQ(w->theirs().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w->theirs()[i].value("id", ""), ids[i]) << i;
        EXPECT_EQ(w->theirs()[i].value("rarity", ""), "common") << i;
    }
    // Only the partner's side is filled and accepted. The player's offer stays empty and
    // unaccepted, which leaves the accept button with something to do.
    EXPECT_EQ(w->their_gold(), 50);
    EXPECT_TRUE(w->their_ok());
    EXPECT_FALSE(w->accepted());
    EXPECT_TRUE(w->offer().empty());
    EXPECT_EQ(count_lines("[trade] comercio abierto con Ysna"), 1);
    // The deal fits, so the player may accept it; the partner's side stays accepted.
    ASSERT_NE(w->accept_button(), nullptr);
    EXPECT_FALSE(w->accept_button()->is_disabled());
    EXPECT_EQ(w->accept_button()->text(), "Aceptar");
    auto* status = dynamic_cast<Label*>(w->find_child("Status", true));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Aceptó");
    run(5 * DT);
    EXPECT_EQ(w->theirs().size(), 3u);  // one offer, on its frame only
}

TEST_F(PeerCapture, MenuAtRightClicksTheDemoPartnerAndOpensItsMenu) {
    add_player();
    // The camera is made current and the right button bound to "attack" before any click is sent.
    // With both in place, one click could open the menu or start an attack, and the last check
    // tells which it did.
    camera->current = true;
    PlayerMenu::link_player();
    InputMap::instance().action_add_event("attack", InputBinding::mouse(MouseButton::RIGHT));
    // Before the partner comes (frame 5) the frame passes without a click.
    add_capture({"remote_demo=espejo", "menu_at=3"});
    // Thirty frames pass both frame 3 and the partner's arrival on frame 5, so a click that was
    // merely put off until the partner came would show up here.
    run(30 * DT);
    EXPECT_EQ(menu(), nullptr);
    // Without this, the lookup below could return the first capture's partner, which has the same
    // name, and the comparison with the menu's remote would be made against the wrong node.
    world->find_child("RemotePlayer_demo", true)->free_now();

    add_capture({"remote_demo=espejo", "menu_at=30"});
    // One frame short of menu_at=30: the partner has been there since frame 5, yet no menu may be
    // open.
    run(29 * DT);
    auto* partner = dynamic_cast<RemotePlayer*>(world->find_child("RemotePlayer_demo", true));
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(menu(), nullptr);
    // Runs frame 30 and two more, so the click has time to pass through input before the menu is
    // looked for.
    run(3 * DT);
    PlayerMenu* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->remote.get(), partner);
    ASSERT_FALSE(m->shown().empty());
    EXPECT_EQ(m->shown().front(), PlayerMenu::Option::TRADE);
    ASSERT_NE(m->popup(), nullptr);
    EXPECT_TRUE(m->popup()->is_visible());
    // The click was the menu's, not an attack.
    EXPECT_EQ(player->target.get(), nullptr);
}

TEST_F(PeerCapture, InspectDemoShowsThePartnersGearOnItsFrame) {
    add_player();
    add_capture({"remote_demo=blade_guard", "inspect_demo=8"});
    run(7 * DT);
    // The window may not exist before its first use, so a null instance counts as closed.
    EXPECT_TRUE(InspectWindow::instance() == nullptr || !InspectWindow::instance()->is_open());
    run(DT);
    ASSERT_NE(InspectWindow::instance(), nullptr);
    EXPECT_TRUE(InspectWindow::instance()->is_open());
}

TEST_F(PeerCapture, NetMirrorHostsTheOwnWorldAndShowsItsMobsShifted) {
    add_player();
    const std::string id = first_mob_id();
    auto* cap = add_capture({"spawn=" + id + "@6,0", "net_mirror=12"});
    run(DT);
    ASSERT_EQ(cap->spawned().size(), 1u);
    Mob* own = cap->spawned()[0];
    // The own mob is frozen so that it stays put. The copy's position can then be compared with a
    // fixed point plus the shift, without any lag from following a moving mob.
    own->set_physics_process(false);
    run(3 * DT);  // frame 4
    EXPECT_EQ(mirror_in(cap), nullptr);
    EXPECT_FALSE(Online::get().hosting);
    run(DT);  // frame 5
    HostMirror* mirror = mirror_in(cap);
    ASSERT_NE(mirror, nullptr);
    // The single number given is a shift along x; y and z stay at zero.
    EXPECT_EQ(mirror->mirror(), glm::vec3(12.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Online::get().hosting);
    EXPECT_EQ(count_lines("[online] prueba espejo: títeres corridos"), 1);
    // Half a second lets the copy appear and settle at its shifted place before it is measured.
    run(0.5);
    const auto copies = puppets();
    ASSERT_EQ(copies.size(), 1u);
    // The shared net_id ties the copy to its original, and a blow on the copy relies on that
    // pairing to reach the right mob.
    EXPECT_EQ(copies[0]->net_id, own->net_id);
    EXPECT_LT(glm::distance(copies[0]->global_position(), own->global_position() + glm::vec3(12, 0, 0)), 0.05f);
    // A blow on the copy lands on the own mob.
    const int64_t full = own->hp;
    copies[0]->take_damage(3, player);
    EXPECT_EQ(own->hp, full - 3);
}

TEST_F(PeerCapture, NetMirrorTurnsOnTheScenesOwnMirror) {
    // Replaces the maker from SetUp, so it has to come before add_capture. The scene now brings a
    // HostMirror, which the capture must reuse instead of adding a second.
    CaptureBase::scene_maker = [] {
        auto scene = std::make_unique<Node3D>("Scene");
        scene->make_child<HostMirror>();
        return scene;
    };
    add_player();
    auto* cap = add_capture({"net_mirror=-3.5"});
    run(5 * DT);
    int mirrors = 0;
    // Counts the scene's direct children, because a lookup by name would find one mirror even if
    // there were two.
    for (const auto& c : cap->_scene->children()) mirrors += dynamic_cast<HostMirror*>(c.get()) ? 1 : 0;
    EXPECT_EQ(mirrors, 1);
    ASSERT_NE(mirror_in(cap), nullptr);
    EXPECT_EQ(mirror_in(cap)->mirror(), glm::vec3(-3.5f, 0.0f, 0.0f));
}

// The party in its festive mode, entered by the capture; pictures and photos stay in this
// test's folder.
class PartyCapture : public test::LagoonWorld {
protected:
    // Letters and photos are sent to the temporary folder, which is created here because
    // photo_files iterates over it. The picture itself is a stub, so no rendered view is needed.
    void SetUp() override {
        LagoonWorld::SetUp();
        CaptureBase::scene_maker = [] { return std::make_unique<Node3D>("Scene"); };
        photos = dir.str() + "/fotos";
        fs::create_directories(photos);
        BirthdayParty::letter_dir = dir.str();
        BirthdayParty::photo_folders = [this] { return std::vector<std::string>{photos}; };
        // Calls done before returning, so the picture arrives within the same call. Its 16 bytes
        // are 2 x 2 pixels of 4 channels, matching the size set above them.
        BirthdayParty::capture = [this](std::function<void(const ViewPicture&)> done) {
            ++captures;
            ViewPicture picture;
            picture.size = {2, 2};
            picture.rgba.assign(16, 180);
            done(picture);
            return true;
        };
    }
    // Two of these static hooks hold `this`, so they must be cleared before the fixture goes away.
    void TearDown() override {
        CaptureBase::scene_maker = nullptr;
        BirthdayParty::letter_dir.clear();
        BirthdayParty::photo_folders = nullptr;
        BirthdayParty::capture = nullptr;
        LagoonWorld::TearDown();
    }
    CombatCapture* add_capture(const std::vector<std::string>& args) {
        return world->add_child(std::make_unique<CombatCapture>(CaptureBase::parse_args(args)));
    }
    size_t photo_files() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(photos)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    test_support::TempDir dir{"capture_party"};
    std::string photos;
    int captures = 0;
};

TEST_F(PartyCapture, TheGiftOpensOnItsFrameAndThePhotoIsTakenOnItsOwn) {
    auto* cap = add_capture({"birthday=fiesta", "birthday_blow=10", "birthday_gift=300", "birthday_photo=320"});
    run(10 * DT);
    ASSERT_TRUE(party->is_inside());
    EXPECT_TRUE(party->fiesta);
    // The blow is set for frame 10, and its effect is checked one frame later, on 11. The 288
    // frames that follow then end on 299, one before the gift's.
    run(DT);
    EXPECT_FALSE(party->candles_lit());
    run(288 * DT);  // frame 299: the gift has landed and waits
    ASSERT_EQ(cap->frame(), 299);
    ASSERT_TRUE(party->gift());
    EXPECT_FALSE(party->gift_opened());
    run(2 * DT);  // frame 301: the player stands on the gift
    const glm::vec3 spot = BirthdayParty::CENTER + BirthdayParty::GIFT_AT;
    // Only x and z are compared, since the player's height on the gift does not matter.
    EXPECT_LT(glm::length(glm::vec2(player->global_position().x - spot.x, player->global_position().z - spot.z)), 0.05f);
    EXPECT_TRUE(party->gift_opened());
    EXPECT_NE(party->letter(), nullptr);
    EXPECT_FALSE(party->photo_busy());
    run(19 * DT);  // frame 320
    EXPECT_TRUE(party->photo_busy());
    EXPECT_EQ(party->letter(), nullptr);  // the photo closes the letter
    // The photo is busy but no picture has been asked for yet: the shot comes some time after its
    // frame, within the four seconds run next.
    EXPECT_EQ(captures, 0);
    run(4.0);
    EXPECT_FALSE(party->photo_busy());
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(photo_files(), 1u);
}

TEST_F(PartyCapture, TheBoatsLandingBoardingAndSailingOnTheirFrames) {
    add_capture({"birthday=fiesta", "birthday_lake=10", "birthday_boat=20"});
    run(5 * DT);
    // Reveals the boat on frame 5, so it is already there when frame 10 puts the player at its
    // landing and frame 20 boards it.
    Sailboat* boat = party->reveal_party_boat();
    ASSERT_NE(boat, nullptr);
    run(5 * DT);  // frame 10
    EXPECT_LT(glm::length(glm::vec2(player->global_position().x - boat->landing.x,
                                    player->global_position().z - boat->landing.z)),
              0.1f);
    EXPECT_FALSE(boat->is_aboard());
    run(10 * DT);  // frame 20
    EXPECT_TRUE(boat->is_aboard());
    // Frame 50 presses it as hardware would, so it holds from the next frame on.
    run(30 * DT);  // frame 50
    EXPECT_FALSE(Input::instance().is_action_pressed("move_forward"));
    run(DT);
    EXPECT_TRUE(Input::instance().is_action_pressed("move_forward"));
    // The key must stay down for the following frames too, not just for the one after the press.
    run(10 * DT);
    EXPECT_TRUE(Input::instance().is_action_pressed("move_forward"));
}

TEST_F(PartyCapture, TheDockWalkStartsPastTheShoreAndHeadsBack) {
    add_capture({"birthday=fiesta", "birthday_walk=10"});
    // The expected positions come from the grounds' own dock span, so they follow any change to
    // its shape.
    const PartyGrounds::DockSpan dock = PartyGrounds::dock_span();
    run(10 * DT);
    auto rel_x = [&] { return player->global_position().x - BirthdayParty::CENTER.x; };
    EXPECT_NEAR(rel_x(), dock.shore_x + 4.0f, 0.05f);
    EXPECT_NEAR(player->global_position().z - BirthdayParty::CENTER.z, dock.axis_z, 0.05f);
    run(5 * DT);  // frame 15: standing still until W + 6
    EXPECT_NEAR(rel_x(), dock.shore_x + 4.0f, 0.05f);
    const float before = rel_x();
    // Ten steps of 0.06 m make 0.6 m. The 0.1 m tolerance is wider than one step, so a start one
    // frame early or late still passes.
    run(10 * DT);  // frames 16 to 25: ten steps of 0.06 m toward -x
    EXPECT_NEAR(before - rel_x(), 0.6f, 0.1f);
    EXPECT_EQ(count_lines("[walk] x "), 1);  // frame 20
    // This ends on frame 45, past the second log line on frame 40 and short of a third at the same
    // spacing.
    run(20 * DT);
    EXPECT_EQ(count_lines("[walk] x "), 2);  // and 40
}

TEST_F(PartyCapture, MalformedGiftAndPhotoFramesAreLoggedOnceAndDoNothing) {
    struct Case {
        std::string arg;
        std::string error;
    };
    // "nan" and "1e999" are here because a floating-point parser may take them as not-a-number and
    // as an overflow to infinity. The other two have trailing text and a sign without digits.
    const Case cases[] = {
        {"birthday_gift=nan", "[capture] 'birthday_gift': cuadro inválido 'nan'"},
        {"birthday_gift=12,13", "[capture] 'birthday_gift': cuadro inválido '12,13'"},
        {"birthday_photo=1e999", "[capture] 'birthday_photo': cuadro inválido '1e999'"},
        {"birthday_photo=-", "[capture] 'birthday_photo': cuadro inválido '-'"},
    };
    for (const Case& c : cases) {
        lines.clear();
        // A valid gift frame moves the player onto the gift, so an unchanged position shows that
        // the bad one was ignored.
        const glm::vec3 before = player->global_position();
        CombatCapture* cap = add_capture({c.arg});
        run(20 * DT);
        EXPECT_EQ(count_lines(c.error), 1) << c.arg;
        int errors = 0;
        // Counts errors with any prefix, unlike capture_errors, so a complaint from the party
        // would fail the case as well.
        for (const auto& [level, line] : lines) errors += level == log::Level::Error;
        EXPECT_EQ(errors, 1) << c.arg;
        EXPECT_LT(glm::distance(player->global_position(), before), 0.05f) << c.arg;
        EXPECT_FALSE(party->photo_busy()) << c.arg;
        cap->free_now();
    }
}

TEST_F(PartyCapture, ThePhotoNeedsThePlayerInsideTheArea) {
    add_capture({"birthday_photo=10"});
    run(12 * DT);
    EXPECT_FALSE(party->is_inside());
    EXPECT_FALSE(party->photo_busy());
    // The same four seconds were enough for a photo to be finished in the gift test, so zero
    // captures here means that none was begun, not that one is late.
    run(4.0);
    EXPECT_EQ(captures, 0);
}

}  // namespace
}  // namespace virla::dev
