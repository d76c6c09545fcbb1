#pragma once
// Small synthesis kit for the stand-in sounds: soft noise colours, swept band
// filters, pitched sine drops, bell partials and plucked strings, all with
// rounded envelopes. Everything is deterministic from a seed.
#include <cstdint>
#include <vector>

namespace virla::art::synth {

constexpr int RATE = 44100;

// Our own fixed generator, so every build makes the same sounds.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next();
    // Uniform in [0, 1).
    float unit();
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    uint64_t s_;
};

using Buffer = std::vector<float>;

Buffer silence(float seconds);

// Attack then exponential decay: 0 at t=0, about 1 after `attack`, falling by e every `decay`.
float envelope(float t, float attack, float decay);

// Band-passed noise whose centre glides from f0 to f1 (Hz), shaped by the envelope.
void add_swish(Buffer& b, Rng& rng, float start, float f0, float f1, float q, float amp, float attack, float decay);
// A sine whose pitch drops from f0 to f1 with the glide time constant; a soft thump.
void add_drop(Buffer& b, float start, float f0, float f1, float glide, float amp, float attack, float decay);
// A steady sine partial.
void add_tone(Buffer& b, float start, float freq, float amp, float attack, float decay);
// A bell: inharmonic partials over the base, higher ones dying sooner.
void add_bell(Buffer& b, float start, float base, float amp, float decay, float brightness);
// A short, low-passed noise burst (clicks, steps, rustles).
void add_burst(Buffer& b, Rng& rng, float start, float cutoff, float amp, float attack, float decay);
// A plucked string (a soft, damped delay-line loop).
void add_pluck(Buffer& b, Rng& rng, float start, float freq, float amp, float damping);

// Removes the DC offset, rounds both ends and scales the peak to `peak` (below 1: no clipping).
void finish(Buffer& b, float peak);
// Removes the DC offset and scales the peak to `peak`, leaving the ends untouched (for loops).
void level(Buffer& b, float peak);

}  // namespace virla::art::synth
