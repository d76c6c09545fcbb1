// The host's world on a guest: a host and a guest world side by side in one program, joined
// by a fake session that hands each one's sends to the other's handlers as the real session
// would (with the sender's id). Clock and snapshot rates, copies that follow and vanish,
// hits, effects, shots and hurts, bosses, and every forged or out-of-range value.
#include <cmath>
#include <deque>

#include <glm/geometric.hpp>

#include "core/defs/progression_config.h"
#include "core/rules/bosses.h"
#include "core/rules/character_state.h"
#include "core/rules/peer_bounds.h"
#include "core/util/format.h"
#include "game/mobs/mob_fixture.h"
#include "game/mobs/mob_net.h"
#include "game/mobs/projectile.h"
#include "game/scenery/weather.h"
#include "game/services/online.h"
#include "game/services/world_clock.h"
#include "game/world/host_mirror.h"

namespace virla::test {
namespace {

using S = Mob::State;

// The two user ids. link() hands them out as host and own id and frame() passes them as senders,
// so a handler's check on the sender compares the same strings a test uses.
constexpr const char* HOST = "host-0001";
constexpr const char* GUEST = "guest-002";

// An event waiting for delivery. It holds no sender, because the queue it lies in settles that:
// to_guest is delivered as coming from HOST, to_host as coming from GUEST.
struct Wire {
    std::string event;
    Json data;
};

// Two scene trees step in one process, but they share the event bus, the registry, mob_net::mirror
// and WorldClock::instance. Tests that listen on the bus therefore tell the worlds apart by a
// node's tree().
class Mirrored : public MobWorld {
protected:
    // The players stand at about -150 in x and z, more than 250 m from the mobs that the tests
    // place near (40, 0, 40), so a test that needs a player close by has to move one there.
    void SetUp() override {
        MobWorld::SetUp();
        guest_world = guest_tree.root()->make_child<Node3D>("World");
        auto* ground = guest_world->make_child<StaticBody3D>("Ground");
        // The box is 1 m high and centred at -0.5, so its top lies at y = 0, the height at which
        // players and mobs are put.
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        host_player = add_player({-150, 0, -150});
        // The guest exists twice: guest_avatar is its figure in the host's world, guest_player its
        // own player in the guest's world. The fixture does not link them, so moving one leaves
        // the other where it is.
        guest_avatar = add_remote({-150, 0, -148}, GUEST);
        guest_player = guest_world->make_child<Foe>("Player");
        guest_player->add_to_group("player");
        guest_player->set_position(glm::vec3(-150, 0, -148));
        // Copied once, here. The host reads this record through character_of to bound the guest's
        // blows, so later changes to state->character do not reach it.
        record = state->character->to_dict();
        host = world->make_child<HostMirror>(link(true));
        guest = guest_world->make_child<HostMirror>(link(false));
        // A copy's hits and effects travel through the session to the host.
        mob_net::mirror.hit = [this](int64_t n, int64_t d) { to_host.push_back({"hit", Json{{"n", n}, {"d", d}}}); };
        // The tint crosses as a hex string of red, green and blue; alpha is dropped.
        mob_net::mirror.effect = [this](int64_t n, const std::string& k, double a, double s, const Color& c) {
            to_host.push_back({"fx", Json{{"n", n}, {"k", k}, {"a", a}, {"s", s}, {"c", MobWire::hex_of({c.r, c.g, c.b})}}});
        };
    }
    // The hooks capture this fixture but live outside it, so they are cleared before anything is
    // freed. Then the guest's world goes, with its deferred work flushed, while the base fixture
    // is still whole.
    void TearDown() override {
        mob_net::mirror = {};
        guest_world->free_now();
        guest_tree.flush_deferred();
        MobWorld::TearDown();
    }
    // Builds the session as one side sees it. The role is fixed when the link is made, but joined
    // and know_guest are read at each call, so a test can flip them midway and the mirror sees it
    // the next time it asks.
    HostMirror::Link link(bool is_host) {
        HostMirror::Link l;
        l.hosting = [is_host] { return is_host; };
        l.guest = [this, is_host] { return !is_host && joined; };
        // A send just queues the event; nothing reaches the other side until frame() delivers it.
        l.send = [this, is_host](const std::string& event, const Json& data) {
            (is_host ? to_guest : to_host).push_back({event, data});
            // Counted on sending, not on arrival, so the numbers hold even while connected is
            // false. The guest's own sends are not counted.
            if (is_host) ++sent[event];
        };
        // Returns a pointer into the fixture, or null for any other user and while know_guest is
        // false, which stands for a player whose character has not been announced.
        l.character_of = [this](const std::string& user) -> const Json* {
            return user == GUEST && know_guest ? &record : nullptr;
        };
        l.host_id = [] { return std::string(HOST); };
        l.own_id = [is_host] { return std::string(is_host ? HOST : GUEST); };
        return l;
    }
    // Picks the handler by event name, as a session would, with the sender handed over beside the
    // data and not inside it. A name not listed here is dropped silently.
    static void deliver(HostMirror* to, const Wire& w, const std::string& sender) {
        if (w.event == "mobs") to->on_mobs(w.data, sender);
        else if (w.event == "clock") to->on_clock(w.data, sender);
        else if (w.event == "hit") to->on_hit(w.data, sender);
        else if (w.event == "fx") to->on_fx(w.data, sender);
        else if (w.event == "shot") to->on_shot(w.data, sender);
        else if (w.event == "hurt") to->on_hurt(w.data, sender);
    }
    // One frame of both worlds; what was sent arrives before the next one (unless cut).
    void frame() {
        // Both worlds step before anything is delivered, so what one sends in this frame cannot
        // influence the other's step in the same frame.
        tree.frame(DT);
        guest_tree.frame(DT);
        // The queues are moved out and emptied before delivery. Whatever a handler sends meanwhile
        // lands in the fresh queues and arrives one frame later, and the loops never walk a vector
        // that is growing.
        auto g = std::move(to_guest);
        auto h = std::move(to_host);
        to_guest.clear();
        to_host.clear();
        // A cut loses the host's events for good, as they were already taken from the queue. The
        // guest's events still get through.
        if (connected)
            for (const Wire& w : g) deliver(guest, w, HOST);
        for (const Wire& w : h) deliver(host, w, GUEST);
    }
    void frames(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not
        // lose one. With a DT of 1/60, 0.3 s gives 18 frames.
        const int n = static_cast<int>(seconds / DT + 0.5);
        for (int i = 0; i < n; ++i) frame();
    }
    // A host mob that stands where it is put.
    Mob* still(const std::string& id, int64_t level, const glm::vec3& at) {
        // With its physics step off the mob neither walks nor chases, so its position changes just
        // when a test sets it. Damage, effects and state changes still work.
        Mob* m = add_mob(id, level, at);
        m->set_physics_process(false);
        return m;
    }
    // Frames until a snapshot has just arrived.
    void until_snapshot() {
        // Relies on the host sending at least one list a second, even an empty one; without that
        // the loop would not end. frame() delivers what it counted, so the guest has handled the
        // snapshot on return, provided connected is true.
        const int before = sent["mobs"];
        while (sent["mobs"] == before) frame();
    }
    // Goes by the "mobs" group, so a node that has left the group but is still in the tree is
    // missed. The vanishing test therefore looks through the children as well.
    std::vector<Mob*> guest_mobs() const {
        std::vector<Mob*> out;
        for (Node* n : guest_tree.group_members("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) out.push_back(m);
        return out;
    }

    SceneTree guest_tree;
    Node3D* guest_world = nullptr;
    Foe* host_player = nullptr;
    Foe* guest_avatar = nullptr;
    Foe* guest_player = nullptr;
    HostMirror* host = nullptr;
    HostMirror* guest = nullptr;
    std::vector<Wire> to_guest, to_host;
    // Host sends by event name. Reading a name that was never sent creates it with 0, so tests can
    // compare without checking first.
    std::map<std::string, int> sent;
    Json record;
    // False makes character_of return null for the guest, which leaves the host no character to
    // bound its hits by.
    bool know_guest = true;
    // False makes the guest's link report that it has left the session; the host's link ignores
    // it.
    bool joined = true;
    bool connected = true;
};

// The checks bracket the interval. The first clock goes out in the first frame, 4.9 s later there
// is still one, at 5.1 s there are two, and at 10.1 s three.
TEST_F(Mirrored, ClockAtOnceThenEveryFiveSeconds) {
    frame();
    EXPECT_EQ(sent["clock"], 1);
    frames(4.9);
    EXPECT_EQ(sent["clock"], 1);
    frames(0.2);
    EXPECT_EQ(sent["clock"], 2);
    frames(5.0);
    EXPECT_EQ(sent["clock"], 3);
}

TEST_F(Mirrored, SnapshotsFourTimesASecondAndQuietOnesOnceASecond) {
    // No mob awake: an empty list still goes once a second.
    frames(3.0);
    EXPECT_EQ(sent["mobs"], 3);
    // A mob that moves every frame changes every snapshot.
    Mob* m = still("zorro", 3, {40, 0, 40});
    sent.clear();
    // 120 frames are 2 s, which at four snapshots a second makes 8. The mob moves 0.05 m a frame,
    // about 0.75 m between two snapshots, so no two lists are alike.
    for (int i = 0; i < 120; ++i) {
        m->set_position(m->position() + glm::vec3(0.05f, 0, 0));
        frame();
    }
    EXPECT_EQ(sent["mobs"], 8);
    // Standing still again: back to one a second.
    sent.clear();
    frames(3.0);
    EXPECT_EQ(sent["mobs"], 3);
}

TEST_F(Mirrored, NetIdsAreNeverReusedAndHiddenMobsAreLeftOut) {
    Mob* a = still("zorro", 3, {40, 0, 40});
    Mob* b = still("zorro", 3, {44, 0, 40});
    frame();
    EXPECT_GT(a->net_id, 0);
    EXPECT_EQ(b->net_id, a->net_id + 1);
    // The counter belongs to the class, not to one mirror, so the test compares ids with each
    // other instead of expecting fixed numbers.
    const int64_t last = HostMirror::last_net_id();
    EXPECT_EQ(last, b->net_id);
    // Both ways out of the list are covered: b still exists but is hidden, a is gone. c must get
    // last + 1 and not the number a has freed.
    b->hide();
    a->free_now();
    Mob* c = still("zorro", 3, {48, 0, 40});
    frames(1.1);
    EXPECT_EQ(c->net_id, last + 1);
    const Json list = host->snapshot_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["n"], c->net_id);
}

TEST_F(Mirrored, IdleMobsTurnToTheNearestPlayer) {
    host_player->set_position(glm::vec3(60, 0, 40));
    guest_avatar->set_position(glm::vec3(45, 0, 40));
    Mob* idle = still("zorro", 3, {50, 0, 40});   // 10 m from the host, 5 from the guest
    Mob* chasing = still("zorro", 3, {58, 0, 40});
    // A mob already in a chase keeps its target; the nearest-player rule is for idle ones.
    chasing->set_state(S::CHASE);
    chasing->target = host_player;
    frames(0.55);
    EXPECT_EQ(idle->target.get(), guest_avatar);
    EXPECT_EQ(chasing->target.get(), host_player);
    // Alone, nobody is retargeted.
    guest_avatar->free_now();
    // Cleared by hand so that a null after a second shows that nothing wrote to it. The mob's own
    // step is off and could not have chosen a target either.
    idle->target = nullptr;
    frames(1.0);
    EXPECT_EQ(idle->target.get(), nullptr);
}

TEST_F(Mirrored, CopiesFollowTheHostAndVanishWhenItStopsReporting) {
    Mob* m = still("zorro", 3, {40, 0, 40});
    frames(0.3);
    ASSERT_EQ(guest_mobs().size(), 1u);
    Mob* copy = guest->puppet(m->net_id);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->puppet);
    EXPECT_EQ(copy->mob_id, "zorro");
    EXPECT_EQ(copy->level, 3);
    EXPECT_NEAR(glm::distance(copy->global_position(), m->global_position()), 0.0f, 0.01f);
    // A jump of about 6 m. The copy has a second, several snapshots long, to come within 2 cm of
    // the new place.
    m->set_position(glm::vec3(46, 0, 41));
    frames(1.0);
    EXPECT_NEAR(glm::distance(copy->global_position(), glm::vec3(46, 0, 41)), 0.0f, 0.02f);
    // The host falls silent: the copy vanishes 2.5 s after the last snapshot, not before.
    until_snapshot();
    // The cut comes right after a snapshot because a still mob is listed just once a second.
    // Otherwise the copy might already have used up to a second of its 2.5 s, and the 2.4 s below
    // would overrun.
    connected = false;
    frames(2.4);
    // Comparing with the old pointer also shows that the copy was not dropped and made anew in
    // between.
    EXPECT_EQ(guest->puppet(m->net_id), copy);
    frames(0.2);
    EXPECT_EQ(guest->puppet_count(), 0u);
    EXPECT_TRUE(guest_mobs().empty());
    frames(2.0);
    int left = 0;
    // puppet_count() tells just what the mirror still tracks. Looking through the children proves
    // that the node itself has left the tree.
    for (const auto& c : guest_world->children()) left += dynamic_cast<Mob*>(c.get()) ? 1 : 0;
    EXPECT_EQ(left, 0);
}

TEST_F(Mirrored, AHiddenHostMobsCopyVanishes) {
    Mob* m = still("zorro", 3, {40, 0, 40});
    frames(0.3);
    ASSERT_NE(guest->puppet(m->net_id), nullptr);
    until_snapshot();
    m->hide();
    // Snapshots go on arriving here, merely without this mob, so the time limit runs for each copy
    // and not for the connection: still there at 2.4 s, gone by 2.8 s.
    frames(2.4);
    EXPECT_NE(guest->puppet(m->net_id), nullptr);
    frames(0.4);
    EXPECT_EQ(guest->puppet(m->net_id), nullptr);
}

TEST_F(Mirrored, GuestHitsKillOnTheHostAndBothSeeTheSameKiller) {
    Mob* m = still("zorro", 3, {40, 0, 40});
    std::vector<std::pair<SceneTree*, std::string>> deaths;
    // The bus reports deaths from both worlds, so the tree is stored with the killer to show that
    // each world announced its own mob once.
    bus.mob_killed.connect([&](Node* n) { deaths.emplace_back(n->tree(), static_cast<Mob*>(n)->killer_id); });
    frames(0.3);
    Mob* copy = guest->puppet(m->net_id);
    ASSERT_NE(copy, nullptr);
    const int64_t full = m->hp;
    copy->take_damage(5, guest_player);
    EXPECT_EQ(copy->hp, full);  // the copy's points change only with the next snapshot
    // One frame is enough: the hit was queued by the copy, and frame() hands it to the host after
    // both worlds have stepped.
    frame();
    EXPECT_EQ(m->hp, full - 5);
    // 0.3 s is longer than the quarter second between changed snapshots, so the lowered points
    // have come back to the copy.
    frames(0.3);
    EXPECT_EQ(copy->hp, full - 5);
    // A slow on the copy slows the host's mob as well.
    copy->apply_slow(0.5, 1.0, Color(0.3f, 0.6f, 1.0f, 1.0f));
    frame();
    EXPECT_TRUE(m->is_slowed());
    EXPECT_NEAR(m->slow().mult, 0.5, 1e-9);
    while (!m->is_dead()) {
        copy->take_damage(5, guest_player);
        frame();
    }
    frames(0.3);
    EXPECT_TRUE(copy->is_dead());
    ASSERT_EQ(deaths.size(), 2u);
    EXPECT_EQ(deaths[0], std::make_pair(&tree, std::string(GUEST)));
    EXPECT_EQ(deaths[1], std::make_pair(&guest_tree, std::string(GUEST)));
    // Dead entries name no new copy on a guest that never had one.
    Mob* other = still("zorro", 3, {44, 0, 44});
    other->take_damage(other->hp, host_player);
    Json data = Json::object();
    data["list"] = Json::array({other->net_state()});
    // 999 is an id for which the guest has no copy. A dead entry may finish off a copy that
    // exists, but must not create one just to let it die.
    data["list"][0]["n"] = 999;
    guest->on_mobs(data, HOST);
    EXPECT_EQ(guest->puppet(999), nullptr);
}

TEST_F(Mirrored, ABossCopyHasTheHostsLevelAndPoints) {
    const MobDef& d = def("zorro");
    auto st = Bosses::stats(*registry.progression, "super", d.hp_base, d.dmg_base, d.armor_base, d.level_range.second,
                            false, d.spell_dmg_mult);
    ASSERT_TRUE(st);
    auto made = MobSpawner::create_mob(d, st->level);
    // The rank and its stats are set before the mob enters the tree, so it is a boss from its
    // first frame and the first snapshot already lists it as one.
    made->make_boss("super", *st, d);
    made->set_position(glm::vec3(40, 0, 40));
    Mob* boss = world->add_child(std::move(made));
    boss->set_physics_process(false);
    int banners = 0;
    // Counts just the guest's announcements. 1.5 s bring several snapshots, so a count of 1 means
    // the banner belongs to making the copy and is not repeated by later lists.
    bus.boss_spawned.connect([&](Node* n) { banners += n->tree() == &guest_tree ? 1 : 0; });
    frames(1.5);
    Mob* copy = guest->puppet(boss->net_id);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_boss());
    EXPECT_EQ(copy->boss_rank, "super");
    EXPECT_EQ(copy->level, boss->level);
    EXPECT_EQ(copy->max_hp, boss->max_hp);
    EXPECT_EQ(copy->hp, boss->hp);
    EXPECT_EQ(copy->damage, boss->damage);
    EXPECT_EQ(copy->display_name, boss->display_name);
    EXPECT_EQ(banners, 1);
}

TEST_F(Mirrored, ClockAndWeatherFollowTheHost) {
    frame();
    WorldClock host_clock, guest_clock;
    host_clock.time_of_day = 0.8;
    host_clock.speed = 20.0;
    guest_clock.time_of_day = 0.1;
    // There is one global clock for both worlds, so the test swaps the instance before each side
    // acts: the host's clock while the event is built, the guest's while it is applied.
    WorldClock::instance = &host_clock;
    const Json event = host->clock_event();
    EXPECT_EQ(event["t"], 0.8);
    EXPECT_FALSE(event.contains("w"));  // no weather here
    WorldClock::instance = &guest_clock;
    guest->on_clock(event, HOST);
    EXPECT_DOUBLE_EQ(guest_clock.time_of_day, 0.8);
    EXPECT_DOUBLE_EQ(guest_clock.speed, 20.0);
    auto* weather = guest_world->make_child<Weather>();
    guest->on_clock(Json::parse(R"({"t":0.5,"w":2,"o":0.9,"r":0.7,"m":0.2})"), HOST);
    EXPECT_EQ(weather->state, Weather::RAIN);
    ASSERT_TRUE(weather->follow);
    EXPECT_EQ(*weather->follow, glm::vec3(0.9f, 0.7f, 0.2f));
    // A clock event without weather leaves it; out-of-range values are wrapped and clamped.
    guest->on_clock(Json::parse(R"({"t":7.25,"v":1e9})"), HOST);
    EXPECT_DOUBLE_EQ(guest_clock.time_of_day, 0.25);
    EXPECT_DOUBLE_EQ(guest_clock.speed, MobWire::MAX_CLOCK_SPEED);
    EXPECT_EQ(*weather->follow, glm::vec3(0.9f, 0.7f, 0.2f));
    // Weather 12 ends up as FOG, 4 becomes 1 and -2 becomes 0. The text for "m" counts as 0 and
    // does not keep the earlier 0.2. With no "t" in the event, the time stays at 0.25, as the
    // check after the intruder's event shows.
    guest->on_clock(Json::parse(R"({"w":12,"o":4,"r":-2,"m":"x"})"), HOST);
    EXPECT_EQ(weather->state, Weather::FOG);
    EXPECT_EQ(*weather->follow, glm::vec3(1.0f, 0.0f, 0.0f));
    // Someone other than the host changes nothing; leaving gives the weather back.
    guest->on_clock(Json::parse(R"({"t":0.9})"), "intruder");
    EXPECT_DOUBLE_EQ(guest_clock.time_of_day, 0.25);
    // Nothing is sent on leaving. The mirror notices through its link in the next frame and
    // releases the weather.
    joined = false;
    frame();
    EXPECT_FALSE(weather->follow);
    // The clocks are locals, so the global pointer must let go of them before the test returns.
    WorldClock::instance = nullptr;
}

TEST_F(Mirrored, PeerHitsAreBoundedByTheSendersBestBlow) {
    Mob* m = still("golem_musgo", 22, {40, 0, 40});
    // Enough points for several of the largest blows, so no hit is cut short by the mob's death
    // and the sums below stay exact.
    m->max_hp = m->hp = 1000000;
    frame();
    ErrorList errors;
    // Works out the bound from the same record that the host gets through character_of, so the two
    // have to agree to the point.
    const auto c = CharacterState::from_peer(record, *registry.progression, registry.items, errors);
    const int64_t best = PeerBounds::best_blow(*registry.progression, *c, registry.skills);
    host->on_hit(Json{{"n", m->net_id}, {"d", 1000000000}}, GUEST);
    EXPECT_EQ(m->hp, 1000000 - best);
    EXPECT_EQ(host->refusals(), 1);
    // The target's damage-taken factor scales the bound.
    m->damage_taken_mult = 2.0;
    host->on_hit(Json{{"n", m->net_id}, {"d", 1000000000}}, GUEST);
    EXPECT_EQ(m->hp, 1000000 - 3 * best);
    // A fair hit passes whole; a hit from a player whose character is unknown does nothing.
    host->on_hit(Json{{"n", m->net_id}, {"d", 1}}, GUEST);
    EXPECT_EQ(m->hp, 1000000 - 3 * best - 1);
    know_guest = false;
    host->on_hit(Json{{"n", m->net_id}, {"d", 1}}, GUEST);
    EXPECT_EQ(m->hp, 1000000 - 3 * best - 1);
    // Malformed hits and hits for net ids the host does not have change nothing.
    know_guest = true;
    // A net id that is text, a fractional amount and an id that no mob has. None of them is
    // rounded or guessed at; the hit is dropped.
    for (const Json& bad : {Json{{"n", "x"}, {"d", 5}}, Json{{"n", m->net_id}, {"d", 2.5}}, Json{{"n", 4242}, {"d", 5}}})
        host->on_hit(bad, GUEST);
    EXPECT_EQ(m->hp, 1000000 - 3 * best - 1);
    // A guest ignores hits: it owns no mobs.
    guest->on_hit(Json{{"n", m->net_id}, {"d", 5}}, HOST);
    EXPECT_EQ(m->hp, 1000000 - 3 * best - 1);
}

TEST_F(Mirrored, PeerEffectsAreClampedToTheData) {
    Mob* m = still("golem_musgo", 22, {40, 0, 40});
    m->max_hp = m->hp = 1000000;
    frame();
    const double longest_slow = PeerBounds::longest_slow(*registry.progression, registry.skills);
    const double longest_burn = PeerBounds::longest_burn(*registry.progression, registry.skills);
    // The strength -3 is raised to 0, a full stop, and the time is cut to the longest slow that
    // the skills allow.
    host->on_fx(Json{{"n", m->net_id}, {"k", "slow"}, {"a", -3.0}, {"s", 1e9}, {"c", "3399ff"}}, GUEST);
    EXPECT_DOUBLE_EQ(m->slow().mult, 0.0);
    EXPECT_DOUBLE_EQ(m->slow().seconds, longest_slow);
    host->on_fx(Json{{"n", m->net_id}, {"k", "burn"}, {"a", 1e12}, {"s", 1e9}}, GUEST);
    ErrorList errors;
    const auto c = CharacterState::from_peer(record, *registry.progression, registry.items, errors);
    // A burn has its own limit: the sender's best blow times its burn factor, for each tick.
    const int64_t tick = PeerBounds::burn_tick(PeerBounds::best_blow(*registry.progression, *c, registry.skills),
                                               PeerBounds::burn_mult(*registry.progression, *c, registry.skills));
    EXPECT_EQ(m->burn().tick, tick);
    EXPECT_DOUBLE_EQ(m->burn().seconds, longest_burn);
    // Both events had two values out of range, yet the count is 2 and not 4: an event counts once,
    // however much of it was cut.
    EXPECT_EQ(host->refusals(), 2);
    // Another kind, a bad tint or an unknown mob do nothing.
    const auto before = m->slow();
    // Unlike numbers out of range, which are pulled into bounds, these are refused whole. A
    // missing tint is no reason for that, as the burn above had none and still took hold.
    host->on_fx(Json{{"n", m->net_id}, {"k", "stun"}, {"a", 0.1}, {"s", 3}}, GUEST);
    host->on_fx(Json{{"n", m->net_id}, {"k", "slow"}, {"a", 0.1}, {"s", 3}, {"c", "nope"}}, GUEST);
    host->on_fx(Json{{"n", 4242}, {"k", "slow"}, {"a", 0.1}, {"s", 3}}, GUEST);
    EXPECT_EQ(m->slow().mult, before.mult);
}

TEST_F(Mirrored, HurtComesOnlyFromTheHostAndIsBoundedByTheMob) {
    Mob* m = still("zorro", 3, {40, 0, 40});
    frames(0.3);
    Mob* copy = guest->puppet(m->net_id);
    ASSERT_NE(copy, nullptr);
    guest->on_hurt(Json{{"to", GUEST}, {"d", 4}, {"n", m->net_id}}, HOST);
    ASSERT_EQ(guest_player->hits.size(), 1u);
    // The hurt names the mob by net id and the guest turns that into its own copy, so the player
    // is struck by a node of its own world.
    EXPECT_EQ(guest_player->hits[0], std::make_pair(int64_t{4}, static_cast<Node*>(copy)));
    // Forged: from someone else, for someone else, or far beyond what this mob can deal.
    guest->on_hurt(Json{{"to", GUEST}, {"d", 4}, {"n", m->net_id}}, "intruder");
    guest->on_hurt(Json{{"to", "someone"}, {"d", 4}, {"n", m->net_id}}, HOST);
    EXPECT_EQ(guest_player->hits.size(), 1u);
    guest->on_hurt(Json{{"to", GUEST}, {"d", 1000000}, {"n", m->net_id}}, HOST);
    ASSERT_EQ(guest_player->hits.size(), 2u);
    const MobDef& d = def("zorro");
    // The limit comes from the guest's own data for this mob at level 3, the larger of its blow
    // and its spell, and not from anything in the event.
    const int64_t most = std::max(d.dmg_at(*registry.progression, 3, true), d.spell_dmg_at(*registry.progression, 3, true));
    EXPECT_EQ(guest_player->hits[1].first, most);
    // Without a copy it still lands, without an attacker, within what any mob can deal.
    guest->on_hurt(Json{{"to", GUEST}, {"d", 1000000000}}, HOST);
    ASSERT_EQ(guest_player->hits.size(), 3u);
    EXPECT_EQ(guest_player->hits[2].second, nullptr);
    EXPECT_EQ(guest_player->hits[2].first,
              PeerBounds::hardest_mob_blow(*registry.progression, registry.mobs, registry.progression->max_level));
}

TEST_F(Mirrored, ForgedSnapshotsAreSkippedEntryByEntry) {
    Json list = Json::array();
    list.push_back(Json::parse(R"({"n":1,"m":"zorro","l":3,"k":"","p":[40,0,40],"r":0,"h":10,"H":20,"s":0,"by":""})"));
    // Each entry from here on breaks one rule: a position far out of the world, a level of 300,
    // more points than the maximum (30 of 20), an unknown mob, an unknown state and something that
    // is no object at all.
    list.push_back(Json::parse(R"({"n":2,"m":"zorro","l":3,"k":"","p":[1e30,0,40],"h":10,"H":20,"s":0})"));
    list.push_back(Json::parse(R"({"n":3,"m":"zorro","l":300,"k":"","p":[40,0,42],"h":10,"H":20,"s":0})"));
    list.push_back(Json::parse(R"({"n":4,"m":"zorro","l":3,"k":"","p":[40,0,44],"h":30,"H":20,"s":0})"));
    list.push_back(Json::parse(R"({"n":5,"m":"dragon","l":3,"k":"","p":[40,0,46],"h":10,"H":20,"s":0})"));
    list.push_back(Json::parse(R"({"n":6,"m":"zorro","l":3,"k":"","p":[40,0,48],"h":10,"H":20,"s":77})"));
    list.push_back("garbage");
    list[0]["r"] = 1.2;
    guest->on_mobs(Json{{"list", list}}, HOST);
    EXPECT_EQ(guest->puppet_count(), 1u);
    ASSERT_NE(guest->puppet(1), nullptr);
    // A new copy stands where and as the host's mob faces from its first frame.
    EXPECT_EQ(guest->puppet(1)->global_position(), glm::vec3(40, 0, 40));
    EXPECT_NEAR(guest->puppet(1)->rotation().y, 1.2f, 1e-6f);
    // Six bad entries in one list count as one refusal, and the good entry beside them is still
    // used.
    EXPECT_EQ(guest->refusals(), 1);
    // Snapshots from anyone but the host make nothing; nor do they while hosting.
    guest->on_mobs(Json{{"list", Json::array({list[0]})}}, "intruder");
    host->on_mobs(Json{{"list", Json::array({list[0]})}}, GUEST);
    EXPECT_EQ(host->puppet_count(), 0u);
    // No more copies than the region may hold live mobs.
    registry.progression->mobs_max_alive = 3;
    Json many = Json::array();
    for (int n = 10; n < 20; ++n) {
        Json e = list[0];
        e["n"] = n;
        many.push_back(e);
    }
    guest->on_mobs(Json{{"list", many}}, HOST);
    EXPECT_EQ(guest->puppet_count(), 3u);
    registry.progression->mobs_max_alive = 60;
}

TEST_F(Mirrored, ShotsReplayOnTheCopyOnly) {
    auto* hub = guest_world->make_child<MobFx>();
    Mob* m = still("lanzador", 5, {40, 0, 40});
    frames(0.3);
    Mob* copy = guest->puppet(m->net_id);
    ASSERT_NE(copy, nullptr);
    guest->on_shot(Json::parse(strf(R"({"n":%d,"k":"shot","p":[40,1,45]})", {m->net_id})), HOST);
    // The second shot has a point with two coordinates and the third comes from someone else, so
    // one bolt of three remains.
    guest->on_shot(Json::parse(strf(R"({"n":%d,"k":"shot","p":[40,1]})", {m->net_id})), HOST);
    guest->on_shot(Json::parse(strf(R"({"n":%d,"k":"shot","p":[40,1,45]})", {m->net_id})), "intruder");
    int bolts = 0;
    // Counted before another frame runs, so the bolt cannot have landed or run out yet.
    for (const auto& c : guest_world->children()) bolts += dynamic_cast<Projectile*>(c.get()) ? 1 : 0;
    EXPECT_EQ(bolts, 1);
    (void)hub;
}

TEST_F(Mirrored, TheDeveloperMirrorShowsTheOwnMobsShiftedAndHitsThemDirectly) {
    Mob* m = still("zorro", 3, {40, 0, 40});
    // The host now plays its own guest: copies appear in its own world, moved by 6 m in z, so a
    // mob at z = 40 has its copy at 46.
    host->start_mirror(glm::vec3(0, 0, 6));
    frames(0.3);
    Mob* copy = host->puppet(m->net_id);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(glm::distance(copy->global_position(), glm::vec3(40, 0, 46)), 0.0f, 0.01f);
    // Copies are never listed themselves.
    EXPECT_EQ(host->snapshot_list().size(), 1u);
    const int64_t full = m->hp;
    // No frame runs between this blow and the check, so the hit reaches the mob at once and does
    // not pass through the queue that a guest's hit takes.
    copy->take_damage(4, host_player);
    EXPECT_EQ(m->hp, full - 4);
    copy->apply_slow(0.5, 1.0, Color(0.2f, 0.4f, 1.0f, 1.0f));
    EXPECT_TRUE(m->is_slowed());
    // An own mob that leaves takes its copy with it 2.5 s later.
    m->free_now();
    frames(2.8);
    EXPECT_EQ(host->puppet_count(), 0u);
    // Online is reached through a global accessor, so a flag left set would carry over into later
    // tests.
    Online::get().hosting = false;
}

TEST(HostMirrorAlone, SendsNothingAndMakesNothingOutsideASession) {
    SceneTree tree;
    int sends = 0;
    // Just these three callbacks are set. With both roles false the mirror has to run without the
    // others.
    HostMirror::Link l;
    l.hosting = [] { return false; };
    l.guest = [] { return false; };
    l.send = [&](const std::string&, const Json&) { ++sends; };
    auto* mirror = tree.root()->make_child<HostMirror>(l);
    // Ten seconds, long enough for two clock intervals and ten quiet snapshots if the mirror were
    // to send at all.
    for (int i = 0; i < 600; ++i) tree.frame(1.0 / 60.0);
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(mirror->puppet_count(), 0u);
}

}  // namespace
}  // namespace virla::test

