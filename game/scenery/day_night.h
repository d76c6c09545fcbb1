#pragma once
// Day and night of the world: where the sun and the two moons stand, the one directional
// light, ambient light, distance fog, the sky shader's values, the four global shader values
// ("cloud_shadows", "fog_color", "wind", "night_glow"), objects shown only by night or by dry
// day, and how bright the lamp materials glow. It builds nothing: the scene hands it the light,
// the environment, the node lists and the weather.
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Weather;

class DayNight : public Node {
public:
    // One palette: the values blended between day, dusk and night.
    struct Palette {
        Color light;
        float energy;
        Color ambient;
        float ambient_energy;
        Color fog;
        Color zenith;
        Color horizon;
        float glow;
        Color cloud_lit;
        Color cloud_shade;
        float shadow;
        float cloud_shadows;
        float fog_begin;
        float fog_end;
    };
    static const Palette DAY, DUSK, NIGHT;

    static constexpr double UPDATE_SECONDS = 0.2;
    static constexpr float SUN_STEP_DEG = 0.3f;
    static constexpr float MIN_LIGHT_ELEVATION_DEG = 14.0f;
    static constexpr float SUN_TILT = 0.5f;
    static constexpr float MOON_TILT = 0.6f;
    static constexpr glm::vec2 DUSK_FROM{0.12f, 0.42f};
    static constexpr float SUN_FADE = 0.05f;
    static constexpr float MOON_FADE = 0.4f;
    static constexpr glm::vec2 NIGHT_FROM{-0.02f, -0.24f};
    static constexpr float CLOUD_SHADOW_SCALE = 0.009f;
    static constexpr glm::vec2 CLOUD_SHADOW_DRIFT{1.2f, 0.5f};
    static constexpr float OVERCAST_LIGHT = 0.55f;
    static constexpr float OVERCAST_AMBIENT = 0.1f;
    static constexpr float OVERCAST_SHADOW = 0.7f;
    static constexpr float OVERCAST_FOG = 0.3f;
    static constexpr float FOG_DENSITY = 0.85f;
    static constexpr float MIST_FOG_BEGIN = 0.3f;
    static constexpr float MIST_FOG_END = 0.5f;
    static constexpr float MIST_DENSITY = 1.0f;
    static constexpr float MIST_MILK = 0.5f;
    static constexpr float MIST_SKY_AFFECT = 0.7f;
    static constexpr float MIST_SHADOW = 0.5f;
    static constexpr glm::vec2 CLOUD_COVERAGE{0.45f, 0.95f};
    static constexpr glm::vec4 WIND{0.8f, 0.6f, 1.0f, 1.0f};
    static constexpr float RAIN_WIND = 0.9f;
    static constexpr float WILD_NIGHT_FOG = 0.3f;
    static constexpr glm::vec2 WILD_RADIUS{26.0f, 42.0f};
    static constexpr float CLEAR_AIR_FOG = 1.8f;
    static inline const Color SNOW_LIGHT{0.86f, 0.92f, 1.0f, 1.0f};
    static inline const Color SNOW_AMBIENT{0.64f, 0.73f, 0.9f, 1.0f};
    static inline const Color SNOW_FOG{0.76f, 0.82f, 0.92f, 1.0f};
    static inline const Color SNOW_ZENITH{0.56f, 0.69f, 0.87f, 1.0f};
    static constexpr float SNOW_FOG_NEAR = 0.85f;
    static constexpr float SNOW_NIGHT = 0.72f;
    static constexpr const char* OVERLAY_NAME = "Luz";

    // Thin air: fog distances times CLEAR_AIR_FOG and no night fog of the wild area.
    static inline bool clear_air = false;
    // When 0 or more, this fraction of a day is shown instead of the world clock.
    static inline double shown_time = -1.0;
    // Blend toward the snow look, 0..1 (also the global shader value "snowy").
    static inline float snowy = 0.0f;
    static void set_snowy(float value);

    explicit DayNight(std::string name = "DayNight");

