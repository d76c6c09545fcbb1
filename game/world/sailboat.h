#pragma once
// A small sailing boat on the lagoon's lake, used like any service point: two seats, the
// helm (whose player steers) and the bow. The player at the helm sends the boat's pose to the
// others, whose copies ease toward it; a boat that nobody steers sails back to its mooring
// unless it was left anchored at an islet. The boat floats at a kept height; its rocking is
// only the hull's look. The lagoon's director sets the fields before it enters the world.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/util/json.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"
#include "game/world/interactables.h"
#include "game/world/party_grounds.h"

namespace virla {

class CpuParticles3D;
class Label3D;
class Player;
class Pond;
class SceneTree;
class ShaderMaterial;

// What the lagoon asks of the online session, in one place: who we are, whether we lead,
// who is about, the local team and sending. The default answers come from `Online`; tests
// put a stand-in in `current`.
class LagoonSession {
public:
    virtual ~LagoonSession() = default;
    // The live one: `current` when set, else the one over `Online`.
    static LagoonSession& get();
    static inline LagoonSession* current = nullptr;

    virtual bool joined() const;
    virtual bool hosting() const;
    virtual bool guest() const;
    // The player id of the lagoon: the account's user id in a session, "yo" outside one.
    virtual std::string my_id() const;
    // Whether the local team holds that player.
    virtual bool team_has(const std::string& id) const;
    virtual std::string name_of(const std::string& id) const;
    virtual void send(const std::string& event, const Json& data);
    // Whether a text field has the keyboard (the helm ignores keys then).
    virtual bool typing() const;

    // Another player of the session as its avatar shows it.
    struct Peer {
        std::string id, name;
        Node3D* avatar = nullptr;
    };
    // The avatars of the other players in the world now.
    virtual std::vector<Peer> peers(const SceneTree& tree) const;
    std::optional<Peer> peer(const SceneTree& tree, const std::string& id) const;

    // Seats an avatar on a hull at a seat point in hull units, or frees it (null hull); the
    // layer that builds avatars installs it (unset, avatars stay where their states put them).
    static inline std::function<void(Node3D* avatar, Node3D* hull, const glm::vec3& seat)> seat_avatar;
};

class Sailboat : public InteractArea {
public:
    static constexpr float SCALE = PartyGrounds::BOAT_SCALE;
    static constexpr float SPEED = 9.0f;
    static constexpr float BOOST = 1.7f;
    static constexpr float ACCEL = 2.4f;
    static constexpr float TURN = 0.9f;
    static constexpr float REVERSE = 0.35f;
    static constexpr float HOME_SPEED = 3.0f;
    static constexpr float SHORE_GAP = 7.0f;
    static constexpr float STEP_ON = 1.8f;
    static constexpr float WAIT_RADIUS = 150.0f;
    static inline const glm::vec3 HELM_SEAT{0.0f, 0.5f, 0.8f};
    static inline const glm::vec3 BOW_SEAT{0.0f, 0.5f, -0.6f};
    static constexpr double SEND_EVERY = 0.12;
    static constexpr double NET_TIMEOUT = 3.0;
    static constexpr double WAIT_REPEAT = 4.0;
    static constexpr double STREAK_EVERY = 0.35;
    static constexpr float HINT_NEAR = 14.0f;
    static constexpr float DOCK_REACH = 22.0f;
    static constexpr const char* EVENT = "cumple";

    static constexpr const char* NO_PLACE = "No hay lugar: ya hay alguien en la proa";
    static constexpr const char* NOT_YOURS = "Es el velero de %s: armá team para subir";
    static constexpr const char* ABOARD_HELP = "%s: bajar · moverse: navegar · %s: a toda vela";
    static constexpr const char* NO_SPOT = "Acercate a un islote o al muelle para bajar";
    static constexpr const char* WAITING = "Esperando a %s…";
    static constexpr const char* HINT_RIDERS = "¡Subí, que zarpamos! (%s)";
    static constexpr const char* HINT_NEAR_TEXT = "Velero «%s» · %s: subir";
    static constexpr const char* HINT_FAR = "Velero «%s»";

