#pragma once
// The lagoon's world: the player as the game assembles it, the lagoon's director, and a
// stand-in for the online session that says who we are, whether we lead, who is in our team
// and collects what would be sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/player/player_fixture.h"
#include "game/scenery/day_night.h"
#include "game/player/remote_peer.h"
#include "game/services/online.h"
#include "game/world/birthday_party.h"
#include "game/world/sailboat.h"

namespace virla::test {

struct StandInSession : LagoonSession {
    bool in = false, host = false;
    std::string me = "m";
    std::vector<std::string> team;
    std::map<std::string, std::string> names;
    std::vector<std::pair<std::string, Json>> sent;

    bool joined() const override { return in; }
    bool hosting() const override { return in && host; }
    bool guest() const override { return in && !host; }
    std::string my_id() const override { return in ? me : "yo"; }
    bool team_has(const std::string& id) const override { return std::find(team.begin(), team.end(), id) != team.end(); }
    std::string name_of(const std::string& id) const override {
        const auto it = names.find(id);
        return it == names.end() ? "" : it->second;
    }
    bool typing() const override { return typing_now; }
    bool typing_now = false;
    void send(const std::string& event, const Json& data) override {
        if (in) sent.emplace_back(event, data);
    }
    // The sent events of one name (and, for "cumple", one kind).
    std::vector<Json> of(const std::string& event, const std::string& kind = "") const {
        std::vector<Json> out;
        for (const auto& [e, d] : sent)
            if (e == event && (kind.empty() || d.value("k", "") == kind)) out.push_back(d);
        return out;
    }
};

class LagoonWorld : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        BirthdayParty::today = [this] { return date; };
        LagoonSession::current = &session;
        add_player(glm::vec3(0.0f, 0.0f, 10.0f));
        party = world->make_child<BirthdayParty>();
        run(0.1);
    }
    void TearDown() override {
        LagoonSession::current = nullptr;
        BirthdayParty::today = nullptr;
        LagoonSession::seat_avatar = nullptr;
        PlayerWorld::TearDown();
        DayNight::clear_air = false;
        DayNight::shown_time = -1.0;
    }
    // Joins a stand-in session as "m", as host or guest.
    void join(bool host) {
        session.in = true;
        session.host = host;
    }
    RemotePeer* add_remote(const std::string& id, const std::string& name, const glm::vec3& at = glm::vec3(700, 0, 0)) {
        auto* r = world->make_child<RemotePeer>("Remote_" + id);
        r->user_id = id;
        r->display_name = name;
        r->set_position(at);
        session.names[id] = name;
        return r;
    }
    void hold(const char* action) { Input::instance().press_action(action); }
    void let_go(const char* action) { Input::instance().release_action(action); }
    float ground_to(const glm::vec3& a, const glm::vec3& b) const { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

    std::pair<int, int> date{6, 1};
    StandInSession session;
    BirthdayParty* party = nullptr;
};

}  // namespace virla::test
