/*
 * Adds simple synthesised voices into a caller's float buffer and then evens out the result. The
 * add_ functions mix onto what is already there, start at the given second and stop at the
 * buffer's end without growing it, so silence() has to set the length first. Their loudness
 * follows EnvelopeStepper, and the noisy ones draw from the caller's Rng, which makes the order of
 * calls part of the sound. finish() or level() comes last, as both rescale everything mixed so
 * far.
 */
#include "art/sound/synth.h"

#include <algorithm>
#include <cmath>

namespace virla::art::synth {

namespace {
constexpr float TWO_PI = 6.28318530718f;

int index_of(float seconds) { return static_cast<int>(seconds * RATE); }

// The envelope stepped sample by sample (no exponentials per sample).
struct EnvelopeStepper {
    // Each factor is the curve's change over one sample, so next() needs two multiplications.
    // After `attack` seconds the rise has reached 1 - e^-4, about 98%.
    EnvelopeStepper(float attack, float decay)
        : rise(attack > 0.0f ? std::exp(-4.0f / (attack * RATE)) : 0.0f),
          fall(std::exp(-1.0f / (std::max(decay, 1e-4f) * RATE))) {}
    float next() {
        float v = (1.0f - a) * d;
        a *= rise;
        d *= fall;
        return v;
    }
    float rise, fall;
    float a = 1.0f, d = 1.0f;
};
}  // namespace

uint64_t Rng::next() {
    // xorshift64*
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    // The multiplication shapes only the output; the state itself must stay non-zero, which the
    // constructor ensures.
    return s_ * 0x2545F4914F6CDD1Dull;
}

// The top 24 bits fit a float exactly, so the result cannot round up to 1.
float Rng::unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

Buffer silence(float seconds) { return Buffer(static_cast<size_t>(std::max(0.0f, seconds) * RATE), 0.0f); }

float envelope(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    float a = attack > 0.0f ? 1.0f - std::exp(-t * 4.0f / attack) : 1.0f;
    return a * std::exp(-t / std::max(decay, 1e-4f));
}

void add_swish(Buffer& b, Rng& rng, float start, float f0, float f1, float q, float amp, float attack, float decay) {
    // State-variable filter; its centre glides exponentially from f0 to f1 over the sound.
    float low = 0.0f, band = 0.0f;
    const float span = attack + decay * 5.0f;
    const float damp = 1.0f / std::max(q, 0.5f);
    // Per-sample ratio that takes f from f0 to f1 over the span; both must be above zero.
    const float glide = std::pow(f1 / f0, 1.0f / (span * RATE));
    EnvelopeStepper env(attack, decay);
    float f = f0, g = 0.0f;
    int n = 0;
    for (int i = std::max(0, index_of(start)); i < static_cast<int>(b.size()) && n < span * RATE; ++i, ++n) {
        // Refreshed every 16 samples to save sines. The cap at 8820 Hz keeps g below about 1.18,
        // as this filter turns unstable when g grows too large.
        if (n % 16 == 0) g = 2.0f * std::sin(3.14159265f * std::min(f, RATE * 0.2f) / RATE);
        f *= glide;
        float in = rng.range(-1.0f, 1.0f);
        low += g * band;
        float high = in - low - damp * band;
        band += g * high;
        b[i] += band * amp * env.next();
    }
}

void add_drop(Buffer& b, float start, float f0, float f1, float glide, float amp, float attack, float decay) {
    float phase = 0.0f;
    const float span = attack + decay * 6.0f;
    // With 220 to 85 Hz and a glide of 0.03 s, the pitch is near 135 Hz after 0.03 s.
    const float settle = std::exp(-1.0f / (std::max(glide, 1e-4f) * RATE));
    EnvelopeStepper env(attack, decay);
    float excess = f0 - f1;
    int n = 0;
    for (int i = std::max(0, index_of(start)); i < static_cast<int>(b.size()) && n < span * RATE; ++i, ++n) {
        // Summing phase steps keeps the wave continuous while the pitch moves.
        phase += TWO_PI * (f1 + excess) / RATE;
        if (phase > TWO_PI) phase -= TWO_PI;
        excess *= settle;
        b[i] += std::sin(phase) * amp * env.next();
    }
}

void add_tone(Buffer& b, float start, float freq, float amp, float attack, float decay) {
    // Equal pitches leave no excess to decay, so the glide of 1.0 has no effect.
    add_drop(b, start, freq, freq, 1.0f, amp, attack, decay);
}

void add_bell(Buffer& b, float start, float base, float amp, float decay, float brightness) {
    // Ratios of a small struck bar/bell; the upper partials are quieter and shorter.
    static const float RATIOS[] = {1.0f, 2.0f, 2.76f, 4.07f, 5.4f};
    static const float GAINS[] = {1.0f, 0.45f, 0.5f, 0.25f, 0.18f};
    for (int k = 0; k < 5; ++k) {
        float f = base * RATIOS[k];
        // Partials above 17640 Hz are left out, before they reach the 22050 Hz limit and fold back
        // as false tones.
        if (f > RATE * 0.4f) continue;
        float g = GAINS[k] * (k == 0 ? 1.0f : brightness);
        add_tone(b, start, f, amp * g, 0.004f, decay / (1.0f + k * 0.8f));
    }
}

void add_burst(Buffer& b, Rng& rng, float start, float cutoff, float amp, float attack, float decay) {
    float y = 0.0f, y2 = 0.0f;
    const float a = 1.0f - std::exp(-TWO_PI * cutoff / RATE);
    const float span = attack + decay * 6.0f;
    EnvelopeStepper env(attack, decay);
    int n = 0;
    for (int i = std::max(0, index_of(start)); i < static_cast<int>(b.size()) && n < span * RATE; ++i, ++n) {
        y += a * (rng.range(-1.0f, 1.0f) - y);
        y2 += a * (y - y2);  // two poles: rounder than one
        b[i] += y2 * amp * env.next();
    }
}

void add_pluck(Buffer& b, Rng& rng, float start, float freq, float amp, float damping) {
    // The delay length sets the pitch: 196 Hz gives 225 samples. At least 2 are needed for the
    // averaging below.
    const int period = std::max(2, static_cast<int>(RATE / freq));
    std::vector<float> line(period);
    // A soft excitation: low-passed noise instead of a hard random step.
    float y = 0.0f;
    for (auto& v : line) {
        y += 0.5f * (rng.range(-1.0f, 1.0f) - y);
        v = y;
    }
    int pos = 0;
    EnvelopeStepper env(0.002f, 10.0f);
    for (int i = std::max(0, index_of(start)); i < static_cast<int>(b.size()); ++i) {
        int next = (pos + 1) % period;
        float v = line[pos];
        // Averaging neighbours dulls the tone on each pass, and damping 0.992 at 196 passes a
        // second leaves about a fifth after one second.
        line[pos] = (line[pos] + line[next]) * 0.5f * damping;
        pos = next;
        b[i] += v * amp * env.next();
    }
}

void finish(Buffer& b, float peak) {
    if (b.empty()) return;
    double mean = 0.0;
    for (float v : b) mean += v;
    mean /= static_cast<double>(b.size());
    // Gentle high-pass to keep the DC away over the whole sound.
    float prev_in = 0.0f, prev_out = 0.0f;
    for (auto& v : b) {
        float in = v - static_cast<float>(mean);
        float out = in - prev_in + 0.995f * prev_out;
        prev_in = in;
        prev_out = out;
        v = out;
    }
    const int fade_in = std::min<int>(static_cast<int>(b.size()) / 4, RATE / 500);  // 2 ms
    const int fade_out = std::min<int>(static_cast<int>(b.size()) / 2, RATE / 50);  // 20 ms
    // An empty fade skips its loop, so tiny buffers cause no division by zero.
    for (int i = 0; i < fade_in; ++i) b[i] *= static_cast<float>(i) / fade_in;
    for (int i = 0; i < fade_out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / fade_out;
    // Measured after the filter and fades, which both change the peak.
    float top = 0.0f;
    for (float v : b) top = std::max(top, std::abs(v));
    if (top > 0.0f)
        for (auto& v : b) v *= peak / top;
}

void level(Buffer& b, float peak) {
    if (b.empty()) return;
    double mean = 0.0;
    for (float v : b) mean += v;
    mean /= static_cast<double>(b.size());
    float top = 0.0f;
    // Subtracts the mean in place while finding the peak; one shift and one gain for all samples
    // keep a loop's seam intact.
    for (auto& v : b) top = std::max(top, std::abs(v -= static_cast<float>(mean)));
    if (top > 0.0f)
        for (auto& v : b) v *= peak / top;
}

}  // namespace virla::art::synth
