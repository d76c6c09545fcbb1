/*
 * Draws a sample from a weighted pool and starts it as a mixer voice with the pick's pitch and
 * volume offsets added to the player's own settings. The group id taken at construction ties a
 * player to its voices for the cap, stopping and counting. The mixer must outlive the player,
 * whose destructor stops that group.
 */
#include "engine/audio/sound_player.h"

#include <algorithm>

namespace virla {

SoundPool::SoundPool() : rng_(std::random_device{}()) {}

void SoundPool::add(AudioSamplePtr sample, float weight) {
    if (sample) entries_.push_back(Entry{std::move(sample), std::max(0.0f, weight)});
}

SoundPool::Pick SoundPool::pick() {
    Pick p;
    if (entries_.empty()) return p;
    const bool skip_last = avoid_repeat && entries_.size() >= 2 && last_ >= 0;
    float total = 0.0f;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!(skip_last && static_cast<int>(i) == last_)) total += entries_[i].weight;
    int chosen = -1;
    if (total > 0.0f) {
        float r = std::uniform_real_distribution<float>(0.0f, total)(rng_);
        // Walks the weights, subtracting each one passed: weights 1 and 3 with r = 1.5 pass the
        // first, leave 0.5 and stop at the second.
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (skip_last && static_cast<int>(i) == last_) continue;
            // Set before the test, so rounding that runs off the end still leaves a valid index.
            chosen = static_cast<int>(i);
            if (r < entries_[i].weight) break;
            r -= entries_[i].weight;
        }
    } else {
        // All weights zero: an even pick among the allowed ones.
        int n = static_cast<int>(entries_.size()) - (skip_last ? 1 : 0);
        chosen = std::uniform_int_distribution<int>(0, n - 1)(rng_);
        // Steps over the excluded entry: of three with last_ at 1, draws 0 and 1 become 0 and 2.
        if (skip_last && chosen >= last_) ++chosen;
    }
    last_ = chosen;
    p.index = chosen;
    p.sample = entries_[chosen].sample;
    if (random_pitch > 1.0f)
        p.pitch = std::uniform_real_distribution<float>(1.0f / random_pitch, random_pitch)(rng_);
    if (random_volume_db > 0.0f)
        p.volume_db = std::uniform_real_distribution<float>(-random_volume_db, random_volume_db)(rng_);
    return p;
}

SoundPlayer::SoundPlayer(AudioMixer* mixer, SoundPoolPtr pool)
    : mixer_(mixer), pool_(pool ? std::move(pool) : std::make_shared<SoundPool>()),
      group_(mixer ? mixer->new_group() : 0) {}

SoundPlayer::~SoundPlayer() { stop(); }

VoiceId SoundPlayer::play() {
    last_pick_ = pool_->pick();
    if (!mixer_ || !last_pick_.sample) return 0;
    VoiceParams p;
    p.bus = bus;
    p.volume_db = volume_db + last_pick_.volume_db;
    p.pitch = pitch_scale * last_pick_.pitch;
    p.group = group_;
    // At least 1, because 0 would mean no cap to the mixer.
    p.max_voices = std::max(1, max_polyphony);
    return mixer_->play(last_pick_.sample, p);
}

void SoundPlayer::stop() {
    if (mixer_) mixer_->stop_group(group_);
}

int SoundPlayer::playing_count() const { return mixer_ ? mixer_->group_voice_count(group_) : 0; }

}  // namespace virla
