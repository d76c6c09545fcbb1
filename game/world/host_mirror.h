#pragma once
// The host's world on every player of a session. On the host it sends the clock and weather
// every 5 seconds and the mob snapshots 4 times a second (unchanged ones once a second), and
// turns idle mobs toward the nearest player; on a guest it makes and moves copies of the
// host's mobs from the snapshots, lets copies the host stopped reporting vanish, and sets
// its clock and weather from the host's. Hits and effects on copies travel to the host, the
// host's shots and blows to the guests. Everything another player reports is checked and
// bounded before it is used. The developer mirror shows the own mobs as copies without a
// session.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/net/mob_wire.h"
#include "core/util/json.h"
#include "engine/scene/node.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Mob;
class Node3D;
class Online;

class HostMirror : public Node {
public:
    static constexpr const char* NAME = "HostMirror";
    static constexpr double CLOCK_EVERY = 5.0;
    static constexpr double MOBS_HZ = 4.0;
    static constexpr double KEEPALIVE = 1.0;
    static constexpr double RETARGET_EVERY = 0.5;
    static constexpr double PUPPET_TIMEOUT = 2.5;
    // Copies at most, when the tuning gives no cap of live mobs.
    static constexpr int64_t DEFAULT_CAP = 60;

    // What the mirror asks of the session; `session()` reads the running online service.
    struct Link {
        std::function<bool()> hosting;  // joined and hosting
        std::function<bool()> guest;    // joined and not hosting
        std::function<void(const std::string& event, const Json& data)> send;
        // The character record of a player's last hello (null when none is known).
        std::function<const Json*(const std::string& user_id)> character_of;
        // The session's host ("" when not known; the sender of the snapshots is then taken).
        std::function<std::string()> host_id;
        std::function<std::string()> own_id;
        // Where the received events are registered (none: the handlers are called directly).
        Online* events = nullptr;
    };
    static Link session();

    explicit HostMirror(Link link = session(), std::string name = NAME);
    ~HostMirror() override;

    // ---- each frame
    void process(double delta) override;

    // ---- received events (the sender is the checked user id of who sent it)
    void on_mobs(const Json& data, const std::string& sender);
    void on_clock(const Json& data, const std::string& sender);
    void on_hit(const Json& data, const std::string& sender);
    void on_fx(const Json& data, const std::string& sender);
    void on_shot(const Json& data, const std::string& sender);
    void on_hurt(const Json& data, const std::string& sender);

    // ---- the host's side
    // The snapshot list of the own visible mobs, giving net ids to those without one.
    Json snapshot_list();
    // The clock event as the host sends it.
    Json clock_event() const;
    // Turns the idle and wandering own mobs toward the nearest player (two players at least).
    void retarget();

    // ---- the guest's side
    // Applies a snapshot payload ({"list": [...]}) with an offset to the positions; the
    // number of entries left out as unusable.
    int apply_mobs(const Json& data, const glm::vec3& offset = glm::vec3(0.0f));
    // Forgets freed copies and makes copies unseen too long vanish.
    void drop_stale();
    // The session ended: every copy goes and the weather runs on by itself.
    void leave();

    // ---- developer mirror: the own mobs as copies shifted by `offset`, without a session
    void start_mirror(const glm::vec3& offset);
    std::optional<glm::vec3> mirror() const { return mirror_; }

    // ---- reading
    Mob* puppet(int64_t net_id) const;
    std::size_t puppet_count() const { return puppets_.size(); }
    // The own mob with a net id (null for none or a copy).
    Mob* own_mob(int64_t net_id) const;
    // The last net id given in this run (0 before the first).
    static int64_t last_net_id() { return next_net_; }
    // Values refused or clamped so far.
    int64_t refusals() const { return refusals_; }
    const std::string& host_place() const { return host_place_; }
    const std::string& host() const { return host_id_; }

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void host_tick_(double delta);
    void mirror_tick_(double delta);
    Mob* make_puppet_(const MobWire::Entry& e, Node* holder, const glm::vec3& offset);
    MobWire::Rules rules_() const;
    // The sender's avatar (null when it does not exist).
    Node3D* avatar_of_(const std::string& user_id) const;
    // The best blow and burn multiplier of a player's last known character.
    struct Reach {
        int64_t blow = 0;
        double burn_mult = 0.0;
    };
    std::optional<Reach> reach_of_(const std::string& user_id);
    int64_t mob_blow_(const Mob* m) const;
    void refuse_(const std::string& sender, const std::string& event);
    std::string own_id_() const;

    Link link_;
    std::vector<int> handles_;
    double clock_left_ = 0.0;
    double mobs_left_ = 0.0;
    double mobs_since_ = 0.0;
    double retarget_left_ = 0.0;
    uint64_t mobs_sign_ = 0;
    bool sent_once_ = false;
    bool was_guest_ = false;
    std::map<int64_t, WeakRef<Mob>> puppets_;
    std::map<int64_t, WeakRef<Mob>> own_;
    std::string host_place_;
    std::string host_id_;
    std::optional<glm::vec3> mirror_;
    double mirror_left_ = 0.0;
    std::map<std::string, std::pair<std::string, Reach>> reach_cache_;
    std::set<std::pair<std::string, std::string>> warned_;
    int64_t refusals_ = 0;
    static inline int64_t next_net_ = 0;
};

}  // namespace virla