namespace virla::test {
namespace {

// The host cuts a peer's hits to best_blow(), so it must not lie below anything a character can
// really roll, or fair hits would lose points. The test tries each damaging skill at low, middle
// and top rolls and at both ends of the crit roll.
TEST_F(MobWorld, BestBlowIsAtLeastEveryRolledHit) {
    const ProgressionConfig& cfg = *registry.progression;
    CharacterState& c = *state->character;
    for (int level : {1, 15}) {
        c.level = level;
        const int64_t best = PeerBounds::best_blow(cfg, c, registry.skills);
        int64_t largest = 0;
        for (const auto& [id, s] : registry.skills) {
            // Skills without a damage factor cannot raise the largest hit.
            if (!s || s->skill_mult <= 0.0) continue;
            for (double roll : {0.0, 0.5, 1.0})
                for (double crit : {0.0, 0.999})
                    largest = std::max(largest, c.roll_damage(cfg, s->skill_mult, roll, crit, s->scales).dmg);
        }
        // A companion's blow is held to the same limit, so it belongs in the comparison.
        largest = std::max(largest, c.companion_hit(cfg, 1.0));
        EXPECT_GE(best, largest) << level;
        EXPECT_LE(PeerBounds::burn_tick(best, 0.0), 0);
        // best / 2 is a whole-number division that rounds down, so an odd best passes whichever
        // way burn_tick() rounds: for 7 the tick must be at least 3.
        EXPECT_GE(PeerBounds::burn_tick(best, 0.5), best / 2);
    }
    EXPECT_EQ(PeerBounds::blow_on(10, 1.0), 10);
    // 10 * 0.25 is 2.5 and gives 3, and 10 * 0.01 is 0.1 and gives 1, so a strongly reduced blow
    // still allows one point. A factor that is not a number leaves the blow as it is.
    EXPECT_EQ(PeerBounds::blow_on(10, 0.25), 3);
    EXPECT_EQ(PeerBounds::blow_on(10, 0.01), 1);
    EXPECT_EQ(PeerBounds::blow_on(10, std::nan("")), 10);
}

}  // namespace
}  // namespace virla::test
