// The shared session: the channel socket, joining and its retries, presence, the hello, who
// and state exchange, the cadences of the pump, leaving, and the sender checks of received
// events.
#include <algorithm>
#include <cmath>
#include <random>

#include <glm/geometric.hpp>

#include "core/net/realtime_protocol.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"

namespace virla {

using P = RealtimeProtocol;

namespace {

// The names in HOST_ONLY are C strings, but comparing them with a std::string compares their
// characters, not their addresses.
bool host_only(const std::string& event) {
    return std::any_of(Online::HOST_ONLY.begin(), Online::HOST_ONLY.end(),
                       [&](const char* name) { return event == name; });
}

}  // namespace

// The generator is seeded once, on the first call, and then shared by later calls. The first roll
// has its own statement because C++ leaves open the order in which two calls inside one argument
// list would run.
std::string Online::new_code() {
    static std::mt19937_64 rng{std::random_device{}()};
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    const double word = roll(rng);
    return P::make_code(word, roll(rng));
}

// ---- joining and leaving

void Online::join(const std::string& session_code, bool as_host) {
    // This comes first because leave() resets `hosting` and `code`, so both can only be set after
    // it. It also makes join() usable from inside another session.
    leave();
    hosting = as_host;
    code = P::clean_code(session_code);
    // The retry budget belongs to one join() call: handle_reply_ counts it up, and the rejoins
    // made by pump_ do not reset it.
    join_tries_ = 0;
    if (code.empty() || !logged_in() || url.empty()) {
        code.clear();  // nothing is connected: there is no session to name
        return;
    }
    if (!refusal_.empty()) {
        // The address would carry the access token in clear.
        code.clear();
        set_status_(refusal_);
        return;
    }
    WebSocketOptions options;
    options.max_message_bytes = MAX_MESSAGE_BYTES;
    socket_ = std::make_unique<WebSocketClient>(options);
    // connect() answers with an error text, and "" means it went through. On failure the socket is
    // dropped at once, so connected() is false and pump_ has nothing to poll.
    if (std::string why = socket_->connect(P::socket_url(url, key)); !why.empty()) {
        socket_.reset();
        log::warning("[online] " + why);
        set_status_(NO_SOCKET);
        return;
    }
    // No join frame is sent here. pump_ sends it when it finds the socket OPEN, and joined_ stays
    // false until handle_reply_ gets an "ok".
    set_status_(strf(CONNECTING, {code}));
}

// The order matters: the farewell frame needs the socket, `code` and join_ref_, so it goes out
// before the close and before drop_session_ clears the reference. Calling this with no session is
// harmless: the status changes only if there was a code.
void Online::leave() {
    if (socket_) {
        if (joined_ && socket_->state() == WebSocketState::OPEN) send_frame_(P::leave(code, next_ref_(), join_ref_));
        socket_->close();
        socket_.reset();
    }
    hosting = false;
    drop_session_();
    // Callers with a more precise reason, such as HOST_LEFT, set their status after leave()
    // returns, or this text would replace theirs.
    if (!code.empty()) set_status_(LEFT);
    code.clear();
}

// Steps shared by leaving and a lost connection: nothing of the session stays.
void Online::drop_session_() {
    // Taken before anything is cleared, to tell whether there was a session to end. join() always
    // passes through here, so a player who was alone triggers no session_ended.
    const bool had = joined_ || !present_.empty() || !remotes.empty() || !characters_.empty();
    joined_ = false;
    join_ref_.clear();
    retry_left_ = -1.0;
    retry_for_.clear();
    host_id_.clear();
    // The map holds weak references: an avatar whose world was already unloaded reads as null and
    // is skipped.
    for (auto& [id, avatar] : remotes)
        if (Node* node = avatar.get()) node->queue_free();
    remotes.clear();
    names.clear();
    characters_.clear();
    looks_.clear();
    present_.clear();
    meta_hosts_.clear();
    who_answered_.clear();
    actions_.clear();
    // Null marks that nothing has been sent yet, so the next session does not compare its first
    // state or look with those of the old one.
    state_sign_ = Json();
    sent_look_ = Json();
    malformed_log_.clear();
    if (current_team.size()) {
        current_team.clear();
        team_changed.emit();
    }
    // Emitted last, so handlers find the session's maps already empty and in_game() false.
    if (had) {
        session_ended.emit();
        players_changed.emit();
    }
}

// ---- sending

std::string Online::next_ref_() { return std::to_string(++ref_); }

void Online::send_frame_(const Json& frame) {
    if (!socket_) return;
    socket_->send_text(dump_json(frame));
}

// Every attempt takes a new reference and keeps it in join_ref_. handle_reply_ accepts only that
// one, so a late answer to an earlier attempt is ignored. Later frames of the session carry it
// too.
void Online::send_join_() {
    join_ref_ = next_ref_();
    send_frame_(P::join(code, token, user_id, join_ref_));
}

void Online::send_event(const std::string& event, const Json& data) {
    if (!in_game()) return;
    // Works on a copy, so the caller's data stays as it was. Anything but an object, null
    // included, becomes an empty object, and an "id" already in it is overwritten with the local
    // user's.
    Json payload = data.is_object() ? data : Json::object();
    payload["id"] = user_id;
    send_frame_(P::broadcast(code, event, payload, next_ref_(), join_ref_));
    ++sent_;
}

std::string Online::character_name_() const {
    const GameState* gs = GameState::instance;
    return gs && gs->character ? gs->character->name : "";
}

Json Online::look_sign_() const {
    const GameState* gs = GameState::instance;
    // Without a character the sign is 0, which differs from the null sent_look_ of a new session.
    // pump_ therefore keeps calling send_hello_, which returns early until a character exists.
    if (!gs || !gs->character) return Json(0);
    return RealtimeReader::record_look(gs->character->to_dict());
}

void Online::send_hello_() {
    if (!in_game()) return;
    const GameState* gs = GameState::instance;
    if (!gs || !gs->character) return;  // no character yet: nothing to introduce
    const Json dict = gs->character->to_dict();
    // The look is noted on each hello, whatever prompted it (the join, a newcomer, a "who"), so
    // the periodic look check in pump_ does not send the same one again.
    sent_look_ = RealtimeReader::record_look(dict);
    send_event("hello", Json{{"name", gs->character->name}, {"c", dict}});
}

void Online::note_action(const std::string& action) {
    // Once the list is full, further actions are dropped until a state goes out and empties it.
    if (in_game() && actions_.size() < RealtimeLimits::STATE_ACTIONS) actions_.push_back(action);
}

void Online::send_state_() {
    if (!local_player) return;
    const std::optional<PlayerView> me = local_player();
    if (!me) return;
    const Json state = P::pack_state(user_id, {me->position.x, me->position.y, me->position.z}, me->yaw, me->gait,
                                     me->hp, me->hp_max, me->mp, me->mp_max, me->sheathed, actions_);
    const Json sign = P::state_sign(state);
    // When the state is not worth sending, the function returns before clearing anything: the
    // waiting actions stay for a later state and state_since_ keeps growing towards KEEPALIVE.
    if (!P::worth_sending(state_sign_, sign, state_since_, KEEPALIVE, !actions_.empty())) return;
    actions_.clear();
    state_sign_ = sign;
    state_since_ = 0.0;
    send_event("state", state);
}

void Online::relay_skill_(const std::string& skill) {
    if (!in_game() || !local_player) return;
    const std::optional<PlayerView> me = local_player();
    if (!me) return;
    // Only the ground direction travels, as x and z in steps of 0.01. The receiving side rebuilds
    // the vector with a height of 0.
    send_event("skill", Json{{"s", skill},
                             {"d", {P::round_to(me->forward.x, 0.01), P::round_to(me->forward.z, 0.01)}}});
}

// ---- the pump

void Online::pump_(double delta) {
    // Once the socket is open, each call reads the waiting messages first and then runs the
    // timers. Heartbeats and rejoins also run before the join is accepted; everything below the
    // joined_ check needs a session.
    if (!socket_) return;
    socket_->poll();
    switch (socket_->state()) {
    case WebSocketState::OPEN: {
        // True only for the first join on a socket: send_join_ fills join_ref_, so the next frame
        // does not repeat it. Later attempts come from the retry timer, and a refused join is not
        // repeated.
        if (join_ref_.empty() && !joined_ && retry_left_ < 0.0) send_join_();
        // Handling may leave the session (the host left): stop when the socket went.
        while (socket_ && socket_->message_count() > 0) receive_frame(socket_->next_message());
        if (!socket_) return;
        beat_ += delta;
        if (beat_ >= HEARTBEAT) {
            beat_ = 0.0;
            send_frame_(P::heartbeat(next_ref_()));
        }
        // A negative retry_left_ means that no rejoin is pending, so zero still counts as a
        // running timer.
        if (retry_left_ >= 0.0) {
            retry_left_ -= delta;
            if (retry_left_ <= 0.0) {
                // Copied before the fields are reset, because the check below still needs the
                // reference.
                const std::string wanted = retry_for_;
                retry_left_ = -1.0;
                retry_for_.clear();
                // The rejoin belongs to the join it was made for: still that one, still unanswered.
                if (!joined_ && !code.empty() && wanted == join_ref_) send_join_();
            }
        }
        if (!joined_) break;
        who_left_ = std::max(0.0, who_left_ - delta);
        for (auto it = who_answered_.begin(); it != who_answered_.end();) {
            it->second -= delta;
            // erase() returns the entry after the removed one, so the loop only advances by itself
            // when it keeps an entry.
            it = it->second <= 0.0 ? who_answered_.erase(it) : std::next(it);
        }
        look_left_ -= delta;
        if (look_left_ <= 0.0) {
            look_left_ = LOOK_EVERY;
            // Changes of the character are found by comparing looks once every LOOK_EVERY, so no
            // code that edits it has to report them.
            if (look_sign_() != sent_look_) send_hello_();
        }
        send_left_ -= delta;
        state_since_ += delta;
        if (send_left_ <= 0.0) {
            // The rate has a floor of 1 per second: send_hz 10 gives a state every 0.1 s, while
            // 0.2, 0 or a negative value gives one every 1 s and never a division by zero.
            send_left_ = 1.0 / std::max(1.0, send_hz);
            send_state_();
        }
        spawn_pending_();
        break;
    }
    case WebSocketState::CLOSED: {
        // The close code is read first, since reset() destroys the socket. No farewell can be sent
        // here, so drop_session_ is called directly instead of leave().
        const int close = socket_->close_code();
        socket_.reset();
        drop_session_();
        set_status_(strf(CONNECTION_LOST, {close}));
        break;
    }
    default:
        break;
    }
}

// ---- receiving

void Online::malformed_(const std::string& sender, const std::string& what) {
    if (malformed_log_.first(sender))
        log::warning(strf("[online] mensaje inválido de %s: %s", {sender.empty() ? "el servidor" : sender, what}));
}

void Online::receive_frame(const std::string& text) {
    auto read = RealtimeReader::frame(text);
    if (!read) {
        malformed_("", read.error);
        return;
    }
    const RealtimeFrame& f = *read;
    if (f.event == "phx_reply") {
        handle_reply_(f);
    } else if (f.event == "broadcast") {
        // A broadcast for another channel than the current one is ignored without a log entry.
        if (f.topic != P::topic(code)) return;
        auto b = RealtimeReader::broadcast(f.payload);
        if (!b) {
            // The broadcast itself could not be read, so the sender is looked up in the raw
            // payload, only to name it in the log.
            auto sender = RealtimeReader::sender(f.payload.value("payload", Json::object()));
            malformed_(sender ? *sender : "", b.error);
            return;
        }
        route_event(b->event, b->payload);
    } else if (f.event == "presence_state") {
        auto entries = RealtimeReader::presence_state(f.payload);
        if (!entries) {
            malformed_("", entries.error);
            return;
        }
        // These members were there already and the accepted join sends its own hello, so they are
        // not greeted one by one. Joins in a "presence_diff" are, so that newcomers get this
        // player's record.
        handle_presence_(*entries, false);
    } else if (f.event == "presence_diff") {
        auto diff = RealtimeReader::presence_diff(f.payload);
        if (!diff) {
            malformed_("", diff.error);
            return;
        }
        handle_presence_(diff->joins, true);
        for (const PresenceEntry& e : diff->leaves) {
            // A member that tracks again shows in both lists: it is still here.
            if (std::any_of(diff->joins.begin(), diff->joins.end(),
                            [&](const PresenceEntry& j) { return j.user_id == e.user_id; }))
                continue;
            // Removed before forget_player_ runs, so present() is already false for the handlers
            // of player_left.
            present_.erase(e.user_id);
            forget_player_(e.user_id);
            if (!hosting && !host_id_.empty() && e.user_id == host_id_) {
                // A guest's session ends with its host. leave() has cleared all session data by
                // the time it returns, so the remaining entries of the list must not be handled.
                leave();
                set_status_(HOST_LEFT);
                return;
            }
        }
    } else if (f.event == "system" || f.event == "phx_error" || f.event == "phx_close") {
        log::info(strf("[online] %s: %s", {f.event, dump_json(f.payload)}));
        // The server ended our membership of this channel: leave it, as a closed socket does.
        if (f.event != "system" && joined_ && f.topic == P::topic(code)) {
            std::string why = f.event;
            leave();
            set_status_(strf(CHANNEL_CLOSED, {why}));
        }
    }
}

void Online::handle_reply_(const RealtimeFrame& f) {
    // Replies to heartbeats, broadcasts and tracking carry other references and stop here, as does
    // every reply once joined.
    if (joined_ || join_ref_.empty() || f.ref != join_ref_) return;
    const ReplyFrame reply = *RealtimeReader::reply(f.payload);
    if (reply.status == "ok") {
        // Set before send_hello_ below, because send_event sends nothing while in_game() is false.
        joined_ = true;
        retry_left_ = -1.0;
        look_left_ = LOOK_EVERY;
        // Zero makes the first state due in the same pass of pump_ that read this reply.
        send_left_ = 0.0;
        state_since_ = 0.0;
        who_left_ = 0.0;
        set_status_(strf(hosting ? JOINED_HOST : JOINED_GUEST, {code}));
        Json meta = {{"name", character_name_()}};
        if (hosting) meta["host"] = true;
        send_frame_(P::track(code, meta, next_ref_(), join_ref_));
        send_hello_();
        return;
    }
    const std::string response = dump_json(reply.response);
    // This one error is worth waiting for. The first failure sets join_tries_ to 1 and shows
    // attempt 2; the fourth shows attempt 5; a fifth failure finds the limit reached and ends as
    // REFUSED.
    if (response.find("MissingPartition") != std::string::npos && join_tries_ < JOIN_TRIES) {
        ++join_tries_;
        set_status_(strf(PREPARING, {join_tries_ + 1}));
        retry_left_ = JOIN_RETRY;
        // Ties the timer to this attempt: pump_ rejoins only if join_ref_ is still the same when
        // the time runs out.
        retry_for_ = join_ref_;
        return;
    }
    set_status_(strf(REFUSED, {response}));
}

void Online::remember_name_(const PresenceEntry& e) {
    if (!e.has_meta || e.user_id == user_id) return;
    // Looked up before names[] can insert an entry, so a presence without a name keeps the known
    // one, and only an unknown player becomes "?".
    auto known = names.find(e.user_id);
    names[e.user_id] = e.has_name ? e.name : known != names.end() ? known->second : "?";
    players_changed.emit();
}

void Online::handle_presence_(const std::vector<PresenceEntry>& entries, bool greet) {
    for (const PresenceEntry& e : entries) {
        present_.insert(e.user_id);
        remember_name_(e);
        // The first member whose presence says it hosts is the host until it leaves.
        if (e.host && e.user_id != user_id && host_id_.empty() && !hosting) host_id_ = e.user_id;
        // The hello is a broadcast, so players already present get it again; session_event_ leaves
        // an avatar alone when its name and look are unchanged.
        if (greet && e.user_id != user_id) send_hello_();
    }
}

void Online::forget_player_(const std::string& user) {
    if (user == user_id) return;
    // Emitted before the erasures, so handlers can still read the name and character of the player
    // who left.
    player_left.emit(user);
    names.erase(user);
    characters_.erase(user);
    looks_.erase(user);
    who_answered_.erase(user);
    if (auto it = remotes.find(user); it != remotes.end()) {
        if (Node* node = it->second.get()) node->queue_free();
        remotes.erase(it);
    }
    players_changed.emit();
    log::info("[online] se fue " + user);
}

// Runs on every pass while joined. A record that arrives before the local player exists waits in
// characters_, and an avatar that went with its world is made again from the stored record.
void Online::spawn_pending_() {
    if (!local_player || !local_player() || !avatar_hooks.create) return;
    for (const auto& [id, record] : characters_) {
        auto it = remotes.find(id);
        if (it != remotes.end() && it->second.valid()) continue;
        auto name = names.find(id);
        const std::string shown = name != names.end() ? name->second : "?";
        Node* avatar = avatar_hooks.create(id, shown, record);
        // The record stays, so the next pass tries again.
        if (!avatar) continue;
        remotes[id] = avatar;
        // Remembers what the avatar was built from, so that a later hello with the same name and
        // look does not set it up again.
        looks_[id] = RealtimeReader::record_look(record);
        log::info("[online] llegó " + shown);
    }
}

bool Online::session_event_(const std::string& event, const Json& data, const std::string& sender) {
    if (event == "hello") {
        auto hello = RealtimeReader::hello(data);
        if (!hello) {
            malformed_(sender, "hello: " + hello.error);
            return false;
        }
        const std::string shown = hello->has_name ? hello->name : "?";
        // For a sender without a name yet, names[] inserts "", which differs from any shown name
        // other than "", so the hello counts as a rename.
        const bool renamed = names[sender] != shown;
        names[sender] = shown;
        // Stored even when there is no avatar: spawn_pending_ builds it from this record.
        characters_[sender] = hello->character;
        auto it = remotes.find(sender);
        if (it != remotes.end()) {
            Node* avatar = it->second.get();
            Json look = RealtimeReader::record_look(hello->character);
            // The same look keeps its body: a hello answering "who" rebuilds nothing.
            if (avatar && avatar_hooks.setup && (renamed || looks_[sender] != look)) {
                looks_[sender] = look;
                avatar_hooks.setup(avatar, shown, hello->character);
            }
        }
        players_changed.emit();
        return true;
    }
    if (event == "who") {
        // One hello per asker every few seconds: a flood of "who" costs one answer.
        if (who_answered_.count(sender)) return true;
        // pump_ counts this down and erases the entry at zero. Each asker has its own entry, so
        // one player's questions do not block the answer to another.
        who_answered_[sender] = WHO_ANSWER_EVERY;
        send_hello_();
        return true;
    }
    if (event == "state") {
        auto state = RealtimeReader::state(data);
        if (!state) {
            malformed_(sender, "state: " + state.error);
            return false;
        }
        auto it = remotes.find(sender);
        Node* avatar = it != remotes.end() ? it->second.get() : nullptr;
        if (avatar) {
            if (avatar_hooks.apply_state) avatar_hooks.apply_state(avatar, *state);
        } else if (!characters_.count(sender) && who_left_ <= 0.0) {
            // A state from a player without a record means its hello was missed. One "who" reaches
            // everybody, so a single timer of WHO_EVERY seconds serves all unknown senders.
            who_left_ = WHO_EVERY;
            send_event("who", Json::object());
        }
        return true;
    }
    if (event == "skill") {
        auto skill = RealtimeReader::skill(data);
        if (!skill) {
            malformed_(sender, "skill: " + skill.error);
            return false;
        }
        auto it = remotes.find(sender);
        Node* avatar = it != remotes.end() ? it->second.get() : nullptr;
        if (avatar && avatar_hooks.show_skill)
            avatar_hooks.show_skill(avatar, skill->skill,
                                    glm::vec3(static_cast<float>(skill->x), 0.0f, static_cast<float>(skill->z)));
        return true;
    }
    return false;
}

// The checks run before any handler: a readable sender, not oneself, present in the channel, and
// for HOST_ONLY events the known host. A guest that does not know its host yet refuses those
// events too.
bool Online::route_event(const std::string& event, const Json& data) {
    auto sender_read = RealtimeReader::sender(data);
    if (!sender_read) return false;
    const std::string& sender = *sender_read;
    if (sender == user_id) return false;
    // Only the players the channel reports as present speak in it.
    if (!present_.count(sender)) return false;
    if (host_only(event)) {
        // The relay writes the sender's account into "id": the host is told apart by it.
        if (hosting || host_id_.empty() || sender != host_id_) {
            // Only a guest logs this; a host drops such events silently.
            if (!hosting) malformed_(sender, "«" + event + "» solo lo manda el anfitrión");
            return false;
        }
    }
    // The session goes first, so handlers of a "hello" already find the new name and record in
    // place.
    bool handled = session_event_(event, data, sender);
    // Handlers may add or remove handlers: call a copy of the ones for this event.
    std::vector<EventHandler> calls;
    for (const Handler& h : handlers_)
        if (h.event == event) calls.push_back(h.fn);
    for (const EventHandler& fn : calls) fn(data, sender);
    return handled || !calls.empty();
}

bool Online::someone_near(const glm::vec3& at, float distance) const {
    if (!in_game()) return false;
    for (const auto& [id, avatar] : remotes) {
        // Gives null both for an avatar that is gone and for a node without a 3D position, and
        // either is skipped. A player at exactly `distance` does not count as near.
        const auto* body = dynamic_cast<const Node3D*>(avatar.get());
        if (body && glm::length(body->global_position() - at) < distance) return true;
    }
    return false;
}

}  // namespace virla
