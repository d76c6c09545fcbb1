/*
 * Keeps a weakly held mob beside the values last displayed for it, so that each frame can tell
 * what has changed. The accessors expose the current state and the child controls without handing
 * over ownership.
 */
#pragma once
// The target's frame at the top centre: level badge coloured by difficulty, name,
// difficulty word and a health bar whose lost part lingers as a trail.
#include <map>
#include <memory>
#include <string>

#include "engine/scene/tween.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"

namespace virla {

class Label;
class Mob;
class ShaderRect;

class TargetFrame : public Control {
public:
    static inline const glm::vec2 BAR_SIZE{214.0f, 15.0f};
    static constexpr double TRAIL_DELAY = 0.35;
    // Measured in whole bars per second: a full bar's trail would empty in 1 / 0.8 = 1.25 s.
    static constexpr float TRAIL_SPEED = 0.8f;
    static const std::map<std::string, std::string> DIFFICULTY_NAMES;

    explicit TargetFrame(std::string name = "TargetFrame");
    ~TargetFrame() override;

    Mob* target() const { return target_.get(); }
    float fraction() const { return fraction_; }
    float trail() const { return trail_; }
    Label* name_label() const { return name_; }
    Label* level_label() const { return level_; }
    Label* difficulty_label() const { return difficulty_; }
    Label* numbers_label() const { return numbers_; }
    ShaderRect* bar() const { return bar_; }
    Color badge_color() const { return badge_color_; }

    void set_target(Node* target);

protected:
    void ready() override;
    void process(double delta) override;

private:
    WeakRef<Mob> target_;
    // Remembers that a mob was set, which tells a target that has since expired from having none
    // at all.
    bool had_target_ = false;
    Label* name_ = nullptr;
    Label* level_ = nullptr;
    Label* difficulty_ = nullptr;
    Label* numbers_ = nullptr;
    ShaderRect* bar_ = nullptr;
    Color badge_color_{0.2f, 0.2f, 0.2f, 1.0f};
    int64_t shown_hp_ = -1;
    std::pair<int64_t, int64_t> shown_levels_{-1, -1};
    // Both are shares of max_hp. Once process has run for a living target, trail_ is not below
    // fraction_.
    float fraction_ = 1.0f;
    float trail_ = 1.0f;
    double trail_wait_ = 0.0;
    std::shared_ptr<Tween> fade_;
};

}  // namespace virla
