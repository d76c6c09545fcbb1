#pragma once
// A random pool of sounds (equal or weighted picks, never the same twice in a
// row, random pitch and volume offsets) and a player that starts its voices on
// a bus with a voice cap that cuts the oldest.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

namespace virla {

class SoundPool {
public:
    SoundPool();
    void add(AudioSamplePtr sample, float weight = 1.0f);
    int size() const { return static_cast<int>(entries_.size()); }
    AudioSamplePtr sample(int i) const { return entries_[i].sample; }

    // Pitch factor drawn uniformly in [1 / random_pitch, random_pitch] (1: none).
    float random_pitch = 1.0f;
    // Volume offset drawn uniformly in [-random_volume_db, +random_volume_db].
    float random_volume_db = 0.0f;
    // With two or more sounds, never the one picked just before.
    bool avoid_repeat = true;

    void seed(uint32_t seed) { rng_.seed(seed); }

    struct Pick {
        int index = -1;
        AudioSamplePtr sample;
        float pitch = 1.0f;
        float volume_db = 0.0f;
    };
    // index -1 for an empty pool.
    Pick pick();
    int last_index() const { return last_; }

private:
    struct Entry {
        AudioSamplePtr sample;
        float weight;
    };
    std::vector<Entry> entries_;
    std::mt19937 rng_;
    int last_ = -1;
};

using SoundPoolPtr = std::shared_ptr<SoundPool>;

class SoundPlayer {
public:
    SoundPlayer(AudioMixer* mixer, SoundPoolPtr pool);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    std::string bus = AudioMixer::MASTER;
    float volume_db = 0.0f;
    float pitch_scale = 1.0f;
    // Voices of this player at once; the next play cuts the oldest.
    int max_polyphony = 1;

    // Starts one voice: a pick of the pool on top of the player's volume and pitch. 0 when silent.
    VoiceId play();
    void stop();
    int playing_count() const;
    const SoundPool::Pick& last_pick() const { return last_pick_; }
    SoundPool& pool() { return *pool_; }
    AudioMixer* mixer() const { return mixer_; }

private:
    AudioMixer* mixer_;
    SoundPoolPtr pool_;
    uint64_t group_;
    SoundPool::Pick last_pick_;
};

}  // namespace virla
