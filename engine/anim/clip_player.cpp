/*
 * Keeps two layers, the current clip and the one fading out, and derives the pose from their
 * clocks. A frame either goes through evaluate, which steps the clocks and samples at once, or
 * through advance_clocks, which steps them and leaves sampling for later. Since a later sample_now
 * sees the layers as they are by then, play, stop and seek call settle_pose before they touch
 * them.
 */
#include "engine/anim/clip_player.h"

#include <cmath>

namespace virla {

// Has to happen here: once the base destructor runs, the layers are gone and virtual calls no
// longer reach this class's sample_now.
ClipPlayer::~ClipPlayer() { settle_pose(); }

bool ClipPlayer::play(const std::string& name, double blend, double speed, bool backwards) {
    ClipPtr clip = find_clip(name);
    if (!clip) return false;
    settle_pose();
    // The two direction inputs cancel out: speed -2 with backwards gives rate 2, while either one
    // alone gives -2.
    const double rate = std::abs(speed) * (backwards != (speed < 0.0) ? -1.0 : 1.0);
    paused_ = false;
    // The clip pointer is compared too, so another clip found under the same name starts afresh. A
    // clip that ran out has playing_ false and restarts as well.
    if (playing_ && name == current_name_ && cur_.clip == clip) {
        cur_.rate = rate;
        return true;
    }
    if (blend < 0.0) blend = default_blend;
    if (blend > 0.0 && cur_.clip) {
        // There is one outgoing layer, so a play in mid-fade drops the older clip and fades from
        // the current one.
        prev_ = cur_;
        fade_total_ = fade_left_ = blend;
    } else {
        prev_ = Layer{};
        fade_left_ = 0.0;
    }
    cur_ = Layer{clip, rate < 0.0 ? clip->length : 0.0, rate, false};
    current_name_ = name;
    playing_ = true;
    return true;
}

bool ClipPlayer::play_over(const std::string& name, double seconds, double blend, bool backwards) {
    ClipPtr clip = find_clip(name);
    if (!clip) return false;
    // A 2 second clip over 4 seconds gets speed 0.5.
    double speed = seconds > 0.0 && clip->length > 0.0 ? clip->length / seconds : 1.0;
    if (name == current_name_ && playing_) playing_ = false;  // a new timing restarts
    return play(name, blend, speed, backwards);
}

void ClipPlayer::stop() {
    settle_pose();
    playing_ = false;
    paused_ = false;
    fade_left_ = 0.0;
    prev_ = Layer{};
    if (cur_.clip) cur_.time = cur_.rate < 0.0 ? cur_.clip->length : 0.0;
}

void ClipPlayer::seek(double seconds, bool update) {
    if (!cur_.clip) return;
    settle_pose();
    cur_.time = std::clamp(seconds, 0.0, static_cast<double>(cur_.clip->length));
    // Lets the layer step and end again, but playing_ is untouched: a finished clip stays put
    // until play.
    cur_.done = false;
    if (update) advance(0.0);
}

bool ClipPlayer::step_(Layer& l, double delta) {
    if (!l.clip || l.done) return false;
    const double len = l.clip->length;
    l.time += delta * l.rate;
    if (l.clip->loop && len > 0.0) {
        // fmod keeps the sign: with length 2, a time of -0.5 stays -0.5 and becomes 1.5 below.
        l.time = std::fmod(l.time, len);
        if (l.time < 0.0) l.time += len;
        return false;
    }
    if (l.time >= len && l.rate >= 0.0) {
        l.time = len;
        l.done = true;
        return true;
    }
    if (l.time <= 0.0 && l.rate < 0.0) {
        l.time = 0.0;
        l.done = true;
        return true;
    }
    return false;
}

bool ClipPlayer::step_layers_(double delta) {
    const double d = paused_ ? 0.0 : delta;
    bool ended = false;
    if (playing_) ended = step_(cur_, d);
    if (fade_left_ > 0.0 && prev_.clip) {
        // Runs even when the current clip has ended, so a fade still completes.
        step_(prev_, d);
        fade_left_ -= d;
        if (fade_left_ <= 0.0) prev_ = Layer{};
    }
    return ended;
}

// The pose is a function of the layers' clocks and the fade left.
void ClipPlayer::sample_now(Pose* out) {
    if (!cur_.clip) return;
    sample_clip(*cur_.clip, static_cast<float>(cur_.time), out);
    if (fade_left_ > 0.0 && prev_.clip) {
        prev_pose_.reset(out->size());
        sample_clip(*prev_.clip, static_cast<float>(prev_.time), &prev_pose_);
        // With a fade of 0.4 and 0.1 left, the current clip weighs 0.75.
        float w = static_cast<float>(1.0 - fade_left_ / fade_total_);
        blend_poses(prev_pose_, *out, w, rest(), out);
    }
}

void ClipPlayer::evaluate(double delta, Pose* out) {
    if (!cur_.clip) return;
    const bool ended = step_layers_(delta);
    sample_now(out);
    if (ended) {
        playing_ = false;
        finished.emit(current_name_);
    }
}

bool ClipPlayer::advance_clocks(double delta) {
    // Listeners of the end may read the pose at that moment: those frames run in full.
    if (!cur_.clip || finished.connection_count() > 0) return false;
    // A fade that ends drops the clip before from the pose: what it held is written first,
    // since the bones only it moves keep that.
    const double d = paused_ ? 0.0 : delta;
    if (fade_left_ > 0.0 && prev_.clip && fade_left_ - d <= 0.0) settle_pose();
    if (step_layers_(delta)) playing_ = false;
    return true;
}

}  // namespace virla
