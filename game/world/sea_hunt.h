#pragma once
// The lagoon's sea hunt: a timed round in which sea monsters rise on the lake and players
// kill them for points; at the end everyone is paid for its own points and the winner (with
// its team mates) also gets the prize. Only the authority (the host of a session, or the
// player alone) spawns, counts and keeps the time; everyone else mirrors the round from the
// "hunt" events. The numbers are SeaHuntRules'.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/rules/sea_hunt_rules.h"
#include "core/util/json.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"
#include "game/player/interactable.h"

namespace virla {

class Label;
class Label3D;
class CanvasLayer;
class Mob;
class Pond;
class Control;
struct ProgressionConfig;

class SeaHunt : public Node3D {
public:
    static constexpr double SCORE_EVERY = 5.0;
    static constexpr float SHORE_MARGIN = 4.0f;
    static constexpr float ISLET_MARGIN = 1.2f;
    static constexpr double RESULTS_SECONDS = 12.0;
    static constexpr int HUD_ROWS = 5;
    // The local player's id in the scores outside a session.
    static constexpr const char* SOLO_ID = "yo";

    static SeaHunt* instance;

    explicit SeaHunt(std::string name = "SeaHunt");
    ~SeaHunt() override;

    // ---- geometry, set before the hunt enters the world (world coordinates)
    glm::vec3 lake_center{0.0f};
    glm::vec2 lake_radii{30.0f, 30.0f};
    WeakRef<Pond> pond;
    std::vector<glm::vec3> islets;              // (x, z, radius)
    std::array<float, 4> dock{0, 0, 0, 0};      // shore x, lake-end x, axis z, half width
    glm::vec3 sign_at{0.0f};

    // ---- state
    bool running = false;
    SeaHuntRules::Scores scores;
    double time_left = 0.0;

    // True outside a shared session, or as its host.
    static bool authority();
    // Starts a round (the authority only, never over a running one).
    bool start();
    // Stops a running round without result.
    void cancel();
    // A "hunt" event from another player (ignored by the authority).
    void on_net(const Json& data);

    // Where a monster is kept: inside the shore, off the islets and beside the dock.
    glm::vec3 kept_in_water(const glm::vec3& at) const;
    // A spot for a new monster: random points inside the lake until one is far enough
    // from every player; `unit` draws uniform numbers in [0, 1).
    glm::vec3 spawn_spot(const std::function<double()>& unit) const;
    // The local player and the remote players near the lake.
    std::vector<Node3D*> players_at_lake() const;
    // The monsters alive now (the authority's).
    int monsters_alive() const;
    // Shown name of a player id.
    std::string name_of(const std::string& id) const;
    // The panel's title and rows as shown now (read by the panel and its tests).
    std::string panel_title() const;
    std::vector<std::string> panel_rows() const;
    std::string sign_text() const;
    // The random source of the spawns (tests replace it).
    std::function<double()> roll;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    const ProgressionConfig* config_() const;
    std::string my_id_() const;
    void common_start_();
    void spawn_(const std::string& mob_id);
    void send_scores_();
    void finish_(const std::string& winner, const SeaHuntRules::Scores& final_scores);
    void vanish_all_();
    void on_mob_killed_(Node* node);
    void refresh_panel_();
    void refresh_sign_();
    void announce_(const std::string& text) const;
    void build_navigation_();
    void build_sign_();
    void build_panel_();

    std::vector<WeakRef<Mob>> monsters_;
    bool boss_done_ = false;
    double spawn_left_ = 0.0;
    double score_left_ = SCORE_EVERY;
    double results_left_ = 0.0;
    std::string last_winner_;
    bool built_ = false;
    int net_handle_ = 0;
    CanvasLayer* layer_ = nullptr;
    Control* panel_ = nullptr;
    Label* title_ = nullptr;
    std::vector<Label*> rows_;
    Label3D* sign_label_ = nullptr;
};

// The sign beside the dock that starts a round.
class HuntSign : public Area3D, public Interactable {
public:
    explicit HuntSign(std::string name = "CartelCaza");
    float reach() const override { return 2.6f; }
    void interact() override;

protected:
    void enter_tree() override;

private:
    bool built_ = false;
};

}  // namespace virla
