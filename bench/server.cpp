// The local backend on loopback: realtime relay latency and loss for 50 sessions of 5 players
// (state at 10 Hz, host mob snapshots at 4 Hz), cloud-save uploads per second, and a player's
// sign-in while 40 wrong passwords arrive at once from another address.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/util/json.h"
#include "core/util/log.h"
#include "server/cluster.h"
#include "server/crypto.h"
#include "server/jwt.h"
#include "server/server.h"
#include "server/store.h"

using namespace virla;
using namespace virla::server;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const std::string KEY = "bench_key";
const std::string SECRET = "bench_secret_0123456789abcdef0123";

int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// A server on its own thread, over `store`.
struct RunningServer {
    // Listens on port 0, so the system picks a free port and callers read it from server->port().
    // The thread starts only when listen gave no error; otherwise error holds the reason and
    // callers have to check it before using the server.
    explicit RunningServer(Store& store) {
        ServerOptions opts;
        opts.api.publishable_key = KEY;
        opts.api.jwt_secret = SECRET;
        opts.hub.jwt_secret = SECRET;
        server = std::make_unique<Server>(io, store, opts);
        error = server->listen("127.0.0.1", 0);
        if (error.empty()) thread = std::thread([this] { io.run(); });
    }
    // The stop is posted so that it runs on the server's own thread, and the join then waits until
    // run() has returned. Only after that are the members destroyed, while no handler is running
    // any more.
    ~RunningServer() {
        if (thread.joinable()) {
            asio::post(io, [this] { io.stop(); });
            thread.join();
        }
    }
    // Declared before server so that it is destroyed after it: members go in reverse order, and
    // the server was built on this context.
    asio::io_context io;
    std::unique_ptr<Server> server;
    std::thread thread;
    std::string error;
};

// One player's socket on the client thread.
struct Player {
    Player(asio::io_context& io) : ws(io), tick(io), snap(io) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    // Frames waiting to be written, oldest first. The front one is being sent while writing is
    // true.
    std::deque<std::string> out;
    bool writing = false;
    asio::steady_timer tick, snap;
    std::string topic, id;
    // Raised when a frame is queued, not when it has been written, so a frame still in out when
    // the run ends counts as sent.
    int64_t sent = 0;      // broadcasts sent
    int64_t received = 0;  // broadcasts received
};

// Sends the queue one frame at a time, because a websocket stream allows a single async_write in
// flight. The completion handler pops the finished frame and calls this again until the queue is
// empty; a write error ends the chain.
void write_next(Player& p) {
    if (p.writing || p.out.empty()) return;
    p.writing = true;
    // The buffer only points at the front string, which therefore has to stay in place until the
    // handler runs. New frames can still be queued meanwhile, since push_back on a deque does not
    // move its elements.
    p.ws.async_write(asio::buffer(p.out.front()), [&p](beast::error_code ec, size_t) {
        p.writing = false;
        if (ec) return;
        p.out.pop_front();
        write_next(p);
    });
}

void send_cast(Player& p, const char* event, Json payload) {
    // The send time travels inside the payload. Sender and receiver share one process and one
    // steady clock, so the reader can subtract it directly.
    payload["t"] = now_ns();
    // The join used ref 1, so broadcasts number from 2: the first one raises sent to 1 and carries
    // ref "2".
    Json f = {{"topic", p.topic},
              {"event", "broadcast"},
              {"payload", {{"type", "broadcast"}, {"event", event}, {"payload", std::move(payload)}}},
              {"ref", std::to_string(++p.sent + 1)},
              {"join_ref", "1"}};
    p.out.push_back(f.dump());
    write_next(p);
}

