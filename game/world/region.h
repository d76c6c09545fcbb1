#pragma once
// The root of the world scene: its playable area (a disc around the origin minus the lake
// ellipse enlarged 1.2 times) and the start position of a saved character. On entering, before
// any child is ready, it swaps the placed "Player" for the body of the saved appearance (the
// holders among its children follow) and puts it at the start position; once the children are
// ready it adds the windows of one game and starts the shader warm-up.
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/scene/node3d.h"

namespace virla {

class Player;

class Region : public Node3D {
public:
    static inline const glm::vec3 SPAWN{0.0f, 0.0f, 10.0f};
    static constexpr float LAKE_CLEARANCE = 1.2f;

    // The HUD and the windows of one game, added to the root with the body once the children
    // are ready; set at start (`add_game_interface`), none while it is empty.
    static inline std::function<void(Node* root, Player* body)> add_interface;
    // The online windows, made by online play; a maker left empty is skipped.
    struct WindowMakers {
        std::function<std::unique_ptr<Node>()> chat;    // "ChatBox"
        std::function<std::unique_ptr<Node>()> online;  // "OnlineWindow"
    };
    static inline WindowMakers windows;

    explicit Region(std::string name = "Region") : Node3D(std::move(name)) {}
    ~Region() override;

    // --- Settings (the world scene sets them) ---
    float playable_radius = 0.0f;           // 0: no limit
    glm::vec3 pond_center{0.0f};            // only x and z count
    glm::vec2 pond_radii{0.0f};             // half-axes along x and z; the lake counts when both are above 0

    // Only x and z of `spot` and `lake_center` count.
    static bool is_playable(const glm::vec3& spot, float radius, const glm::vec3& lake_center,
                            const glm::vec2& lake_radii);
    bool is_playable(const glm::vec3& spot) const { return is_playable(spot, playable_radius, pond_center, pond_radii); }

    // Where the body starts: `placed` when nothing was saved ((0, 0, 0)); the saved point when
    // it is playable or `in_valley`; else SPAWN, with a log line.
    glm::vec3 start_position(const glm::vec3& saved, const glm::vec3& placed, bool in_valley) const;

    // The local player among the children (the body after the swap), or null.
    Player* player() const;

protected:
    void enter_tree() override;
    void ready() override;
    void exit_tree() override;

private:
    void swap_player_();
    void add_windows_(Player* body);
    bool finder_set_ = false;
    bool placed_ = false;
};

}  // namespace virla