    // Scene-assigned references; any may be missing.
    WeakRef<DirectionalLight3D> sun;
    WeakRef<WorldEnvironment> world;
    std::vector<WeakRef<Node3D>> night_nodes;
    std::vector<WeakRef<Node3D>> day_nodes;
    std::vector<WeakRef<Node>> lamp_groups;
    WeakRef<Weather> weather;
    // The viewer whose distance from the origin draws the wild fog in; unset: the tree's
    // current camera.
    WeakRef<Node3D> camera;

    // What one update shows, a pure function of its inputs.
    struct Inputs {
        double time = 0.5;
        float overcast = 0.0f, rain = 0.0f, mist = 0.0f;
        bool has_camera = false;
        float camera_distance = 0.0f;  // on the ground plane, from the world origin
        bool clear_air = false;
        float snowy = 0.0f;
    };
    struct Look {
        glm::vec3 sun_direction{0.0f}, moon_direction{0.0f};
        float height = 0.0f;  // of the unit sun direction
        float day = 0.0f, dusk = 0.0f, night = 0.0f;
        bool by_sun = true;
        glm::vec3 light_from{0.0f};  // toward the source lighting the world
        Color light_color;
        float light_energy = 0.0f;
        float shadow_opacity = 0.0f;
        Color fog_color;
        Color ambient_color;
        float ambient_energy = 0.0f;
        float fog_density = 0.0f, fog_sky_affect = 0.0f;
        float fog_begin = 0.0f, fog_end = 0.0f;
        Color zenith, horizon, below;
        float glow_amount = 0.0f;
        Color cloud_lit, cloud_shade;
        float cloud_coverage = 0.0f;
        Color sun_color;
        float sun_alpha = 0.0f;
        glm::vec3 moon_b_direction{0.0f};
        float moon_alpha = 0.0f, star_alpha = 0.0f;
        glm::vec4 cloud_shadows{0.0f};
        glm::vec4 wind{0.0f};
        float night_glow = 0.0f;
    };
    static Look compute(const Inputs& in);

    // --- Helpers (class-wide) ---
    // Cubic Hermite step from e0 to e1; falls when e0 > e1.
    static float smooth_step(float e0, float e1, float x);
    static float blend(float a, float b, float c, float wa, float wb, float wc);
    static Color blend(const Color& a, const Color& b, const Color& c, float wa, float wb, float wc);
    // The palette blended with the day, dusk and night weights.
    static Palette blend(float wa, float wb, float wc);
    // Toward the grey (0.9 L, 0.94 L, L) by 0.85 x amount.
    static Color cloudy(const Color& c, float amount);
    static float luminance(const Color& c);
    static Color darkened(const Color& c, float k);
    static Color lightened(const Color& c, float k);
    static Color mixed(const Color& a, const Color& b, float w);
    static glm::vec3 sun_direction_at(double t);
    static glm::vec3 moon_direction_at(double t);
    // Darkness for lamps: 0 from sun height 0.12 up, 1 from -0.12 down.
    static float night_glow_at(float height);
    // The direction raised to at least MIN_LIGHT_ELEVATION_DEG, its heading kept.
    static glm::vec3 floored(const glm::vec3& dir);

    // The last update's look, and the direction the light was last aimed from.
    const Look& look() const { return look_; }
    const glm::vec3& light_dir() const { return light_dir_; }
    // Runs one update now.
    void update_now(bool force_aim = false);
    // Aims the light from `dir` (floored); unless forced, only for a move of SUN_STEP_DEG or more.
    void aim_light(const glm::vec3& dir, bool force);
    int lamp_material_count() const { return static_cast<int>(lamp_materials_.size()); }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void light_lamps_(float glow);
    void apply_shadow_setting_();
    Node3D* find_camera_() const;

    double wait_ = 0.0;
    float shown_snowy_ = 0.0f;
    glm::vec3 light_dir_{0.0f};
    std::vector<std::shared_ptr<StandardMaterial>> lamp_materials_;
    std::vector<float> lamp_energy_;
    bool lamps_scanned_ = false;
    bool settings_hooked_ = false;
    Look look_;
    mutable CurrentCamera found_camera_;
};

}  // namespace virla
