#pragma once
// What every headless player has in common, whatever world it holds: the conversation with
// the test that runs it. Commands come one a line on standard input, each answered by
// "done <command>" once carried out; report lines go to standard output. Time moves only when
// a command says so.
//
// Usage: virla_online_client <backend address> <key> <data folder> [session|mirror|shared|goose|lagoon]
// (the world: client/online_client.cpp, mirror_client.cpp, world_client.cpp, goose/goose_client.cpp,
// lagoon/lagoon_client.cpp).
//
// Commands every world takes:
//   login <mail> <password>     sign in ("login ok <user id>" or "login error <text>")
//   join <code> [host]          joins (or creates, with "host") a session
//   leave                       leaves it
//   run <seconds>               frames of 1/60 s for that long, network polled
//   send <event> <json object>  a broadcast through send_event
//   mark <n>                    a numbered mark to the others, after all sent so far (another's
//                               is reported as "mark <sender> <n> end")
//   wait <text>                 until a line reported since the last other command contains it
//   query                       "query in_game=<0|1> host=<0|1> guest=<0|1> code=<code> host_id=<id>"
//   quit
// Reports: "status <text>" (the service).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/log.h"
#include "engine/net/net_poll.h"
#include "game/services/data_registry.h"
#include "game/services/online.h"

namespace virla::headless {

// The player's account, kept in its own folder.
inline AccountFile account_in(const std::string& folder) {
    return AccountFile(folder + "/cuenta.cfg", folder + "/cuenta.key");
}

class Headless {
public:
    virtual ~Headless() = default;

    void say(const std::string& line) {
        std::cout << line << std::endl;
        seen_.push_back(line);
    }
    bool seen(const std::string& text, size_t from) const {
        for (size_t i = from; i < seen_.size(); ++i)
            if (seen_[i].find(text) != std::string::npos) return true;
        return false;
    }

    // One frame of the world (the network polled first).
    virtual void frame(double seconds) = 0;
    // Polls without moving time: what came is handled, no cadence runs.
    virtual void idle() {
        poll_network();
        online().process(0.0);
    }
    // A world's own command; false when it has none of that name.
    virtual bool command_of_world(const std::string& what, std::istringstream& in) = 0;
    // Between two commands (nothing when the world holds what comes).
    virtual void between() { idle(); }
    // Before any command is carried out.
    virtual void before(const std::string& /*what*/) {}
    // Once the test is done with the player.
    virtual void finish() { online().leave(); }
    // One step of a wait.
    virtual void wait_step() {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    virtual int wait_steps() const { return 20000; }
    virtual void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    virtual Online& online() = 0;

    bool command(const std::string& line) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "quit") return false;
        before(what);
        // A wait also counts what the command before it reported.
        if (what != "wait") wait_from_ = seen_.size();
        Online& o = online();
        if (what == "login") {
            std::string mail, password;
            in >> mail >> password;
            bool done = false;
            std::string answer;
            o.login(mail, password, [&](const std::string& a) {
                answer = a;
                done = true;
            });
            for (int i = 0; i < 20000 && !done; ++i) {
                idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            say(answer.empty() && done ? "login ok " + o.user_id : "login error " + answer);
        } else if (what == "join") {
            std::string code, host;
            in >> code >> host;
            o.join(code, host == "host");
        } else if (what == "leave") {
            o.leave();
        } else if (what == "run") {
            double s = 0;
            in >> s;
            run(s);
        } else if (what == "send") {
            std::string event, json;
            in >> event;
            std::getline(in >> std::ws, json);
            o.send_event(event, json.empty() ? Json::object() : Json::parse(json));
        } else if (what == "mark") {
            int64_t k = 0;
            in >> k;
            o.send_event("mark", Json{{"k", k}});
        } else if (what == "wait") {
            std::string text;
            std::getline(in >> std::ws, text);
            const size_t from = wait_from_;
            bool found = seen(text, from);
            for (int i = 0; i < wait_steps() && !found; ++i) {
                wait_step();
                found = seen(text, from);
            }
            if (!found) say("timeout " + text);
        } else if (what == "query") {
            say(std::string("query in_game=") + (o.in_game() ? "1" : "0") + " host=" + (o.is_host() ? "1" : "0") +
                " guest=" + (o.is_guest() ? "1" : "0") + " code=" + o.code + " host_id=" + o.host_id());
        } else if (!what.empty() && !command_of_world(what, in)) {
            say("unknown " + what);
        }
        say("done " + what);
        return true;
    }

protected:
    // The service's reports every world gives; called once the service is made.
    void listen(Online& o) {
        o.status_changed.connect([this](const std::string& s) { say("status " + s); });
        o.on_event("mark", [this](const Json& d, const std::string& from) {
            say("mark " + from + " " + std::to_string(d.value("k", int64_t(0))) + " end");
        });
    }
    // The service pointed at the test's backend, with the reports every world gives.
    void open(Online& o, const std::string& address, const std::string& key) {
        o.configure(address, key);
        o.request_timeout = 10.0;
        listen(o);
    }
    // Each of these events as "event <name> <sender> <json>" (while `when`, if given, lets it).
    template <class Events>
    void report_events(Online& o, const Events& events, std::function<bool(const std::string&)> when = {}) {
        for (const char* e : events)
            o.on_event(e, [this, e, when](const Json& d, const std::string& from) {
                if (!when || when(e)) say(std::string("event ") + e + " " + from + " " + d.dump());
            });
    }
    void report_events(Online& o, std::initializer_list<const char*> events) {
        report_events<std::initializer_list<const char*>>(o, events);
    }
    // The log's lines that start with one of these tags, as "log <line>".
    void report_logs(std::initializer_list<const char*> tags) {
        log_tags_.assign(tags.begin(), tags.end());
        log::set_sink([this](log::Level, const std::string& line) {
            for (const std::string& tag : log_tags_)
                if (line.rfind(tag, 0) == 0) {
                    say("log " + line);
                    break;
                }
        });
    }

private:
    std::vector<std::string> seen_;
    size_t wait_from_ = 0;
    std::vector<std::string> log_tags_;
};

// Reads commands from standard input until "quit" or its end.
inline void serve(Headless& h) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd fd{0, POLLIN, 0};
        if (::poll(&fd, 1, 1) > 0) {
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            bool go_on = true;
            while (go_on && (end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                go_on = h.command(line);
            }
            if (!go_on) break;
        }
        h.between();
    }
    h.finish();
}

// The worlds a headless player can hold.
std::unique_ptr<Headless> session_world(DataRegistry& data, const std::string& address, const std::string& key,
                                        const std::string& folder);
std::unique_ptr<Headless> mirror_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder);
std::unique_ptr<Headless> shared_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder);
std::unique_ptr<Headless> goose_world(DataRegistry& data, const std::string& address, const std::string& key,
                                      const std::string& folder);
std::unique_ptr<Headless> lagoon_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder);

}  // namespace virla::headless