    explicit Sailboat(std::string name = "Sailboat");
    ~Sailboat() override;

    // ---- set before entering the world (world coordinates)
    WeakRef<Pond> pond;                         // without it the boat is not kept off the shore
    std::vector<PartyGrounds::Circle> islands;  // keep-out circles
    std::vector<PartyGrounds::Circle> islets;   // where riders may step off; none on the party boat
    std::optional<glm::vec3> home_point;        // the mooring; unset: the pose on entering
    float home_yaw = 0.0f;
    glm::vec3 landing{0.0f};
    std::string boat_name;
    std::string owner_id;  // "" for the party boat
    bool anchored = false;
    std::string driver;  // who holds the helm, "" when nobody

    Signal<> boarded;
    Signal<> got_off;

    void interact() override;
    void board();
    void get_off(bool force = false);
    std::optional<glm::vec3> get_off_spot() const;
    bool is_aboard() const { return seat_ >= 0; }
    // A boat event of another player (its checked user id in `sender`): "board", "unboard"
    // or "boat". Only the owner and the owner's team mates move an owned boat; anyone
    // present moves the party boat.
    void on_net(const Json& data, const std::string& sender);
    bool accepts(const std::string& sender) const;

    // ---- what the boat shows now
    int seat() const { return seat_; }  // -1 not aboard, 0 helm, 1 bow
    float speed() const { return speed_; }
    float boost() const { return boost_; }
    float yaw() const;
    const std::map<std::string, int>& riders() const { return riders_; }
    std::string hint_text() const;
    Label3D* hint() const { return hint_; }
    Node3D* hull() const { return hull_; }
    CpuParticles3D* wake() const { return wake_; }
    CpuParticles3D* spray() const { return spray_; }
    float billow() const { return billow_; }
    float boom_turn() const;
    bool is_party_boat() const { return owner_id.empty(); }
    bool is_mine() const;
    // Where a seat lies in the world now.
    glm::vec3 seat_point(int seat) const;

    // Keeps a ground point inside the shore and out of the keep-out circles; true when the
    // shore held it back.
    bool keep_inside(glm::vec3& point) const;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    Player* player_() const;
    std::string key_(const char* action, const char* fallback) const;
    void say_(const std::string& text) const;
    void send_(const Json& data) const;
    void take_helm_();
    void steer_(double delta);
    void sail_home_(double delta);
    void follow_remote_(double delta);
    void rock_and_trim_(double delta);
    std::optional<LagoonSession::Peer> waiting_for_() const;
    void seat_rider_(const std::string& id, int seat);
    void unseat_rider_(const std::string& id);

    int seat_ = -1;
    float speed_ = 0.0f;
    float turn_rate_ = 0.0f;
    float yaw_step_ = 0.0f;  // the yaw change per second of the last steering frame
    float boost_ = 0.0f;
    double streak_left_ = 0.0;
    double time_ = 0.0;
    double send_left_ = 0.0;
    double since_pose_ = 0.0;
    glm::vec3 pose_point_{0.0f};
    std::string pose_of_;  // the helm the pose came from
    float pose_yaw_ = 0.0f;
    std::map<std::string, int> riders_;
    bool armed_ = true;
    double wait_left_ = 0.0;
    std::string waiting_name_;
    float billow_ = 0.0f;
    bool built_ = false;

    Node3D* hull_ = nullptr;
    Node3D* boom_ = nullptr;
    Node3D* pennant_ = nullptr;
    std::vector<std::shared_ptr<ShaderMaterial>> sails_;
    CpuParticles3D* wake_ = nullptr;
    CpuParticles3D* spray_ = nullptr;
    Label3D* hint_ = nullptr;
};

}  // namespace virla
