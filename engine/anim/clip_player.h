#pragma once
// Plays one clip at a time on a skeleton, with cross-fades from the clip before.
#include <string>

#include "engine/anim/anim_driver.h"

namespace virla {

class ClipPlayer : public AnimDriver {
public:
    explicit ClipPlayer(std::string name = "ClipPlayer") : AnimDriver(std::move(name)) {}
    ~ClipPlayer() override;

    // Cross-fade used when play is given a negative blend.
    double default_blend = 0.0;

    // Starts a clip ("key/clip"); false when it is missing. Playing the clip that
    // already plays only changes speed and direction (seek(0) restarts it).
    // blend < 0 takes default_blend; speed multiplies the clip's own rate.
    bool play(const std::string& clip, double blend = -1.0, double speed = 1.0, bool backwards = false);
    bool play_backwards(const std::string& clip, double blend = -1.0) { return play(clip, blend, 1.0, true); }
    // Plays the whole clip over `seconds`, forward or backward.
    bool play_over(const std::string& clip, double seconds, double blend = -1.0, bool backwards = false);
    // Stops at once (no fade); the pose holds and the position returns to the start.
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool is_paused() const { return paused_; }
    bool is_playing() const { return playing_ && !paused_; }

    // The clip last started ("" when none).
    const std::string& current() const { return current_name_; }
    // Position in the clip's own seconds, and its length.
    double position() const { return cur_.time; }
    double length() const { return cur_.clip ? cur_.clip->length : 0.0; }
    // Jumps within the current clip; with update the pose is written at once.
    void seek(double seconds, bool update = false);

    // The clip finished (not looping), with its name.
    Signal<const std::string&> finished;

protected:
    void evaluate(double delta, Pose* out) override;
    bool advance_clocks(double delta) override;
    void sample_now(Pose* out) override;

private:
    struct Layer {
        ClipPtr clip;
        double time = 0.0;
        double rate = 1.0;  // clip seconds per second, negative backward
        bool done = false;
    };
    // Advances a layer; true when it just reached its end.
    static bool step_(Layer& l, double delta);
    // Advances both layers and the fade; true when the current clip just ended.
    bool step_layers_(double delta);

    Layer cur_;
    Layer prev_;
    double fade_total_ = 0.0;
    double fade_left_ = 0.0;
    std::string current_name_;
    bool playing_ = false;
    bool paused_ = false;
    Pose prev_pose_;
};

}  // namespace virla
