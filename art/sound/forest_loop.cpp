/*
 * Builds a forest loop of gusting noise and five bird calls and registers it under FOREST_LOOP.
 * make_forest_loop lays both into a 12 s buffer, blends the tail into the start, cuts the tail off
 * and scales the peak. The seed is fixed, so each call makes the same sound.
 */
#include "art/sound/forest_loop.h"

#include <cmath>

#include "art/sound/synth.h"
#include "engine/audio/audio_streams.h"
#include "engine/io/files.h"

namespace virla::art {

namespace {

using namespace synth;

constexpr float SECONDS = 12.0f;
constexpr float TAU = 6.2831853f;

// Leaves in the wind: low-passed noise whose loudness rises and falls in slow gusts.
void add_wind(Buffer& b, Rng& rng) {
    const size_t n = b.size();
    float lp = 0.0f, lp2 = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / RATE;
        lp += 0.035f * (rng.range(-1.0f, 1.0f) - lp);
        lp2 += 0.2f * (lp - lp2);
        // The gain stays between 0.10 and 1.0.
        const float gust = 0.55f + 0.3f * std::sin(TAU * t / SECONDS) + 0.15f * std::sin(TAU * 3.0f * t / SECONDS + 1.3f);
        b[i] += lp2 * gust * 0.9f;
    }
}

// A short two-note chirp, a soft sine gliding up.
void add_chirp(Buffer& b, float start, float base, float amp) {
    // For a base of 3000 Hz the first note glides from 3000 to 3750 and the second from 3360 to
    // 4200, with 0.04 s between them.
    for (int note = 0; note < 2; ++note) {
        const float t0 = start + note * 0.13f;
        const size_t from = static_cast<size_t>(t0 * RATE), len = static_cast<size_t>(0.09f * RATE);
        float phase = 0.0f;
        for (size_t k = 0; k < len && from + k < b.size(); ++k) {
            const float u = static_cast<float>(k) / len;
            const float f = base * (1.0f + 0.25f * u) * (note ? 1.12f : 1.0f);
            phase += TAU * f / RATE;
            b[from + k] += amp * std::sin(phase) * std::sin(3.14159265f * u);
        }
    }
}

}  // namespace

AudioSamplePtr make_forest_loop() {
    Rng rng(0xF0135Full);
    Buffer b = silence(SECONDS);
    add_wind(b, rng);
    for (float at : {1.3f, 4.1f, 4.6f, 7.9f, 10.2f}) add_chirp(b, at, rng.range(2600.0f, 3400.0f), 0.12f);
    // Join the ends so the loop has no seam.
    const size_t fade = static_cast<size_t>(0.5f * RATE);
    // At i = 0 the start becomes the tail's first sample, which follows the last sample kept, so
    // the wrap is continuous. The resize must come afterwards, since the tail is read here.
    for (size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / fade;
        b[i] = b[i] * w + b[b.size() - fade + i] * (1.0f - w);
    }
    b.resize(b.size() - fade);
    // A silent buffer is left unscaled, which avoids dividing by zero.
    float top = 0.0f;
    for (float v : b) top = std::max(top, std::abs(v));
    if (top > 0.0f)
        for (float& v : b) v *= 0.5f / top;
    return AudioSample::mono(std::move(b), RATE);
}

void install_forest_loop() {
    AudioStreams::add_generated(FOREST_LOOP, [] { return make_forest_loop(); });
    Resources::add_provider([](const std::string& path) {
        return path == FOREST_LOOP || "res://" + path == FOREST_LOOP;
    });
}

}  // namespace virla::art
