#pragma once
// Invitations to a team and its roster. There is no server: the leader's client owns the
// roster and broadcasts it ("team"), every other client takes the roster it receives from
// its leader (or, while it has none, from the player whose invitation it accepted).
#include <set>
#include <string>

#include "core/util/json.h"
#include "engine/scene/node.h"
#include "game/net/peer_session.h"

namespace virla {

class Online;
class QuestionPanel;
class RemotePeer;

class TeamInvites : public Node {
public:
    static constexpr double ASK_SECONDS = 30.0;
    static inline TeamInvites* instance = nullptr;

    explicit TeamInvites(PeerSession session, std::string name = "TeamInvites");
    ~TeamInvites() override;

    void invite(const std::string& user_id, const std::string& shown_name);
    void kick(const std::string& id);
    void leave_team();
    // One received team event from a checked sender.
    void on_net(const std::string& event, const Json& data, const std::string& sender);
    void member_left(const std::string& id);

    const std::string& asking() const { return asking_; }
    double seconds_left() const { return left_; }
    const std::set<std::string>& pending() const { return pending_; }
    const std::string& accepted_inviter() const { return accepted_; }
    QuestionPanel* prompt() const { return prompt_; }
    // The open question's answer, as its buttons give it.
    void answer(bool yes);

    // The live service, made under the current scene on first use.
    static TeamInvites* get();
    // Routes the session's team events and departures here, and the online window's
    // "Salir del team".
    static void install(Online& online);
    // The player menu's and the online window's calls on the live service.
    static void invite(RemotePeer* remote);

protected:
    void process(double delta) override;
    void exit_tree() override;

private:
    void broadcast_(const Team& team);
    void close_question_();
    PeerSession s_;
    std::string asking_;
    double left_ = 0.0;
    std::set<std::string> pending_;
    std::string accepted_;
    QuestionPanel* prompt_ = nullptr;
};

}  // namespace virla
