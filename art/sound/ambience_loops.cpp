/*
 * Synthesises four eight-second background loops and registers them under their resource paths.
 * make_ambience_loop picks a scene by path and seeds one random generator from that path. The
 * scene mixes its layers into a buffer from fresh, and fold turns that buffer into the finished
 * sample. The buffer runs 0.6 s past the loop, and fold needs that extra stretch to hide the join.
 * Layers share one stream of random draws, so adding or reordering one changes how the later ones
 * sound.
 */
#include "art/sound/ambience_loops.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "art/sound/synth.h"
#include "engine/audio/audio_streams.h"
#include "engine/io/files.h"

namespace virla::art {

namespace {

using namespace synth;

constexpr float TWO_PI = 6.28318530718f;
constexpr float OVERHANG = 0.6f;  // seconds made past the loop and folded back onto its start

// A state-variable filter: low, band and high outputs of one input sample.
struct Svf {
    // low and band carry over from sample to sample, so each sound needs its own filter, fed in
    // time order.
    float low = 0.0f, band = 0.0f, g = 0.1f, damp = 1.0f;
    void tune(float freq, float q) {
        // The cap at a fifth of RATE holds g to about 1.18 at most. A larger q means less damping
        // and a narrower, more ringing band.
        g = 2.0f * std::sin(3.14159265f * std::min(freq, RATE * 0.2f) / RATE);
        damp = 1.0f / std::max(q, 0.5f);
    }
    float bandpass(float in) {
        // low moves by the previous band value, and high is then taken from the new low. Swapping
        // these steps changes the filter's response.
        low += g * band;
        const float high = in - low - damp * band;
        band += g * high;
        return band;
    }
    float lowpass(float in) {
        bandpass(in);
        return low;
    }
};

// One pole low-pass.
struct OnePole {
    float y = 0.0f, a = 0.1f;
    // The exponential keeps the step a between 0 and 1 for a positive cutoff, so y moves towards
    // the input and does not overshoot it.
    explicit OnePole(float cutoff) : a(1.0f - std::exp(-TWO_PI * cutoff / RATE)) {}
    float operator()(float in) { return y += a * (in - y); }
};

// A slow swell that repeats exactly `cycles` times a loop, 1 +- depth.
float swell(float t, int cycles, float phase, float depth) {
    // Because cycles is a whole number, the gain at 8.2 s equals that at 0.2 s, so the two
    // stretches that fold blends swell alike.
    return 1.0f + depth * std::sin(TWO_PI * cycles * t / AMBIENCE_LOOP_SECONDS + phase);
}

// Wind: low-passed noise breathing with slow, loop-periodic swells.
void add_wind(Buffer& b, Rng& rng, float cutoff, float amp) {
    Svf f;
    f.tune(cutoff, 0.7f);
    OnePole soft(cutoff * 0.5f);
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / RATE;
        // The two swells multiply, which bounds the gust between about 0.23 and 1.0. One cycle
        // against three keeps the rises uneven within a loop.
        const float gust = 0.55f * swell(t, 1, 0.3f, 0.45f) * swell(t, 3, 1.7f, 0.25f);
        b[i] += soft(f.lowpass(rng.range(-1.0f, 1.0f))) * amp * gust;
    }
}

// One bird note: a sine sweeping from f0 to f1 with a little vibrato, in a rounded hump.
void add_chirp(Buffer& b, float start, float dur, float f0, float f1, float amp, float vibrato) {
    const int s = static_cast<int>(start * RATE), n = static_cast<int>(dur * RATE);
    float phase = 0.0f;
    for (int k = 0; k < n; ++k) {
        const int i = s + k;
        // Samples outside the buffer are skipped, so a note may start before it or run past its
        // end.
        if (i < 0 || i >= static_cast<int>(b.size())) continue;
        const float x = static_cast<float>(k) / n;
        const float f = f0 + (f1 - f0) * x + vibrato * std::sin(TWO_PI * 38.0f * k / RATE);
        // The phase is summed step by step because the frequency moves. Multiplying the current
        // frequency by the time instead would bend the sweep away from f0 to f1.
        phase += TWO_PI * f / RATE;
        // Squared below, the hump starts and ends with no level and no slope, so the note does not
        // click.
        const float hump = std::sin(3.14159265f * x);
        b[i] += std::sin(phase) * amp * hump * hump;
    }
}

// Overlapping distant voices: glottal buzz through two vowel formants, in syllables and phrases.
void add_murmur(Buffer& b, Rng& rng, int speakers, float amp) {
    static const float VOWELS[][2] = {{800, 1250}, {500, 1850}, {330, 2250}, {520, 920}, {350, 820}, {650, 1600}};
    const float total = static_cast<float>(b.size()) / RATE;
    for (int sp = 0; sp < speakers; ++sp) {
        const float base = rng.range(105.0f, 240.0f);
        const float level = amp * rng.range(0.45f, 1.0f);
        // A negative start lets some speakers be in mid-phrase when the buffer begins; the sample
        // loop drops what falls before zero.
        float t = rng.range(-1.0f, 1.5f);
        while (t < total) {
            const int syllables = 3 + static_cast<int>(rng.unit() * 7);
            for (int s = 0; s < syllables && t < total; ++s) {
                const float dur = rng.range(0.11f, 0.28f);
                // The remainder keeps the index inside the six vowel rows even if the draw reaches
                // 1.
                const float* v = VOWELS[static_cast<int>(rng.unit() * 6) % 6];
                const float pitch = base * rng.range(0.9f, 1.15f), fall = rng.range(0.85f, 1.05f);
                // Both filters start afresh for each syllable, and the hump hides their settling
                // at the onset.
                Svf f1, f2;
                f1.tune(v[0], 5.0f);
                f2.tune(v[1], 7.0f);
                const int i0 = static_cast<int>(t * RATE), n = static_cast<int>(dur * RATE);
                float phase = rng.unit();
                for (int k = 0; k < n; ++k) {
                    const int i = i0 + k;
                    if (i < 0 || i >= static_cast<int>(b.size())) continue;
                    const float x = static_cast<float>(k) / n;
                    // phase counts cycles, not radians, and wraps to 0..1 to make a sawtooth from
                    // -1 to 1. The pitch slides towards pitch * fall: 200 Hz with a fall of 0.9 is
                    // at 190 Hz halfway through.
                    phase += pitch * (1.0f + (fall - 1.0f) * x) / RATE;
                    phase -= std::floor(phase);
                    const float buzz = (phase * 2.0f - 1.0f) + rng.range(-0.15f, 0.15f);
                    const float hump = std::sin(3.14159265f * x);
                    b[i] += (f1.bandpass(buzz) + 0.6f * f2.bandpass(buzz)) * level * hump;
                }
                t += dur + rng.range(0.01f, 0.07f);
            }
            t += rng.range(0.4f, 1.8f);  // the speaker listens
        }
    }
}

// Cricket chirps: trains of short pulses of a high, pure tone.
void add_cricket(Buffer& b, Rng& rng, float freq, float period, int pulses, float amp) {
    const float total = static_cast<float>(b.size()) / RATE;
    // Each gap varies by up to 7 percent around the period, so the trains do not tick like a
    // clock.
    for (float t = rng.range(0.0f, period); t < total; t += period * rng.range(0.93f, 1.07f)) {
        for (int p = 0; p < pulses; ++p) {
            // Pulses start 28 ms apart and last 16 ms, leaving 12 ms of quiet between them.
            const int i0 = static_cast<int>((t + p * 0.028f) * RATE), n = static_cast<int>(0.016f * RATE);
            for (int k = 0; k < n; ++k) {
                const int i = i0 + k;
                if (i >= static_cast<int>(b.size())) break;
                const float x = static_cast<float>(k) / n;
                const float hump = std::sin(3.14159265f * x);
                b[i] += std::sin(TWO_PI * freq * (i0 + k) / RATE) * amp * hump;
            }
        }
    }
}

// Makes the loop: crossfades the overhang onto the start, removes DC and sets the peak.
AudioSamplePtr fold(Buffer b, float peak) {
    // b must hold at least n samples. At i = 0 the output is b[n], which directly follows b[n -
    // 1], the last sample of the loop, so the wrap is continuous. Over the next 0.6 s the overhang
    // fades out while the true start fades in. The squares of the sine and cosine weights sum to 1
    // (both are 0.707 halfway), which keeps the loudness of unrelated noise steady.
    const int n = static_cast<int>(AMBIENCE_LOOP_SECONDS * RATE), x = static_cast<int>(OVERHANG * RATE);
    Buffer out(n);
    for (int i = 0; i < n; ++i) {
        out[i] = b[i];
        if (i < x && n + i < static_cast<int>(b.size())) {
            const float w = static_cast<float>(i) / x;
            out[i] = b[i] * std::sin(1.5707963f * w) + b[n + i] * std::cos(1.5707963f * w);
        }
    }
    level(out, peak);
    return AudioSample::mono(std::move(out), RATE);
}

Buffer fresh() { return silence(AMBIENCE_LOOP_SECONDS + OVERHANG); }

AudioSamplePtr village(Rng& rng) {
    Buffer b = fresh();
    add_murmur(b, rng, 14, 0.05f);
    // Distance: the voices lose their edge.
    OnePole far(2600.0f);
    // This filters all that the buffer holds so far, so it must run before the wind, hammer, cart
    // and hen are added or they would be dulled too.
    for (auto& v : b) v = far(v);
    add_wind(b, rng, 500.0f, 0.05f);
    // A smith's hammer far off, a cart's wooden knocks, a hen.
    for (float t : {0.8f, 1.45f, 2.1f, 5.3f, 5.95f})
        add_bell(b, t, rng.range(880.0f, 940.0f), 0.05f, 0.25f, 0.6f);
    // The random steps give between 5 and 8 knocks in this stretch.
    for (float t = 3.0f; t < 4.4f; t += rng.range(0.18f, 0.3f)) add_drop(b, t, 190.0f, 120.0f, 0.02f, 0.06f, 0.002f, 0.05f);
    for (float t : {6.6f, 6.78f, 6.9f}) add_chirp(b, t, 0.09f, 900.0f, 650.0f, 0.04f, 60.0f);
    return fold(std::move(b), 0.6f);
}

AudioSamplePtr forest(Rng& rng) {
    Buffer b = fresh();
    add_wind(b, rng, 700.0f, 0.45f);
    // Leaves: the wind's hiss, higher and fainter.
    Svf leaves;
    leaves.tune(3200.0f, 0.8f);
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / RATE;
        b[i] += leaves.bandpass(rng.range(-1.0f, 1.0f)) * 0.05f * swell(t, 2, 0.9f, 0.6f);
    }
    // A warbler's runs, quick chirps and a dove's two-note call.
    for (float start : {0.4f, 3.6f, 6.3f}) {
        const float base = rng.range(3200.0f, 4200.0f);
        // With a base of 3600 Hz the notes start at 3600 and 4200 in turn, and each falls to 3100.
        for (int k = 0; k < 7; ++k)
            add_chirp(b, start + k * 0.085f, 0.06f, base + 600.0f * (k % 2), base - 500.0f, 0.18f, 120.0f);
    }
    for (int k = 0; k < 9; ++k) {
        // A note drawn close to 8 s spills into the overhang, and fold carries its tail onto the
        // start of the loop.
        const float t = rng.range(0.0f, AMBIENCE_LOOP_SECONDS);
        const float f = rng.range(2400.0f, 5200.0f);
        add_chirp(b, t, rng.range(0.05f, 0.12f), f, f * rng.range(0.6f, 1.4f), rng.range(0.06f, 0.14f), 80.0f);
        add_chirp(b, t + 0.14f, 0.07f, f * 1.1f, f * 0.8f, 0.08f, 80.0f);
    }
    for (float t : {2.0f, 5.1f}) {
        add_chirp(b, t, 0.35f, 560.0f, 520.0f, 0.12f, 6.0f);
        add_chirp(b, t + 0.45f, 0.55f, 520.0f, 470.0f, 0.1f, 6.0f);
    }
    return fold(std::move(b), 0.6f);
}

