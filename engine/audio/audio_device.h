#pragma once
// Where the mixer's frames go: SDL's audio callback (on SDL's own audio
// thread), or a null device that mixes on demand into a buffer for tests and
// headless runs.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

namespace virla {

class NullAudioDevice {
public:
    explicit NullAudioDevice(AudioMixer& mixer) : mixer_(mixer) {}
    // Mixes the next `frames` stereo frames and returns them interleaved.
    const std::vector<float>& render(int frames);
    // The same for a span of seconds at the mixer's rate.
    const std::vector<float>& render_seconds(double seconds);
    const std::vector<float>& last() const { return buffer_; }

private:
    AudioMixer& mixer_;
    std::vector<float> buffer_;
};

class SdlAudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() { close(); }
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the default output at the mixer's rate in stereo float and starts it.
    // Returns "" or the reason it could not (the game then runs silent).
    std::string open(AudioMixer& mixer, int buffer_frames = 1024);
    void close();
    bool is_open() const { return device_ != 0; }
    // The driver SDL chose ("dummy" in tests).
    const std::string& driver() const { return driver_; }

private:
    static void callback_(void* user, uint8_t* stream, int len);
    AudioMixer* mixer_ = nullptr;
    uint32_t device_ = 0;
    bool owns_subsystem_ = false;
    std::string driver_;
};

}  // namespace virla
