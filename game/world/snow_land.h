#pragma once
// The frost valley far west of the village: one placed object that moves itself to the valley's
// centre, builds the valley's ground, mountains, forest, refuge camp, navigation, mob spawners and
// snowfall in code the first time they are needed (once), keeps the player inside the valley,
// switches the world's snow look on while the camera is there and carries the player between
// village and valley behind a white veil. The player is the node named "Player" or the member
// of the group "player"; the camera the node "GameCamera", else the tree's current camera.
#include <functional>
#include <optional>

#include "engine/render/nodes.h"
#include "engine/ui/control.h"
#include "game/services/world_areas.h"

namespace virla {

class SnowLand : public Node3D {
public:
    static inline const glm::vec3& CENTER = WorldAreas::VALLEY_CENTER;
    static constexpr float CAMP_RADIUS = 15.0f;
    static constexpr float VALLEY_RADIUS = 105.0f;
    static constexpr float AREA_RADIUS = WorldAreas::VALLEY_AREA_RADIUS;
    static inline const glm::vec3& ARRIVAL = WorldAreas::VALLEY_ARRIVAL;
    static inline const glm::vec3 RETURN_PORTAL{0.0f, 0.0f, -8.5f};
    static constexpr float FENCE_RADIUS = 13.5f;
    static constexpr float FENCE_GAP = 20.0f;  // degrees either side of +z
    static constexpr float KIT_SCALE = 0.85f;
    static inline const Color FROST{0.92f, 0.96f, 1.0f, 0.6f};
    static inline const Color SNOWY_ROCK{0.8f, 0.85f, 0.93f, 1.0f};
    static constexpr float TREE_SWAY = 0.003f;
    static constexpr float TREE_ROUNDED = 0.55f;
    static inline const Color VEIL{0.92f, 0.96f, 1.0f, 1.0f};
    static constexpr int VEIL_LAYER = 30;
    static constexpr const char* SNOW_SHADER = "assets/game/shaders/snow_ground";
    static constexpr const char* NATURE = "assets/third_party/murvelotan_nature/";
    static constexpr const char* KIT = "assets/game/fantastic/";

    struct Spawn {
        const char* mob;
        int count;
        float radius;
        int level_min, level_max;
        float x, z;
    };
    static constexpr Spawn SPAWNS[] = {
        {"lobo_escarcha", 3, 6, 12, 13, 34, 26},      {"lobo_escarcha", 3, 6, 12, 14, -36, 30},
        {"ciervo_escarcha", 2, 6, 14, 15, 52, -26},   {"ciervo_escarcha", 2, 6, 14, 16, -54, -32},
        {"lobo_escarcha", 4, 7, 14, 16, 6, 64},       {"lobo_escarcha", 4, 7, 15, 16, 74, 46},
        {"ciervo_escarcha", 2, 7, 16, 18, -8, -80},   {"ciervo_escarcha", 3, 7, 17, 18, -78, 38},
    };
    // A row of the valley's forest: scatter name, model, seed, count, radii, scale, margin.
    struct ForestRow {
        std::string name, model;
        uint64_t seed;
        int count;
        float min_radius, max_radius, min_scale, max_scale, margin;
        bool frost;        // pine wind and frosted leaves
        float collision;   // 0: none
        bool tree;         // tree mode, else snow-covered rocks and bushes
    };
    static std::vector<ForestRow> forest_rows();

    explicit SnowLand(std::string name = "SnowLand");
    ~SnowLand() override;

    // Where a traveller to the village arrives (world space).
    glm::vec3 village_return{5.0f, 0.0f, -12.0f};
    // The saved character position, when the world starts from one (set before entering).
    std::optional<glm::vec3> saved_position;

    // The live valley object, or null.
    static SnowLand* instance;
    static bool contains(const glm::vec3& p);
    static bool in_refuge(const glm::vec3& p, float margin = 0.0f);
    static glm::vec3 respawn_point(const glm::vec3& p, const glm::vec3& village_point);
    // To the valley or back, through the live instance; nothing without one.
    static void travel(bool to_valley);
    // Whether the player lies dead (travel is ignored then); unset, a `Player` is asked.
    static inline std::function<bool(Node*)> player_is_dead;
    // Called once a traveller has been carried, with the player and its short message (already
    // translated); unset, a `Player` says the message and the game camera snaps to it.
    static inline std::function<void(Node*, const std::string&)> arrived;

    // Builds the valley (once; later calls do nothing).
    void build();
    bool built() const { return built_; }
    int build_count() const { return build_count_; }
    bool travelling() const { return travelling_; }
    // Free spots of one forest row, in valley coordinates (yaw and scale drawn after each).
    static std::vector<glm::mat4> forest_spots(const ForestRow& row);
    static bool spot_free(const glm::vec3& p, float margin);
    Node* player() const;
    Camera3D* camera() const;

protected:
    void enter_tree() override;
    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void travel_(bool to_valley);
    void build_refuge_(Node3D* parent);
    Node3D* place_prop_(Node3D* parent, const std::string& model, const glm::vec3& at, float yaw_deg, bool collide,
                        float scale = KIT_SCALE);
    void set_inside_(bool inside);

    bool built_ = false;
    int build_count_ = 0;
    bool inside_ = false;
    bool travelling_ = false;
    CpuParticles3D* snowfall_ = nullptr;
    CanvasLayer* veil_ = nullptr;
    std::vector<Node3D*> hidden_fields_;
};

}  // namespace virla
