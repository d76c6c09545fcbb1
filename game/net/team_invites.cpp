/*
 * Runs the invitation handshake and keeps the team roster in step between players. invite() sends
 * "team_ask"; the other side opens a question and replies "team_yes" or "team_no", and on a yes
 * the inviter adds the player and sends the whole roster as "team". The leader's roster is the
 * authority: members replace theirs with it and tell the leader when they leave. The roster lives
 * in the PeerSession, while pending_, accepted_ and asking_ hold who may still say yes, whose
 * first roster is taken and whose question is open.
 */
#include "game/net/team_invites.h"

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/net/question_panel.h"
#include "game/player/remote_peer.h"
#include "game/services/i18n.h"
#include "game/services/online.h"

namespace virla {

namespace {

bool flag(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

TeamInvites::TeamInvites(PeerSession session, std::string name) : Node(std::move(name)), s_(std::move(session)) {
    prompt_ = add_child(std::make_unique<QuestionPanel>("Prompt"));
}

// Cleared only by the node it points to, so an old node that goes late does not unset its
// successor.
TeamInvites::~TeamInvites() {
    if (instance == this) instance = nullptr;
}

void TeamInvites::exit_tree() {
    if (instance == this) instance = nullptr;
}

void TeamInvites::invite(const std::string& user_id, const std::string& shown_name) {
    if (!s_.joined() || user_id.empty()) return;
    Team& team = s_.team();
    if (team.has(user_id)) return;
    if (team.size() && team.leader != s_.me()) {
        s_.say(I18n::t("Solo el líder del team puede invitar"));
        return;
    }
    if (team.is_full()) {
        s_.say(strf(I18n::t("El team ya está completo (%d)"), {static_cast<int64_t>(Team::MAX)}));
        return;
    }
    s_.emit("team_ask", Json{{"to", user_id}});
    // Only ids noted here can turn a later "team_yes" into a membership.
    pending_.insert(user_id);
    s_.say(strf(I18n::t("Invitaste a %s a tu team"), {shown_name}));
    log::info("[team] invita a " + shown_name);
}

void TeamInvites::broadcast_(const Team& team) { s_.emit("team", team.to_dict()); }

void TeamInvites::kick(const std::string& id) {
    Team& team = s_.team();
    const std::string me = s_.me();
    if (!team.size() || team.leader != me || id == me || !team.has(id)) return;
    team.remove(id);
    broadcast_(team);
    if (s_.team_changed) s_.team_changed();
    const std::string shown = s_.name(id);
    log::info("[team] saca a " + (shown == "?" ? id : shown));
}

void TeamInvites::leave_team() {
    Team& team = s_.team();
    if (!team.size()) return;
    const std::string me = s_.me();
    if (team.leader == me) {
        // Works on a copy and sends it before the team is cleared: the members still hold this
        // player as leader, so they accept this last roster from it.
        Team rest = team;
        rest.remove(me);
        broadcast_(rest);
    } else {
        s_.emit("team_leave", Json{{"to", team.leader}});
    }
    team.clear();
    if (s_.team_changed) s_.team_changed();
    log::info("[team] sale del team");
}

void TeamInvites::close_question_() {
    // asking_ is emptied before the panel is dismissed, so a reply from the panel during the
    // dismissal would no longer match and would send nothing.
    asking_.clear();
    left_ = 0.0;
    if (prompt_) prompt_->dismiss();
}

void TeamInvites::answer(bool yes) {
    if (asking_.empty()) return;
    const std::string asker = asking_;
    close_question_();
    if (yes) {
        s_.emit("team_yes", Json{{"to", asker}});
        accepted_ = asker;
    } else {
        s_.emit("team_no", Json{{"to", asker}});
    }
}

void TeamInvites::on_net(const std::string& event, const Json& data, const std::string& sender) {
    if (!data.is_object() || sender.empty()) return;
    const std::string me = s_.me();
    Team& team = s_.team();
    if (event == "team") {
        // A roster is taken from the current leader or, without a team, from the player whose
        // invitation was accepted; others are ignored. A leader's roster that lacks this player
        // means removal from the team.
        const bool from_leader = team.size() && sender == team.leader;
        const bool from_inviter = !team.size() && !accepted_.empty() && sender == accepted_;
        if (!from_leader && !from_inviter) return;
        Team roster = Team::from_dict(data);
        if (roster.has(me)) {
            const bool had = team.size() > 0;
            team = roster;
            if (s_.team_changed) s_.team_changed();
            if (!had) s_.say(strf(I18n::t("Entraste al team de %s"), {s_.name(roster.leader)}));
        } else if (from_leader) {
            team.clear();
            if (s_.team_changed) s_.team_changed();
            s_.say(I18n::t("Ya no estás en un team"));
        }
        return;
    }
    // The events below concern one addressee; the roster carries no `to` of its own here and is
    // therefore handled before this test.
    if (PeerSession::to_of(data) != me || me.empty()) return;
    if (event == "team_ask") {
        if (team.size() || !asking_.empty()) {
            s_.emit("team_no", Json{{"to", sender}, {"busy", true}});
            return;
        }
        asking_ = sender;
        left_ = ASK_SECONDS;
        const std::string text = strf(
            I18n::t("%s te invita a su team: la XP de lo que cacen cerca se reparte y las bendiciones de grupo los alcanzan."),
            {s_.name(sender)});
        if (prompt_)
            prompt_->ask(I18n::t("Team"), text, I18n::t("Aceptar"), I18n::t("No"), [this, sender](bool yes) {
                if (asking_ == sender) answer(yes);
            });
    } else if (event == "team_yes") {
        // A yes counts once and only after an invitation from here; a repeated or unasked one ends
        // at this line.
        if (!pending_.erase(sender)) return;
        if (team.size() && team.leader != me) return;
        if (!team.size()) team.add(me);
        // Several invitations can be open at once: with one place left and two acceptances, the
        // first gets in and the second is told the team is full.
        if (team.add(sender)) {
            broadcast_(team);
            if (s_.team_changed) s_.team_changed();
            s_.say(strf(I18n::t("%s entró a tu team"), {s_.name(sender)}));
            log::info("[team] entra " + s_.name(sender));
        } else {
            s_.emit("team_no", Json{{"to", sender}, {"full", true}});
        }
    } else if (event == "team_no") {
        pending_.erase(sender);
        const std::string who = s_.name(sender);
        if (flag(data, "full"))
            s_.say(strf(I18n::t("El team de %s ya estaba completo"), {who}));
        else if (flag(data, "busy"))
            s_.say(strf(I18n::t("%s ya está en un team"), {who}));
        else
            s_.say(strf(I18n::t("%s no quiere entrar al team"), {who}));
    } else if (event == "team_leave") {
        if (!team.size() || team.leader != me || !team.has(sender)) return;
        team.remove(sender);
        broadcast_(team);
        if (s_.team_changed) s_.team_changed();
        s_.say(strf(I18n::t("%s salió del team"), {s_.name(sender)}));
    }
}

void TeamInvites::member_left(const std::string& id) {
    if (!asking_.empty() && asking_ == id) close_question_();
    pending_.erase(id);
    if (accepted_ == id) accepted_.clear();
    Team& team = s_.team();
    if (!team.has(id)) return;
    team.remove(id);
    // The departed player is dropped locally whoever leads, but only the leader sends out the
    // result. Leadership is read after the removal.
    if (team.size() && team.leader == s_.me()) broadcast_(team);
    if (s_.team_changed) s_.team_changed();
}

void TeamInvites::process(double delta) {
    if (asking_.empty()) return;
    left_ -= delta;
    // Silence counts as a no once ASK_SECONDS have run out, so the asker still gets a reply.
    if (left_ <= 0.0) answer(false);
}

// Creates the node on first use below the current scene and gives null when there is none. A node
// that leaves the tree clears `instance`, so the next call makes a new one.
TeamInvites* TeamInvites::get() {
    if (instance) return instance;
    SceneTree* tree = SceneTree::current();
    if (!tree || !tree->current_scene()) return nullptr;
    instance = tree->current_scene()->add_child(std::make_unique<TeamInvites>(PeerSession::of(Online::get())));
    return instance;
}

void TeamInvites::invite(RemotePeer* remote) {
    if (!remote) return;
    if (TeamInvites* t = get()) t->invite(remote->user_id, remote->display_name);
}

void TeamInvites::install(Online& online) {
    for (const char* ev : {"team", "team_ask", "team_yes", "team_no", "team_leave"}) {
        const std::string event = ev;
        online.on_event(event, [event](const Json& data, const std::string& sender) {
            if (TeamInvites* t = get()) t->on_net(event, data, sender);
        });
    }
    // Uses `instance` rather than get(): without a node there is nothing to tidy, and a departure
    // need not create one.
    online.player_left.connect(&online, [](const std::string& user) {
        if (instance) instance->member_left(user);
    });
}

}  // namespace virla
