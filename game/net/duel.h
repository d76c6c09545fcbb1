#pragma once
// A timed duel between two players of a session in which nobody dies: a challenge and its
// question, a countdown, a fight clock, hits sent to the foe ("duel_hit"), an end with a
// winner, a loser or a draw ("duel_end"), and the survivors healed. The player's own combat
// sees it through PeerLinks, which `install` fills in. Never fighting outside a session.
#include <cstdint>
#include <string>

#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/ui/control.h"
#include "game/net/peer_session.h"
#include "game/net/remote_player.h"
#include "game/player/remote_peer.h"

namespace virla {

class Label;
class QuestionPanel;

class Duel : public CanvasLayer {
public:
    static constexpr int LAYER = 9;
    static constexpr float BODY_RADIUS = PeerLinks::DUEL_BODY_RADIUS;
    // A challenge nobody answers lapses after this long on both sides.
    static constexpr double ASK_SECONDS = 30.0;
    // The foe's name label while a duel is running.
    static inline const Color FOE_COLOR{1.0f, 0.42f, 0.36f, 1.0f};
    static inline Duel* instance = nullptr;

    explicit Duel(PeerSession session, std::string name = "Duel");
    ~Duel() override;

    // ---- what the player's combat and pointer see (the live duel; alone: no duel)
    static bool fighting(const std::string& id = "") { return PeerLinks::fighting(id); }
    static RemotePlayer* foe() { return dynamic_cast<RemotePlayer*>(PeerLinks::foe()); }
    static void lose() { PeerLinks::lose(); }
    static void send_hit(int64_t amount) { PeerLinks::send_hit(amount); }
    // The player menu's challenge on the live duel.
    static void challenge(RemotePeer* remote);

    // ---- this duel
    void challenge(const std::string& user_id, const std::string& shown_name);
    void on_net(const std::string& event, const Json& data, const std::string& sender);
    bool is_fighting(const std::string& id = "") const { return state_ == "fight" && (id.empty() || id == foe_id_); }
    RemotePlayer* foe_avatar() const;
    void hit(int64_t amount);
    void lose_now();
    void partner_left(const std::string& id);
    // The open question's answer, as its buttons give it.
    void answer(bool yes);
    // The most one "duel_hit" of the foe may take: its best blow times the duel's factor.
    int64_t hit_bound() const;

    const std::string& state() const { return state_; }
    const std::string& foe_id() const { return foe_id_; }
    const std::string& foe_name() const { return foe_name_; }
    double time_left() const { return left_; }
    QuestionPanel* prompt() const { return prompt_; }
    Label* clock() const { return clock_; }

    // The live duel, made under the current scene on first use.
    static Duel* get();
    // Routes the session's duel events and departures here and links the player's combat.
    static void install(Online& online);
    // Links the player's combat and controls to the live duel.
    static void link_player();

protected:
    void process(double delta) override;
    void exit_tree() override;

private:
    void start_();
    void finish_(const std::string& loser);
    void reset_();
    void mark_(bool on);
    void draw_clock_();
    PeerSession s_;
    std::string state_;
    std::string foe_id_, foe_name_;
    double left_ = 0.0;
    QuestionPanel* prompt_ = nullptr;
    Label* clock_ = nullptr;
    mutable std::string bound_for_;
    mutable int64_t bound_ = 0;
};

}  // namespace virla
