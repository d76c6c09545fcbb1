#pragma once
// Scene nodes for positional sound: a looping source placed in the world and
// the listener it is heard from.
#include <string>

#include "engine/audio/mixer.h"
#include "engine/scene/node3d.h"

namespace virla {

class AudioSource3D : public Node3D {
public:
    explicit AudioSource3D(std::string name = "AudioSource3D") : Node3D(std::move(name)) {}
    ~AudioSource3D() override;

    // The mixer it plays on (AudioMixer::main() when unset).
    AudioMixer* mixer = nullptr;
    AudioSamplePtr stream;
    std::string bus = AudioMixer::MASTER;
    float volume_db = 0.0f;
    float pitch = 1.0f;
    float unit_size = 1.0f;
    float max_distance = 0.0f;
    bool loop = true;
    // Starts when it enters the tree.
    bool autoplay = false;

    void play();
    void stop();
    bool is_playing() const;
    // Pushes the global position to the voice (the per-frame update does it).
    void sync();

protected:
    void enter_tree() override;
    void exit_tree() override { stop(); }
    void process(double) override { sync(); }

private:
    AudioMixer* mixer_() const { return mixer ? mixer : AudioMixer::main(); }
    VoiceId voice_ = 0;
};

// Places the mixer's listener at its global position each frame, its right
// along its +X axis.
class AudioListener3D : public Node3D {
public:
    explicit AudioListener3D(std::string name = "AudioListener3D") : Node3D(std::move(name)) {}
    AudioMixer* mixer = nullptr;
    void sync();

protected:
    void enter_tree() override { sync(); }
    void process(double) override { sync(); }
};

}  // namespace virla
