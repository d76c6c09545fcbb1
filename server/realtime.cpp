/*
 * Keeps the sockets and topics of the hub and decides who receives each frame. receive parses a
 * frame and, by its event, hands it to join, track, broadcast or leave; disconnect and sweep end
 * memberships without a frame from the client. A membership is recorded twice, in topics_ and in
 * the socket's own topics set, and join and leave change both together. Nothing here takes a lock,
 * so calls into one hub must not overlap. The caller supplies the time in milliseconds, while
 * token expiry is compared in seconds.
 */
#include "server/realtime.h"

#include <vector>

#include "core/util/log.h"
#include "server/jwt.h"

namespace virla::server {

namespace {
constexpr int CLOSE_POLICY = 1008;

// A missing key and a value that is not a string both give "", so callers need only test for
// empty.
std::string text_of(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json presence_entry(const std::string& phx_ref, const Json& meta) {
    Json m = meta.is_object() ? meta : Json::object();
    // Set after the copy, so it replaces any phx_ref the client put in its own meta.
    m["phx_ref"] = phx_ref;
    return m;
}
}  // namespace

int64_t Hub::connect(Peer peer, int64_t now_ms) {
    // Ids count up and are not reused, so a late call for a socket that is gone finds nothing.
    int64_t id = next_id_++;
    Socket& s = sockets_[id];
    s.peer = std::move(peer);
    s.last_ms = now_ms;
    return id;
}

size_t Hub::members(const std::string& topic) const {
    auto it = topics_.find(topic);
    return it == topics_.end() ? 0 : it->second.size();
}

// Only marks the socket: its entry and memberships stay until disconnect. The flag turns a second
// close into a no-op and makes receive ignore later frames.
void Hub::close_socket(Socket& s, int code) {
    if (s.closing) return;
    s.closing = true;
    s.peer.close(code);
}

void Hub::reply(Socket& s, const Frame& f, bool ok, const Json& response) {
    Json payload = {{"status", ok ? "ok" : "error"}, {"response", response}};
    s.peer.send(write_frame(f.topic, "phx_reply", payload, f.ref, f.join_ref));
}

void Hub::receive(int64_t id, std::string_view text, int64_t now_ms) {
    auto it = sockets_.find(id);
    if (it == sockets_.end() || it->second.closing) return;
    Socket& s = it->second;
    s.last_ms = now_ms;
    ++s.frames;
    // Fixed windows of one second: 5999 ms falls in window 5 and 6000 ms in window 6, where the
    // count restarts. With a limit of 100, the 101st frame in one window closes the socket.
    int64_t window = now_ms / 1000;
    if (window != s.window) {
        s.window = window;
        s.in_window = 0;
    }
    if (++s.in_window > options_.max_frames_per_second) {
        log::warning("[servidor] socket " + std::to_string(id) + " cerrado: demasiados mensajes");
        close_socket(s, CLOSE_POLICY);
        return;
    }
    // With drop_after 3 the fourth frame is not handled; code 0 cuts the connection without a
    // websocket close.
    if (options_.drop_after > 0 && s.frames > options_.drop_after) {
        close_socket(s, 0);
        return;
    }
    FrameResult r = read_frame(text, options_.limits);
    if (!r.ok) {
        log::warning("[servidor] frame rechazado: " + r.error);
        return;
    }
    const Frame& f = r.frame;
    if (f.topic == "phoenix") {
        if (f.event == "heartbeat") reply(s, f, true, Json::object());
        return;
    }
    // Has to come before the member lookup, since a joining socket is normally not a member yet
    // and would be turned away there.
    if (f.event == "phx_join") {
        join(id, s, f, now_ms);
        return;
    }
    auto topic = topics_.find(f.topic);
    Member* member = nullptr;
    if (topic != topics_.end())
        if (auto found = topic->second.find(id); found != topic->second.end()) member = &found->second;
    if (!member) {
        reply(s, f, false, {{"reason", "unmatched topic"}});
        return;
    }
    Member& m = *member;
    const Json& p = f.payload;
    if (f.event == "broadcast") {
        if (text_of(p, "type") == "broadcast" && !text_of(p, "event").empty()) broadcast(f.topic, id, m, p);
    } else if (f.event == "presence") {
        std::string what = text_of(p, "event");
        if (what == "track") {
            auto meta = p.find("payload");
            std::string refused = track(f.topic, id, m, meta != p.end() && meta->is_object() ? *meta : Json::object());
            if (refused.empty()) reply(s, f, true, Json::object());
            else reply(s, f, false, {{"reason", refused}});
        } else if (what == "untrack" && !m.meta.is_null()) {
            // Built before the meta is cleared, because the diff has to carry the entry that goes
            // away.
            Json leaves = {{m.sub, {{"metas", Json::array({presence_entry(m.phx_ref, m.meta)})}}}};
            m.meta = Json();
            send_diff(f.topic, Json::object(), leaves);
            reply(s, f, true, Json::object());
        }
    } else if (f.event == "access_token") {
        auto claims = verify_token(text_of(p, "access_token"), options_.jwt_secret, now_ms / 1000);
        // A renewed token can only move the expiry of the same account's membership. An invalid
        // token, or one of another account, ends the membership.
        if (claims && claims->sub == m.sub) {
            m.token_exp = claims->exp;
            reply(s, f, true, Json::object());
        } else {
            reply(s, f, false, {{"reason", "token inválido"}});
            leave(f.topic, id, true);
        }
    } else if (f.event == "phx_leave") {
        reply(s, f, true, Json::object());
        leave(f.topic, id, true);
    }
}

// All refusals come before the membership tables are touched, so a socket whose second join is
// refused keeps its earlier membership of the topic.
void Hub::join(int64_t id, Socket& s, const Frame& f, int64_t now_ms) {
    auto claims = verify_token(text_of(f.payload, "access_token"), options_.jwt_secret, now_ms / 1000);
    if (!claims) {
        reply(s, f, false, {{"reason", "Token inválido o vencido"}});
        return;
    }
    std::string key;
    if (auto c = f.payload.find("config"); c != f.payload.end() && c->is_object())
        if (auto pr = c->find("presence"); pr != c->end() && pr->is_object()) key = text_of(*pr, "key");
    if (!key.empty() && key != claims->sub) {
        reply(s, f, false, {{"reason", "la clave de presencia no es la de la cuenta"}});
        return;
    }
    if (options_.allowed) {
        // An unknown answer refuses a join here, whereas sweep removes a member only on a definite
        // no: while the answer is missing, newcomers wait but nobody is thrown out for it.
        std::optional<bool> allowed = options_.allowed(claims->email);
        if (!allowed || !*allowed) {
            reply(s, f, false,
                  {{"reason", allowed ? "Esta dirección no está invitada a jugar" : "Servicio no disponible"}});
            return;
        }
    }
    // With refuse_joins 2 the first two otherwise valid joins of a topic fail and the third goes
    // through, whichever sockets they come from.
    if (options_.refuse_joins > 0 && join_attempts_[f.topic] < options_.refuse_joins) {
        ++join_attempts_[f.topic];
        reply(s, f, false, {{"reason", "UnableToConnectToProject: MissingPartition"}});
        return;
    }
    // Joining again replaces the old membership without a phx_close. It has to happen before
    // `members` is bound below, because leave erases a topic that becomes empty.
    if (s.topics.count(f.topic)) leave(f.topic, id, false);
    Member m;
    m.sub = claims->sub;
    m.email = claims->email;
    m.join_ref = f.join_ref.is_null() ? f.ref : f.join_ref;
    m.token_exp = claims->exp;
    auto& members = topics_[f.topic];
    Json state = Json::object();
    for (const auto& [other, om] : members) {
        if (om.meta.is_null()) continue;
        state[om.sub]["metas"].push_back(presence_entry(om.phx_ref, om.meta));
    }
    members[id] = std::move(m);
    s.topics.insert(f.topic);
    reply(s, f, true, {{"postgres_changes", Json::array()}});
    s.peer.send(write_frame(f.topic, "presence_state", state, Json(), members[id].join_ref));
}

std::string Hub::track(const std::string& topic, int64_t id, Member& m, const Json& meta) {
    // Everyone's metas reach each newcomer in one presence state: both are bounded so that
    // the state stays well below what a client takes in one message.
    if (meta.dump().size() > options_.max_meta_bytes) return "presencia demasiado grande";
    // Only a new presence is held against the limit; a member already tracked can still change its
    // meta. With max_presences 64, 63 others leave room and 64 do not.
    if (m.meta.is_null()) {
        size_t tracked = 0;
        for (const auto& [other, om] : topics_[topic]) tracked += other != id && !om.meta.is_null();
        if (tracked >= options_.max_presences) return "la partida está llena";
    }
    Json leaves = Json::object();
    // Changing a tracked meta goes out as one diff: the old entry leaves under its old phx_ref and
    // the new one joins under a fresh one.
    if (!m.meta.is_null()) leaves[m.sub]["metas"] = Json::array({presence_entry(m.phx_ref, m.meta)});
    m.meta = meta;
    m.phx_ref = "p" + std::to_string(next_phx_ref_++);
    Json joins = {{m.sub, {{"metas", Json::array({presence_entry(m.phx_ref, m.meta)})}}}};
    send_diff(topic, joins, leaves);
    return "";
}

void Hub::broadcast(const std::string& topic, int64_t from, const Member& m, const Json& inner) {
    Json payload = inner;
    if (!payload.contains("payload") || !payload["payload"].is_object()) payload["payload"] = Json::object();
    // Receivers trust "id": it is always the sender's account.
    payload["payload"]["id"] = m.sub;
    std::string text = write_frame(topic, "broadcast", payload, Json(), Json());
    for (const auto& [id, member] : topics_[topic]) {
        // The sender gets no copy of its own broadcast, unlike a presence diff, which goes to it
        // too.
        if (id == from) continue;
        auto s = sockets_.find(id);
        if (s != sockets_.end() && !s->second.closing) s->second.peer.send(text);
    }
}

void Hub::send_diff(const std::string& topic, const Json& joins, const Json& leaves) {
    std::string text = write_frame(topic, "presence_diff", {{"joins", joins}, {"leaves", leaves}}, Json(), Json());
    for (const auto& [id, member] : topics_[topic]) {
        auto s = sockets_.find(id);
        if (s != sockets_.end() && !s->second.closing) s->second.peer.send(text);
    }
}

void Hub::leave(const std::string& topic, int64_t id, bool close_frame) {
    auto t = topics_.find(topic);
    if (t == topics_.end()) return;
    auto m = t->second.find(id);
    if (m == t->second.end()) return;
    // Taken out before the others are told, so the diff does not reach the leaver, while its
    // join_ref and meta are still at hand for the frames below.
    Member gone = std::move(m->second);
    t->second.erase(m);
    auto s = sockets_.find(id);
    if (s != sockets_.end()) {
        s->second.topics.erase(topic);
        if (close_frame && !s->second.closing)
            s->second.peer.send(write_frame(topic, "phx_close", Json::object(), gone.join_ref, gone.join_ref));
    }
    if (!gone.meta.is_null()) {
        Json leaves = {{gone.sub, {{"metas", Json::array({presence_entry(gone.phx_ref, gone.meta)})}}}};
        send_diff(topic, Json::object(), leaves);
    }
    // Comes last on purpose: send_diff looks the topic up with [], which would create it again
    // after an earlier erase.
    if (t->second.empty()) topics_.erase(t);
}

void Hub::disconnect(int64_t id) {
    auto s = sockets_.find(id);
    if (s == sockets_.end()) return;
    s->second.closing = true;
    // A copy, since leave removes entries from the very set being walked.
    std::vector<std::string> joined(s->second.topics.begin(), s->second.topics.end());
    for (const auto& topic : joined) leave(topic, id, false);
    sockets_.erase(id);
}

void Hub::sweep(int64_t now_ms) {
    struct Ended {
        std::string topic;
        int64_t id;
        const char* why;
    };
    // Collected first and ended afterwards, because leave erases from the maps that the first loop
    // walks.
    std::vector<Ended> ended;
    for (auto& [topic, members] : topics_)
        for (auto& [id, m] : members) {
            if (now_ms / 1000 >= m.token_exp) ended.push_back({topic, id, "Token vencido"});
            else if (options_.allowed && options_.allowed(m.email) == false)
                ended.push_back({topic, id, "Esta dirección no está invitada a jugar"});
        }
    for (const auto& [topic, id, why] : ended) {
        auto s = sockets_.find(id);
        if (s != sockets_.end() && !s->second.closing)
            s->second.peer.send(write_frame(topic, "system",
                                            {{"status", "error"}, {"message", why},
                                             {"extension", "system"}, {"channel", topic}},
                                            Json(), Json()));
        leave(topic, id, true);
    }
    // close_socket erases nothing, so the loop stays valid. With idle_ms 60000 and the last frame
    // at 1000, a sweep at 61000 or later closes the socket.
    for (auto& [id, s] : sockets_)
        if (!s.closing && now_ms - s.last_ms >= options_.idle_ms) close_socket(s, CLOSE_POLICY);
}

}  // namespace virla::server