AudioSamplePtr night(Rng& rng) {
    Buffer b = fresh();
    add_wind(b, rng, 300.0f, 0.12f);
    // The three crickets differ in pitch, period and pulse count, so they drift against each other
    // and do not merge into one rhythm.
    add_cricket(b, rng, 4400.0f, 0.42f, 3, 0.16f);
    add_cricket(b, rng, 4950.0f, 0.57f, 4, 0.1f);
    add_cricket(b, rng, 3900.0f, 0.36f, 2, 0.07f);
    // The far chorus: a thin band of high noise, trembling.
    Svf chorus;
    chorus.tune(4600.0f, 6.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        // At 24 Hz the tremble makes 192 whole cycles in 8 s, so it is in step again at the wrap.
        // It ranges from 0.2 to 1.0.
        const float tremble = 0.6f + 0.4f * std::sin(TWO_PI * 24.0f * i / RATE);
        b[i] += chorus.bandpass(rng.range(-1.0f, 1.0f)) * 0.05f * tremble;
    }
    // An owl: "hoo ... hoo-hoo".
    for (float t : {3.0f, 3.75f, 4.05f}) add_chirp(b, t, t < 3.5f ? 0.42f : 0.26f, 400.0f, 360.0f, 0.12f, 3.0f);
    return fold(std::move(b), 0.55f);
}