// Joins 250 players to 50 topics over real sockets, lets them broadcast for ten seconds on one
// client thread, then compares what arrived with what should have. All handlers run inside
// io.run(), so the counters, the latency list and the sending flag need no locks.
void BM_RealtimeRelay(benchmark::State& state) {
    log::set_sink([](log::Level, const std::string&) {});
    const int sessions = 50, per_session = 5;
    const auto run_for = std::chrono::seconds(10);
    Db db;  // the relay never reaches the database
    Store store(db);
    RunningServer srv(store);
    if (!srv.error.empty()) return state.SkipWithError(srv.error.c_str());
    const uint16_t port = srv.server->port();

    asio::io_context io;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<int64_t> latencies;
    // Room for 1,048,576 samples, so the vector does not grow while latencies are measured. A
    // session sends about 5 x 10 + 4 = 54 frames a second, each to four others; 50 sessions over
    // 10 s give about 108,000 samples.
    latencies.reserve(1 << 20);
    bool sending = true;
    for (auto _ : state) {
        for (int s = 0; s < sessions; ++s)
            for (int k = 0; k < per_session; ++k) {
                // Connecting, the handshake and the join are blocking calls, made one player after
                // another before any timer starts. Each Player lives behind a pointer because the
                // handlers keep its address while the vector grows.
                auto p = std::make_unique<Player>(io);
                p->topic = "realtime:virla:BENCH-" + std::to_string(s);
                p->id = "s" + std::to_string(s) + "p" + std::to_string(k);
                beast::error_code ec;
                beast::get_lowest_layer(p->ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
                // Without no_delay, Nagle's algorithm could hold back small frames and add its own
                // wait to the measured latency.
                beast::get_lowest_layer(p->ws).socket().set_option(tcp::no_delay(true), ec);
                if (!ec) p->ws.handshake("127.0.0.1", "/realtime/v1/websocket?apikey=" + KEY + "&vsn=1.0.0", ec);
                if (ec) return state.SkipWithError("connect failed");
                int64_t now = std::time(nullptr);
                std::string mail = p->id + "@virla.test";
                srv.server->allow_list().note(mail, true);
                // With "self" false a sender does not get its own broadcast back, which is why the
                // expected count below uses per_session - 1.
                Json join = {{"topic", p->topic},
                             {"event", "phx_join"},
                             {"payload",
                              {{"config", {{"broadcast", {{"self", false}, {"ack", false}}},
                                           {"presence", {{"key", p->id}, {"enabled", true}}},
                                           {"postgres_changes", Json::array()},
                                           {"private", true}}},
                               {"access_token", sign_token({p->id, mail, "authenticated", now + 3600, now, ""}, SECRET)}}},
                             {"ref", "1"},
                             {"join_ref", "1"}};
                p->ws.write(asio::buffer(join.dump()), ec);
                p->ws.read(p->buffer, ec);  // the reply
                if (ec || beast::buffers_to_string(p->buffer.data()).find("\"ok\"") == std::string::npos)
                    return state.SkipWithError("join refused");
                // The reply has to leave the buffer, or the first asynchronous read would append
                // its frame after it and the text would no longer parse as one JSON value.
                p->buffer.consume(p->buffer.size());
                players.push_back(std::move(p));
            }

        // The fixed seed gives the same start offsets in each run. They spread the players over
        // the first 100 ms, so that they do not all send at the same instant.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> offset(0, 99);
        Json mobs = Json::array();
        for (int m = 0; m < 12; ++m)
            mobs.push_back({{"k", "m" + std::to_string(m)}, {"p", {1.5 * m, 0.0, -2.25}}, {"r", 0.5}, {"hp", 80}, {"a", "idle"}});
        for (size_t i = 0; i < players.size(); ++i) {
            Player& p = *players[i];
            // Reads loop through a shared handler.
            auto loop = std::make_shared<std::function<void(beast::error_code, size_t)>>();
            *loop = [&, pp = &p, loop](beast::error_code ec, size_t) {
                // An error, such as a closed connection, ends this player's reading: no new read
                // is started.
                if (ec) return;
                // Taken before parsing, so this frame's own JSON work is left out of its latency.
                // The wait behind earlier handlers on the client thread is included.
                int64_t t = now_ns();
                // With exceptions off, a frame that does not parse gives a discarded value, which
                // is not an object and is skipped below.
                Json f = Json::parse(beast::buffers_to_string(pp->buffer.data()), nullptr, false);
                pp->buffer.consume(pp->buffer.size());
                if (f.is_object() && f["event"] == "broadcast") {
                    ++pp->received;
                    // A broadcast without "t" falls back to t itself and so adds a sample of 0.
                    latencies.push_back(t - f["payload"]["payload"].value("t", t));
                }
                pp->ws.async_read(pp->buffer, *loop);
            };
            p.ws.async_read(p.buffer, [loop](beast::error_code ec, size_t n) { (*loop)(ec, n); });

            // State at 10 Hz from every player, mob snapshots at 4 Hz from each session's host.
            auto state_tick = std::make_shared<std::function<void()>>();
            *state_tick = [&, pp = &p, state_tick] {
                // Returning here without setting the timer again is what ends the player's
                // sending.
                if (!sending) return;
                send_cast(*pp, "state",
                          {{"id", pp->id}, {"p", {1.25, 0.0, 3.5}}, {"r", 0.3}, {"g", 1.0}, {"hp", 90}, {"hm", 100},
                           {"mp", 20}, {"mm", 40}, {"s", false}, {"a", Json::array()}});
                // The next tick is counted from the previous deadline, not from now, so a late
                // handler does not stretch the period: after a tick due at 130 ms the next is due
                // at 230 ms, even if the first ran at 137 ms.
                pp->tick.expires_at(pp->tick.expiry() + std::chrono::milliseconds(100));
                pp->tick.async_wait([state_tick](beast::error_code ec) {
                    if (!ec) (*state_tick)();
                });
            };
            p.tick.expires_after(std::chrono::milliseconds(offset(rng)));
            p.tick.async_wait([state_tick](beast::error_code ec) {
                if (!ec) (*state_tick)();
            });
            // Players were added session by session, so indices 0, 5, 10 and so on are the first
            // player of each session, and that one acts as its host.
            if (i % per_session == 0) {
                auto snap_tick = std::make_shared<std::function<void()>>();
                *snap_tick = [&, pp = &p, snap_tick] {
                    if (!sending) return;
                    send_cast(*pp, "mobs", {{"id", pp->id}, {"m", mobs}});
                    pp->snap.expires_at(pp->snap.expiry() + std::chrono::milliseconds(250));
                    pp->snap.async_wait([snap_tick](beast::error_code ec) {
                        if (!ec) (*snap_tick)();
                    });
                };
                // Doubling the offset spreads the hosts' first snapshots over 0 to 198 ms of their
                // 250 ms period.
                p.snap.expires_after(std::chrono::milliseconds(offset(rng) * 2));
                p.snap.async_wait([snap_tick](beast::error_code ec) {
                    if (!ec) (*snap_tick)();
                });
            }
        }
        asio::steady_timer stop_sending(io), stop_all(io);
        stop_sending.expires_after(run_for);
        stop_sending.async_wait([&](beast::error_code) { sending = false; });
        stop_all.expires_after(run_for + std::chrono::seconds(2));  // time for the last frames to arrive
        // The stop is needed because each open socket keeps a read pending, so run() would not
        // return by itself. It also ends the pass for good: a stopped context does not run again
        // without a restart, so this benchmark is registered with one iteration.
        stop_all.async_wait([&](beast::error_code) { io.stop(); });
        io.run();
    }

    int64_t sent = 0, received = 0;
    for (const auto& p : players) {
        sent += p->sent;
        received += p->received;
    }
    // Each broadcast should reach the four other players of its session: 27,000 sent means 108,000
    // expected, and whatever is missing from received is reported as lost.
    const int64_t expected = sent * (per_session - 1);
    std::sort(latencies.begin(), latencies.end());
    // Takes the sample at the rounded-down rank of the sorted list and turns nanoseconds into
    // milliseconds. With 1,000 samples p99 is index 989, from 0.99 x 999 = 989.01. With no samples
    // it gives 0.
    auto pct = [&](double q) {
        return latencies.empty() ? 0.0 : double(latencies[size_t(q * double(latencies.size() - 1))]) / 1e6;
    };
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = latencies.empty() ? 0.0 : double(latencies.back()) / 1e6;
    state.counters["delivered"] = double(received);
    state.counters["lost"] = double(expected - received);
    players.clear();
}
BENCHMARK(BM_RealtimeRelay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A PostgreSQL cluster of the benchmark's own in a temporary folder.
struct TempCluster {
    TempCluster() {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char dir_text[] = "/tmp/virla_bench_pg.XXXXXX";
        if (!::mkdtemp(dir_text)) {
            error = "mkdtemp";
            return;
        }
        dir = dir_text;
        ::chmod(dir_text, 0755);  // under root the cluster runs as the postgres user
        Cluster c = start_cluster(dir + "/pg");
        error = c.error;
        conninfo = c.conninfo;
    }
    ~TempCluster() {
        // dir stays empty when the folder could not be made, and then there is nothing to undo.
        // After a failed start it is set, so the folder is still removed. The error_code form
        // keeps remove_all from throwing out of the destructor.
        if (!dir.empty()) {
            stop_cluster(dir + "/pg");
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    std::string dir, error, conninfo;
};

// Uploads the same record over and over through one open connection, each request waiting for its
// answer, so the rate reflects one client's round trips rather than parallel load. Building and
// dumping the JSON is inside the timed loop too.
void BM_CloudSaveUpload(benchmark::State& state) {
    log::set_sink([](log::Level, const std::string&) {});
    if (postgres_bin_dir().empty()) return state.SkipWithError("PostgreSQL programs missing");
    // Declared before the database, the store and the server, so it is destroyed last: the server
    // thread has ended and the connection is gone before the cluster is stopped.
    TempCluster cluster;
    if (!cluster.error.empty()) return state.SkipWithError(cluster.error.c_str());
    Db db;
    if (!db.connect(cluster.conninfo).empty()) return state.SkipWithError("no database connection");
    Store store(db);
    if (!store.init_schema().empty()) return state.SkipWithError("schema");
    // Filled in by create_account. The token and the uploaded rows both have to carry this id.
    std::string id;
    if (!store.create_account("banco@virla.test", hash_password("x", 1000), false, "", &id).empty())
        return state.SkipWithError("account");
    RunningServer srv(store);
    if (!srv.error.empty()) return state.SkipWithError(srv.error.c_str());
    int64_t now = std::time(nullptr);
    std::string token = sign_token({id, "banco@virla.test", "authenticated", now + 3600, now, ""}, SECRET);

    // A character record of a few kilobytes, as a slot file holds it.
    Json record = {{"name", "Mishi"}, {"level", 17}, {"gold", 4321}};
    // The first push_back turns the missing "bag" from null into an array; the quests below become
    // an object in the same way.
    for (int i = 0; i < 60; ++i)
        record["bag"].push_back({{"id", "item_" + std::to_string(i)}, {"n", i % 7}, {"upgrade", i % 3}, {"rarity", "rara"}});
    for (int i = 0; i < 40; ++i) record["quests"]["q" + std::to_string(i)] = {{"state", "done"}, {"step", i}};

    asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), srv.server->port()), ec);
    if (ec) return state.SkipWithError("connect failed");
    // Kept for the whole connection, because a read may take in bytes past the end of one response
    // and the next read needs them.
    beast::flat_buffer buffer;
    int64_t n = 0, failed = 0;
    for (auto _ : state) {
        // ranura runs through 1 to 5 (n = 4 gives 5, n = 5 gives 1 again), so from the sixth
        // request on the user and ranura pair repeats and the merge-duplicates preference asks for
        // an update of the existing row.
        Json row = {{"user_id", id}, {"ranura", 1 + n % 5}, {"guardada", 1'700'000'000 + n}, {"datos", record}};
        http::request<http::string_body> req(http::verb::post, "/rest/v1/virla_partidas", 11);
        req.set(http::field::host, "127.0.0.1");
        req.set("apikey", KEY);
        req.set(http::field::authorization, "Bearer " + token);
        req.set(http::field::content_type, "application/json");
        req.set("Prefer", "resolution=merge-duplicates,return=minimal");
        req.body() = row.dump();
        // Sets Content-Length from the body, so it has to come after the body is filled in.
        req.prepare_payload();
        http::write(stream, req, ec);
        http::response<http::string_body> res;
        if (!ec) http::read(stream, buffer, res, ec);
        if (ec) return state.SkipWithError("request failed");
        // An answer other than 201 is counted and the run goes on; only a broken connection stops
        // the benchmark.
        failed += res.result_int() != 201;
        ++n;
    }
    state.SetItemsProcessed(n);
    state.counters["uploads_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_CloudSaveUpload)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One sign-in from `from`; its status, and its time in milliseconds.
std::pair<int, double> timed_sign_in(uint16_t port, const std::string& from, const std::string& email,
                                     const std::string& password) {
    // The clock starts before the socket is opened, so the result includes connecting. The
    // function keeps its context and socket to itself, which lets many threads call it at once.
    auto start = Clock::now();
    asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    stream.socket().open(tcp::v4(), ec);
    // Binding to `from` before connecting sets the source address the server sees. Port 0 lets the
    // system choose the local port.
    stream.socket().bind(tcp::endpoint(asio::ip::make_address(from), 0), ec);
    if (!ec) stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    // A transport failure gives status 0, which the flood's counts of 400 and 429 both leave out.
    if (ec) return {0, 0};
    http::request<http::string_body> req(http::verb::post, "/auth/v1/token?grant_type=password", 11);
    req.set(http::field::host, "127.0.0.1");
    req.set("apikey", KEY);
    req.set(http::field::content_type, "application/json");
    req.body() = Json{{"email", email}, {"password", password}}.dump();
    req.prepare_payload();
    http::write(stream, req, ec);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    if (!ec) http::read(stream, buffer, res, ec);
    if (ec) return {0, 0};
    return {res.result_int(), std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
}

// 40 wrong passwords for one account at once from one address, and a real player's sign-in
// from another sent right after them; the password hash has its real cost.
void BM_SignInFlood(benchmark::State& state) {
    log::set_sink([](log::Level, const std::string&) {});
    if (postgres_bin_dir().empty()) return state.SkipWithError("PostgreSQL programs missing");
    TempCluster cluster;
    if (!cluster.error.empty()) return state.SkipWithError(cluster.error.c_str());
    Db db;
    if (!db.connect(cluster.conninfo).empty()) return state.SkipWithError("no database connection");
    Store store(db);
    if (!store.init_schema().empty()) return state.SkipWithError("schema");
    // Here hash_password is called without the second argument that the upload benchmark passes,
    // so checking a password costs what the default sets.
    for (const char* mail : {"victima@virla.test", "jugadora@virla.test"})
        if (!store.create_account(mail, hash_password("clave-secreta"), false, "").empty())
            return state.SkipWithError("account");
    RunningServer srv(store);
    if (!srv.error.empty()) return state.SkipWithError(srv.error.c_str());
    const uint16_t port = srv.server->port();
    double real_ms = 0, flood_ms = 0;
    int real_status = 0, refused = 0, held = 0;
    for (auto _ : state) {
        std::vector<std::thread> flood;
        // Sized before the threads start, so each one writes to its own element and the vector
        // does not move under them.
        std::vector<std::pair<int, double>> answers(40);
        for (size_t i = 0; i < answers.size(); ++i)
            flood.emplace_back([&, i] { answers[i] = timed_sign_in(port, "127.0.0.2", "victima@virla.test", "mal"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the flood is in
        auto [status, ms] = timed_sign_in(port, "127.0.0.1", "jugadora@virla.test", "clave-secreta");
        // The answers may be read only after these joins; until then the threads are still writing
        // them.
        for (auto& t : flood) t.join();
        real_status = status;
        real_ms = ms;
        for (const auto& [st, t] : answers) {
            // 400 counts a password that was checked and refused, 429 an attempt turned away by
            // the limit. The two can add up to less than 40 when a request failed.
            refused += st == 400;
            held += st == 429;
            flood_ms = std::max(flood_ms, t);
        }
    }
    state.counters["real_sign_in_ms"] = real_ms;
    state.counters["real_status"] = real_status;
    state.counters["flood_checked"] = refused;
    state.counters["flood_held_429"] = held;
    state.counters["flood_last_answer_ms"] = flood_ms;
}
BENCHMARK(BM_SignInFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
