#pragma once
// The fixture of the session tests: the server with its own database, started by each test
// once its options are set, headless players (session_client.h) and a raw channel member
// that says what it likes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "online_fixture.h"
#include "session_client.h"

namespace virla::online_test {

using server::test::WsClient;

inline constexpr const char* CODE = "GANSO-42";
inline constexpr const char* TOPIC = "realtime:virla:GANSO-42";

class Session : public PlayersTest {
protected:
    // The world the headless players hold (none by default).
    std::string world = "session";
    // The server is started by each test, once its options are set.
    void begin() { start_for_players(); }
    std::unique_ptr<Client> player() { return std::make_unique<Client>(address(), server::test::KEY, world); }

    // A signed-in player with a character, standing in the world.
    std::unique_ptr<Client> ready(const std::string& mail, const std::string& name, std::string* id,
                                  const std::string& at = "0 0 0") {
        add_account(mail, "clave-secreta");
        auto c = player();
        *id = c->login(mail);
        c->script({"character " + name, "player " + at});
        return c;
    }
    // Host and guest joined to CODE, each with the other's avatar.
    void together(Client& host, const std::string& host_id, Client& guest, const std::string& guest_id) {
        host.run(std::string("join ") + CODE + " host");
        ASSERT_TRUE(host.wait(std::string("status En la partida ") + CODE + " · sos el anfitrión"));
        guest.run(std::string("join ") + CODE);
        ASSERT_TRUE(guest.wait(std::string("status En la partida ") + CODE + " · los enemigos son los del anfitrión"));
        ASSERT_TRUE(host.wait("avatar create " + guest_id));
        ASSERT_TRUE(guest.wait("avatar create " + host_id));
    }

    // A member of the channel driven frame by frame: it tracks a name and says what it likes.
    struct RawPeer {
        WsClient ws;
        int ref = 1;
        explicit RawPeer(uint16_t port) : ws(port) {}
        bool join(const std::string& token, const std::string& user_id, const std::string& name) {
            if (!listen(token, user_id)) return false;
            track(name);
            return true;
        }
        // In the channel without a presence: it hears what is broadcast, nobody sees it.
        bool listen(const std::string& token, const std::string& user_id) {
            Json reply = ws.join(TOPIC, token, user_id, ref);
            return reply.value("payload", Json::object()).value("status", "") == "ok";
        }
        void track(const std::string& name) {
            send_frame("presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", name}}}});
        }
        void send_frame(const std::string& event, const Json& payload) {
            ++ref;
            ws.send({{"topic", TOPIC}, {"event", event}, {"payload", payload}, {"ref", std::to_string(ref)},
                     {"join_ref", "1"}});
        }
        void say(const std::string& event, const Json& payload) {
            send_frame("broadcast", {{"type", "broadcast"}, {"event", event}, {"payload", payload}});
        }
        // Broadcast events received until one named `until`, by name.
        std::vector<std::string> events_until(const std::string& until) {
            std::vector<std::string> seen;
            for (int i = 0; i < 400; ++i) {
                auto f = ws.recv();
                if (!f) break;
                if (f->value("event", "") != "broadcast") continue;
                const std::string e = (*f)["payload"].value("event", "");
                seen.push_back(e);
                if (e == until) break;
            }
            return seen;
        }
    };
    static int count_of(const std::vector<std::string>& list, const std::string& what) {
        return static_cast<int>(std::count(list.begin(), list.end(), what));
    }
};

}  // namespace virla::online_test
