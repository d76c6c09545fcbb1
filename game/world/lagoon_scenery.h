#pragma once
// The lagoon's dress: a painted ground with grass, a crescent of stylised trees round the
// centre, a forest in rings, a meadow, reeds, flowers and pebbles along the shore, plants on
// the islets and a lighthouse with a turning beam on the first islet; and its moving lights
// and life: paper lanterns bobbing on the lake with their halos, the sky lanterns of the lake
// show, a ring of white birds, fireflies over the water and, over the lawn, fireflies and
// falling petals. Every placement comes from fixed seeds, so every session and client builds
// the same lagoon. Positions are relative to the area's centre (this node's origin).
#include <array>
#include <string>
#include <vector>

#include "engine/render/nodes.h"

namespace virla {

class CpuParticles3D;
class Pond;

// Wind sway, upright normals, rounded leaves and leaf tint handed to a scatter layer.
struct FoliagePreset {
    float sway = 0.0f;
    float upright = 0.0f;
    float rounded = 0.0f;
    Color tint{1.0f};
};

class BirthdayScenery : public Node3D {
public:
    static constexpr const char* NATURE = "res://assets/third_party/murvelotan_nature/";
    static constexpr const char* ULTIMATE = "res://assets/third_party/murvelotan_ultimate_nature/";
    static constexpr const char* CHERRY_TREE = "res://assets/game/trees/CherryBlossom.gltf";
    static constexpr const char* OAK_TREE = "res://assets/game/trees/Oak.gltf";
    static constexpr const char* GROUND_SHADER = "assets/game/shaders/region_ground";
    static constexpr const char* BEAM_SHADER = "assets/game/shaders/lighthouse_beam";
    static constexpr const char* LANTERN_SHADER = "assets/game/shaders/lantern";
    static constexpr const char* HALO_SHADER = "assets/game/shaders/lantern_halo";

    static const FoliagePreset TREE_WIND, BIRCH_WIND, MAPLE_WIND, BUSH_WIND, GRASS_WIND, FLOWER_WIND, FERN_WIND, NO_WIND;

    static constexpr int LANTERNS = 44;
    static constexpr int SKY_LANTERNS = 100;
    static constexpr int BIRDS = 8;
    static const std::array<Color, 4> LANTERN_COLORS;
    static constexpr float BEAM_SPEED = 0.7f;  // rad/s

    // One scatter layer as planned: its node name, model, copies and settings.
    struct Layer {
        std::string name;
        std::string model;
        std::vector<glm::mat4> placements;
        FoliagePreset preset;
        float visible = 0.0f;
        float collision = 0.0f;
        bool trees = false;
        float cell = 0.0f;
    };

    explicit BirthdayScenery(std::string name = "Paisaje");
    // The scenery for the birthday area as its director lays it out: the lake, its pond, the
    // dock, a clear radius of the party circle + 1 and the islets.
    static std::unique_ptr<BirthdayScenery> for_area(Pond* pond);
    // Has the birthday area build its landscape with this scenery when it is first made.
    static void install();
    ~BirthdayScenery() override;

    // Set before it enters the world.
    glm::vec3 lake_center{0.0f};
    glm::vec2 lake_radii{110.0f, 85.0f};
    Pond* pond = nullptr;                 // the lake; its `edge` is the shore (else the radii's)
    glm::vec4 dock{0.0f};                 // shore x, lake-end x, axis z, half width
    float clear_radius = 16.0f;
    std::vector<glm::vec3> islets;        // (x, z, radius)

    // ---- Layout (no scene objects) ----
    // The shore's offset from the lake centre at angle a (from +x toward +z), as (x, z).
    glm::vec2 edge(float a) const;
    // Whether decor may stand at a spot with a margin round the lake.
    bool free_spot(const glm::vec3& p, float margin) const;
    // Placements spread over a ring round the centre; rejected spots draw nothing more.
    std::vector<glm::mat4> ring_spots(uint64_t seed, int count, float r0, float r1, glm::vec2 scale, float margin) const;
    // Every layer in building order: crescent, forest, shore trees, meadow, shore, islets.
    std::vector<Layer> layout() const;
    // The lighthouse's base (relative to the centre); false with no islets.
    bool lighthouse_base(glm::vec3* out) const;

    // ---- Lights and life ----
    struct LanternSeed {
        float x, z, phase, drift;
    };
    struct SkySeed {
        float x, z, delay, speed;
    };
    static std::vector<LanternSeed> lantern_seeds(const glm::vec3& lake_center, const glm::vec2& lake_radii, const Pond* pond);
    static std::vector<SkySeed> sky_seeds(const glm::vec3& around, const glm::vec3& ahead);
    // The take-off offset of a lantern `since` seconds after the release (none before it).
    static glm::vec3 rise(double since, float delay, float speed);
    // Lake lantern i at time t (release time -1 before the release).
    static glm::mat4 lantern_transform(const LanternSeed& s, double t, double release_time);
    // Sky lantern at time t after a release at release_time: point and size.
    static glm::vec3 sky_point(const SkySeed& s, double t, double release_time);
    static float sky_size(float height);
    // Bird i at time t round the lake centre.
    static glm::mat4 bird_transform(int i, double t, const glm::vec3& lake_center);
    // The beam's strength for a darkness value ("night_glow"), before the view and distance terms.
    static float beam_strength(float night_glow);
    // The bird mesh: two raised wings.
    static MeshPtr bird_mesh();

    // The lake show: sky lanterns from round `around` spread about `ahead` (first call only).
    void release_lanterns(const glm::vec3& around, const glm::vec3& ahead);
    // The fireflies over the water round `around` (first call only).
    void light_water_fireflies(const glm::vec3& around);
    // Moves the water fireflies 12 m ahead of the boat, 1.2 m up; nothing before they are lit.
    void follow_boat(const glm::vec3& at, const glm::vec3& ahead);

    double running_time() const { return time_; }
    double release_time() const { return release_time_; }
    MultiMeshInstance3D* lanterns() const { return lanterns_; }
    MultiMeshInstance3D* halos() const { return halos_; }
    MultiMeshInstance3D* sky_lanterns() const { return sky_; }
    MultiMeshInstance3D* sky_halos() const { return sky_halos_; }
    MultiMeshInstance3D* birds() const { return birds_; }
    CpuParticles3D* water_fireflies() const { return water_flies_; }
    Node3D* beam() const { return beam_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void build_ground_();
    void build_lighthouse_();
    void build_lights_();
    void build_air_();
    void update_lights_();

    std::vector<LanternSeed> lantern_seeds_;
    std::vector<SkySeed> sky_seeds_;
    double time_ = 0.0;
    double release_time_ = -1.0;
    MultiMeshInstance3D* lanterns_ = nullptr;
    MultiMeshInstance3D* halos_ = nullptr;
    MultiMeshInstance3D* sky_ = nullptr;
    MultiMeshInstance3D* sky_halos_ = nullptr;
    MultiMeshInstance3D* birds_ = nullptr;
    CpuParticles3D* water_flies_ = nullptr;
    Node3D* beam_ = nullptr;
    bool built_ = false;
};

}  // namespace virla
