#pragma once
// Decoded sound: interleaved float PCM, and the WAV and Ogg Vorbis decoders.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace virla {

struct AudioSample {
    int channels = 1;  // 1 or 2
    int rate = 44100;  // frames per second
    std::vector<float> data;  // interleaved, -1..1

    int frames() const { return channels > 0 ? static_cast<int>(data.size() / channels) : 0; }
    double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
    // A mono sample from frames in -1..1.
    static std::shared_ptr<AudioSample> mono(std::vector<float> frames, int rate);
};

using AudioSamplePtr = std::shared_ptr<AudioSample>;

// Each returns the sample, or null with the reason in *error.
// WAV: PCM 8, 16, 24 or 32 bit and 32-bit float, one or two channels.
AudioSamplePtr decode_wav(const uint8_t* bytes, size_t size, std::string* error);
AudioSamplePtr decode_ogg(const uint8_t* bytes, size_t size, std::string* error);
// By the file's extension (".wav", ".ogg").
AudioSamplePtr load_audio_file(const std::string& path, std::string* error);

// 16-bit PCM WAV bytes of a sample (for tools and tests).
std::vector<uint8_t> encode_wav16(const AudioSample& sample);

}  // namespace virla
