#pragma once
// The canvas of every floating combat text and every mob name plate: a screen-filling
// control that projects world points and draws them itself each frame. Gameplay code
// adds texts through the class-wide operations without holding the canvas.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/types.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"

namespace virla {

class Camera3D;
class Nameplate;
class Node3D;
class Player;

class WorldText : public Control {
public:
    static constexpr float PLATE_RANGE = 26.0f;
    static constexpr float PLATE_FADE = 18.0f;
    static constexpr double PLATE_REFRESH = 0.1;
    static constexpr int PLATE_FONT = 13;
    static inline const glm::vec2 BADGE{20.0f, 16.0f};
    static inline const glm::vec2 BAR{70.0f, 6.0f};
    static constexpr int NUMBER_FONT = 34;
    static constexpr int CRIT_FONT = 15;
    static constexpr double GAIN_GAP = 0.45;
    static constexpr int MAX_NUMBERS = 40;
    static constexpr int PLACE_PASSES = 6;

    struct Kind {
        double life;
        float scale;
        float rise;
        bool linear;
    };
    // "hit", "crit", "hurt", "gain".
    static const std::map<std::string, Kind> KINDS;
    static inline const Color CRIT_COLOR{1.0f, 0.78f, 0.22f, 1.0f};
    static inline const Color HURT_COLOR{1.0f, 0.36f, 0.3f, 1.0f};
    static inline const Color HIT_COLOR{1.0f, 0.98f, 0.92f, 1.0f};
    static inline const Color BLOCK_COLOR{0.78f, 0.9f, 1.0f, 1.0f};

    struct Number {
        glm::vec3 at{0.0f};
        std::string text;
        std::string kind;
        Color color{1.0f};
        double age = 0.0;  // negative while delayed
        float drift = 0.0f;
        const Node* target = nullptr;  // compared only, never followed
        float width = 0.0f;
    };
    struct Plate {
        WeakRef<Nameplate> plate;
        float width = 0.0f;
        float depth = 0.0f;
        float opacity = 1.0f;
        Color color{1.0f};
        bool hovered = false;
        bool bar = false;
        glm::vec2 origin{0.0f};
    };

    explicit WorldText(std::string name = "WorldText");
    ~WorldText() override;

    WeakRef<Player> player;
    // Controls whose screen rectangles hide plates.
    std::vector<WeakRef<Control>> covers;
    // Rolls in [0, 1) for jitter and drift (a seeded generator unless replaced).
    std::function<double()> roll;

    // --- Class-wide; each does nothing without an active canvas or a valid target ---
    static void damage(Node3D* target, int64_t amount, bool crit, bool on_player);
    static void block(Node3D* target, int64_t amount);
    static void gain(Node3D* target, const std::string& text, Color color, double delay = 0.0);
    static void tick(Node3D* target, int64_t amount, Color color);
    static WorldText* active() { return active_; }

    const std::deque<Number>& numbers() const { return numbers_; }
    // Collected plates, nearest first.
    const std::vector<Plate>& collected() const { return plates_; }
    // Plates placed in the last placement, drawing order.
    const std::vector<Plate>& placed() const { return placed_; }

    // The camera the canvas projects through (the player's, else the tree's current one).
    Camera3D* camera() const;
    void collect_plates();
    void place_plates();

    void draw(Canvas& canvas) override;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void add_(Node3D* target, const std::string& text, const std::string& kind, Color color, double delay,
              float drift);
    double roll_();
    float name_width_(const std::string& name);
    float level_width_(const std::string& level);
    Color level_color_(int64_t level);
    void draw_plates_(Canvas& canvas);
    void draw_numbers_(Canvas& canvas);

    static inline WorldText* active_ = nullptr;
    std::deque<Number> numbers_;
    std::vector<Plate> plates_;
    std::vector<Plate> placed_;
    double refresh_left_ = 0.0;
    std::mt19937 rng_{1234u};
    std::unordered_map<std::string, float> name_widths_;
    std::unordered_map<std::string, float> level_widths_;
    std::unordered_map<int64_t, Color> level_colors_;
    int64_t colors_for_level_ = -1;
};

}  // namespace virla
