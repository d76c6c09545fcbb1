#pragma once
// The capture scenes on the capture base: the combat capture (the real world under a script
// of launch arguments: build, mobs, and frame numbers at which things happen), the mob capture
// (a row of mobs posed for portraits, day or night light, pictures of chosen frames) and the
// fire lab (the game's four kinds of fire side by side).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/rules/character_state.h"
#include "engine/scene/weak_ref.h"
#include "game/net/remote_player.h"
#include "scenes/dev/capture_base.h"

namespace virla {
class Control;
class RemotePlayer;
class Mob;
class Node3D;
struct MobDef;
}  // namespace virla

namespace virla::dev {

class CombatCapture : public CaptureBase {
public:
    static constexpr int FX_PEAK_FRAMES = 90;
    static constexpr float SLAM_REACH = 6.0f;
    static constexpr float SLAM_RADIUS = 3.5f;
    static constexpr float SLAM_HEIGHT = 1.8f;
    static constexpr float SLAM_TIME = 0.45f;
    // The demo partner of "remote_demo" and "trade_demo".
    static constexpr const char* DEMO_ID = "demo";
    static constexpr const char* DEMO_NAME = "Ysna";

    // Its pictures hold the whole screen, windows and HUD included ("free_ui" leaves the HUD out).
    explicit CombatCapture(Args args, std::string name = "CombatCapture") : CaptureBase(std::move(name), std::move(args)) {
        _whole_screen = true;
    }

    const std::vector<Mob*>& spawned() const { return spawned_; }
    // A mob of the species at its lowest level, or a boss of the rank; null (logged) when the
    // registry lacks the id.
    static std::unique_ptr<Mob> make_mob(const std::string& id, const std::string& rank, int level = 0);
    // The first spawned mob still alive.
    Mob* first_alive() const;
    // The nearest mob of the group "mobs" neither dead nor hidden; the first met on a tie.
    Mob* nearest_mob() const;
    // The leap's height over the straight line at a share of its time.
    static float leap_height(float s);
    int report_due() const { return report_at_; }

protected:
    void _setup_scene() override;
    void _frame(double delta) override;
    void frame_events_(double delta);
    void input_args_();
    void ui_report_();
    static std::string kind_name_(const Control* c);

    std::vector<Mob*> spawned_;

private:
    void spawn_(const std::string& list);
    void build_(const std::string& path_id);
    void qualities_(const std::string& rarity);
    void loot_(const std::string& list);
    void tris_report_();
    void fx_loop_(double delta);
    void goose_spells_();
    void track_peaks_();
    void remote_demo_(const std::string& value);
    void birthday_frames_();
    // The trade window open with the demo partner's offer, already accepted on its side.
    void trade_demo_();
    // The own world hosted and mirrored to copies shifted by (x, 0, 0).
    void net_mirror_(float x);
    void send_partner_state_(RemotePlayer* partner);
    static glm::vec3 partner_side_(Player* p);
    WeakRef<RemotePlayer> partner_;
    CharacterPtr partner_char_;
    std::string partner_tree_;
    std::vector<std::string> partner_actions_;
    // The worst extra draw calls and triangles of a skill's effects, by key.
    struct Peak {
        std::string skill;
        int until = 0;
        int64_t calls = 0, tris = 0;
        int64_t base_calls = 0, base_tris = 0;
    };
    std::map<std::string, Peak> peaks_;
    template <class T>
    std::vector<Node*> all_of_() const;
    void give_staff_();
    void start_leap_();
    void step_leap_(double delta);
    void skills_();

    int report_at_ = -1;
    bool god_ = false;
    struct Leap {
        glm::vec3 from{0.0f}, to{0.0f};
        double age = -1.0;
    } leap_;
    struct Wind {
        WeakRef<Node3D> helper;
        glm::vec3 from{0.0f}, to{0.0f};
        double age = 0.0;
    } wind_;
};

class MobCapture : public CombatCapture {
public:
    struct Preset {
        glm::vec3 light, ambient, fog, sky;
        float energy, ambient_energy, shadow;
    };
    static const Preset PREVIEW_DAY;
    static const Preset PREVIEW_NIGHT;
    static constexpr const char* OUTLINE_SHADER = "game/mobs/anime_outline";

    explicit MobCapture(Args args) : CombatCapture(std::move(args), "MobCapture") {}

    // Offsets of a row of n along its direction, centred on 0.
    static std::vector<float> row_offsets(int n, float gap);
    // The sun's direction, the light's source and the night share at a time of day.
    struct Light {
        glm::vec3 sun, source;
        float night;
    };
    static Light light_at(double time_of_day);
    static Preset blend(float night);
    const std::vector<Mob*>& row() const { return row_; }
    glm::vec3 row_center() const { return center_; }

protected:
    void _setup_scene() override;
    void _before_frame(double delta) override;

private:
    void preview_light_();
    void make_row_();
    void pose_row_();
    void frame_camera_(const glm::vec3& center);
    std::vector<Mob*> row_;
    glm::vec3 center_{0.0f};
};

class FireLab : public CaptureBase {
public:
    static inline const glm::vec3 CENTER{10.0f, 0.0f, 36.0f};
    static inline const glm::vec3 ALONG{0.7071f, 0.0f, -0.7071f};
    static inline const glm::vec3 TOWARD_CAMERA{0.7071f, 0.0f, 0.7071f};
    static constexpr float GAP = 2.3f;
    static inline const glm::vec3 IRON{0.26f, 0.25f, 0.3f};
    static inline const glm::vec3 WOOD{0.42f, 0.27f, 0.16f};

    static glm::vec3 slot(float n) { return CENTER + ALONG * ((n - 1.5f) * GAP); }

    explicit FireLab(Args args) : CaptureBase("FireLabCapture", std::move(args)) {}
    // The lamp entries the lab adds to the night lights.
    const std::vector<glm::vec4>& lamps() const { return lamps_; }

protected:
    void _setup_scene() override;

private:
    void build_(Node3D* lab);
    std::vector<glm::vec4> lamps_;
};

std::unique_ptr<Node> make_combat_capture(CaptureBase::Args args);
std::unique_ptr<Node> make_mob_capture(CaptureBase::Args args);
std::unique_ptr<Node> make_fire_lab(CaptureBase::Args args);

}  // namespace virla::dev