AudioSamplePtr rain(Rng& rng) {
    Buffer b = fresh();
    // The steady hush of many drops, and a low drum on the ground.
    Svf hush, drum;
    hush.tune(2400.0f, 0.6f);
    drum.tune(260.0f, 0.8f);
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / RATE;
        // One draw feeds both filters, so hush and drum are two bands of the same noise.
        const float n = rng.range(-1.0f, 1.0f);
        b[i] += hush.bandpass(n) * 0.5f * swell(t, 2, 0.2f, 0.08f) + drum.lowpass(n) * 0.35f;
    }
    // Near drops on leaves and puddles.
    for (int k = 0; k < 520; ++k)
        add_burst(b, rng, rng.range(0.0f, AMBIENCE_LOOP_SECONDS + OVERHANG), rng.range(2000.0f, 6500.0f),
                  rng.range(0.08f, 0.4f), 0.0005f, rng.range(0.002f, 0.008f));
    for (int k = 0; k < 40; ++k)
        add_drop(b, rng.range(0.0f, AMBIENCE_LOOP_SECONDS), rng.range(900.0f, 1600.0f), rng.range(500.0f, 800.0f),
                 0.01f, 0.05f, 0.001f, 0.02f);
    return fold(std::move(b), 0.55f);
}

uint64_t seed_of(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The characters are read as unsigned so that bytes above 127 are not sign-extended into the
    // high bits; the product wraps at 64 bits.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string keyed(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    // A path shorter than the prefix compares unequal and gets the prefix added, while one that
    // already has it comes back as it is.
    return path.compare(0, prefix.size(), prefix) == 0 ? path : prefix + path;
}

}  // namespace

const std::vector<std::string>& ambience_loop_paths() {
    static const std::vector<std::string> paths = {VILLAGE_LOOP, FOREST_LOOP, NIGHT_LOOP, RAIN_LOOP};
    return paths;
}

AudioSamplePtr make_ambience_loop(const std::string& path) {
    const std::string key = keyed(path);
    // Seeding from the completed key gives the same samples whether or not the caller wrote the
    // prefix, and the same loop on every call.
    Rng rng(seed_of(key));
    if (key == VILLAGE_LOOP) return village(rng);
    if (key == FOREST_LOOP) return forest(rng);
    if (key == NIGHT_LOOP) return night(rng);
    if (key == RAIN_LOOP) return rain(rng);
    return nullptr;
}

void install_ambience_loops() {
    // The lambda holds its own copy of the path, so it can be called after this loop has ended.
    for (const auto& path : ambience_loop_paths())
        AudioStreams::add_generated(path, [path] { return make_ambience_loop(path); });
    Resources::add_provider([](const std::string& path) {
        const auto& all = ambience_loop_paths();
        return std::find(all.begin(), all.end(), keyed(path)) != all.end();
    });
}

}  // namespace virla::art
