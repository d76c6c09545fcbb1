#pragma once
// The mixer: buses with dB volume and mute routed to a parent, voices with
// pitch and volume, polyphony groups that cut their oldest voice, positional
// voices heard from a listener, and generated PCM streams. A device (SDL's
// audio callback, or the null device of tests) pulls mixed stereo frames.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio_sample.h"

namespace virla {

using VoiceId = uint64_t;

// A stream the game fills frame by frame (synthesised music, tones); the mixer
// plays what has been pushed and sounds silence when it runs dry.
class PcmGenerator {
public:
    explicit PcmGenerator(int rate = 44100, int channels = 1, double buffer_seconds = 0.5);
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    int frames_free() const;
    int frames_available() const;
    // Interleaved frames; returns how many fitted.
    int push_frames(const float* frames, int count);
    void clear();
    // Mixer side: up to `count` frames into `out`; returns how many were there.
    int pull(float* out, int count);

private:
    mutable std::mutex mutex_;
    int rate_;
    int channels_;
    std::vector<float> ring_;
    size_t read_ = 0;
    size_t size_ = 0;  // floats held
};

using PcmGeneratorPtr = std::shared_ptr<PcmGenerator>;

struct VoiceParams {
    std::string bus = "Master";  // unknown buses play on "Master"
    float volume_db = 0.0f;
    float pitch = 1.0f;  // playback rate factor
    bool loop = false;
    // Positional voices fade with the distance to the listener and pan by side.
    bool positional = false;
    glm::vec3 position{0.0f};
    float unit_size = 1.0f;     // full volume up to this distance, then inverse distance
    float max_distance = 0.0f;  // silent from here on; 0: no limit
    // Voices sharing a group obey its cap; starting one more cuts the oldest.
    uint64_t group = 0;
    int max_voices = 0;  // 0: no cap
};

class AudioMixer {
public:
    static constexpr const char* MASTER = "Master";

    explicit AudioMixer(int rate = 44100);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The program's mixer (set by the start-up; null in most tests).
    static AudioMixer* main();
    static void set_main(AudioMixer* mixer);

    int rate() const { return rate_; }

    // --- Buses ("Master" always exists, first) ---
    int bus_count() const;
    bool has_bus(const std::string& name) const;
    std::string bus_name(int index) const;
    // Adds a bus routed to `send` (a missing send means "Master"); false when it exists.
    bool add_bus(const std::string& name, const std::string& send = MASTER);
    // False for an unknown bus or send, or a route that would loop.
    bool set_bus_send(const std::string& name, const std::string& send);
    std::string bus_send(const std::string& name) const;
    void set_bus_volume_db(const std::string& name, float db);
    float bus_volume_db(const std::string& name) const;
    void set_bus_mute(const std::string& name, bool mute);
    bool is_bus_mute(const std::string& name) const;
    // The linear gain a voice on this bus gets through its chain of buses.
    float bus_chain_gain(const std::string& name) const;

    // --- Listener of positional voices ---
    void set_listener(const glm::vec3& position, const glm::vec3& right = glm::vec3(1, 0, 0));

    // --- Voices ---
    // 0 when there is nothing to play.
    VoiceId play(AudioSamplePtr sample, const VoiceParams& params);
    VoiceId play_generator(PcmGeneratorPtr generator, const VoiceParams& params);
    void stop(VoiceId voice);
    void stop_group(uint64_t group);
    void stop_all();
    bool is_playing(VoiceId voice) const;
    void set_voice_position(VoiceId voice, const glm::vec3& position);
    void set_voice_volume_db(VoiceId voice, float db);
    void set_voice_pitch(VoiceId voice, float pitch);
    void set_voice_paused(VoiceId voice, bool paused);
    // Where a playing sample voice is, in seconds into its sample (a loop starts again at 0);
    // -1 for a voice that is not playing or plays a generator.
    double voice_seconds(VoiceId voice) const;
    int voice_count() const;
    int group_voice_count(uint64_t group) const;
    // A fresh id for a polyphony group.
    uint64_t new_group();

    // --- Device side ---
    // Mixes `frames` stereo frames (interleaved) into `out`, replacing its contents.
    void mix(float* out, int frames);
    uint64_t frames_mixed() const;

    static float db_to_linear(float db);

private:
    struct Bus {
        std::string name;
        float volume_db = 0.0f;
        bool mute = false;
        int send = -1;
    };
    struct Voice {
        VoiceId id = 0;
        AudioSamplePtr sample;
        PcmGeneratorPtr generator;
        int bus = 0;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool positional = false;
        glm::vec3 position{0.0f};
        float unit_size = 1.0f;
        float max_distance = 0.0f;
        uint64_t group = 0;
        bool paused = false;
        double cursor = 0.0;  // frames into the sample
    };
    int bus_index_(const std::string& name) const;
    VoiceId start_(Voice v, const VoiceParams& p);
    Voice* find_(VoiceId id);
    const Voice* find_(VoiceId id) const;
    void positional_gains_(const Voice& v, float* left, float* right) const;
    bool mix_voice_(Voice& v, float gain_l, float gain_r, float* out, int frames);

    mutable std::mutex mutex_;
    int rate_;
    std::vector<Bus> buses_;
    std::vector<Voice> voices_;  // oldest first
    glm::vec3 listener_{0.0f};
    glm::vec3 listener_right_{1.0f, 0.0f, 0.0f};
    VoiceId next_voice_ = 0;
    uint64_t next_group_ = 1u << 20;
    uint64_t frames_mixed_ = 0;
    std::vector<float> scratch_;
};

}  // namespace virla
