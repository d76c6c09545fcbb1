/*
 * Synthesises replacement sounds for a fixed list of file paths, plus a looping campfire.
 * entries() ties each path to a kind and a variant; make_stand_in_sound() looks a path up there,
 * seeds a generator from the path's hash and lets render() build the samples. install_sounds()
 * hands out closures that do this work when called, and answers existence queries from a set of
 * the same paths. Both the lookup and the query pass through key_of(), so a path with or without
 * the resource prefix means the same sound.
 */
#include "art/sound/sound_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "art/sound/ambience_loops.h"
#include "art/sound/synth.h"
#include "engine/audio/audio_streams.h"
#include "engine/io/files.h"

namespace virla::art {

namespace {

using namespace synth;

// What a stand-in sounds like.
enum class Kind {
    SLICE,       // a quick bright blade swish
    DRAW,        // a blade drawn: swish with a faint ring
    PUNCH,       // a mid thump
    PUNCH_HEAVY, // a deeper thump with body
    SOFT,        // a muffled hit
    SOFT_HEAVY,  // a heavy fall
    DROP,        // a leather bag set down
    COINS,       // a few coins
    LEATHER,     // a small leather rustle
    CLOTH,       // cloth moved
    BELT,        // a buckle handled
    GLASS,       // a glass tink
    CONFIRM,     // a rising chime
    CLICK,       // a soft click
    ERROR,       // two low, falling tones
    STEP,        // a footstep in grass
    PLUCK,       // a bow string
    MAXIMIZE,    // an airy rising sweep
    GLASS_HEAVY, // a thump with a glassy shimmer
    BONG,        // a low bell
    GLASS_LIGHT, // light glass shards
    PLATE,       // a shield blow on metal
};

// `rel` is relative to SOUND_PACK_DIR. `variant` counts from 0 inside a group of files, whatever
// number the first file name carries.
struct Entry {
    std::string rel;
    Kind kind;
    int variant;
};

// The pattern must hold exactly one int conversion: "cloth%d.ogg" with 2 gives "cloth2.ogg",
// "glass_%03d.ogg" with 1 gives "glass_001.ogg". Results over 127 characters would be cut to fit
// the buffer.
std::string numbered(const char* pattern, int n) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

// Built on the first call and kept for the run. Its order is the order sound_stand_in_paths()
// reports.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = [] {
        std::vector<Entry> v;
        auto add_range = [&](const char* pattern, int first, int last, Kind k) {
            for (int n = first; n <= last; ++n) v.push_back({numbered(pattern, n), k, n - first});
        };
        v.push_back({"rpg-audio/Audio/knifeSlice.ogg", Kind::SLICE, 0});
        v.push_back({"rpg-audio/Audio/knifeSlice2.ogg", Kind::SLICE, 1});
        add_range("rpg-audio/Audio/drawKnife%d.ogg", 1, 3, Kind::DRAW);
        add_range("impact-sounds/Audio/impactPunch_medium_%03d.ogg", 0, 4, Kind::PUNCH);
        add_range("impact-sounds/Audio/impactPunch_heavy_%03d.ogg", 0, 4, Kind::PUNCH_HEAVY);
        add_range("impact-sounds/Audio/impactSoft_medium_%03d.ogg", 0, 4, Kind::SOFT);
        add_range("impact-sounds/Audio/impactSoft_heavy_%03d.ogg", 0, 4, Kind::SOFT_HEAVY);
        v.push_back({"rpg-audio/Audio/dropLeather.ogg", Kind::DROP, 0});
        v.push_back({"rpg-audio/Audio/handleCoins.ogg", Kind::COINS, 0});
        v.push_back({"rpg-audio/Audio/handleCoins2.ogg", Kind::COINS, 1});
        v.push_back({"rpg-audio/Audio/handleSmallLeather.ogg", Kind::LEATHER, 0});
        v.push_back({"rpg-audio/Audio/handleSmallLeather2.ogg", Kind::LEATHER, 1});
        add_range("rpg-audio/Audio/cloth%d.ogg", 1, 4, Kind::CLOTH);
        add_range("rpg-audio/Audio/beltHandle%d.ogg", 1, 2, Kind::BELT);
        // The range starts at 1, so glass_001 is variant 0 and glass_004 is variant 3.
        add_range("interface-sounds/Audio/glass_%03d.ogg", 1, 4, Kind::GLASS);
        add_range("interface-sounds/Audio/confirmation_%03d.ogg", 1, 4, Kind::CONFIRM);
        add_range("interface-sounds/Audio/click_%03d.ogg", 1, 5, Kind::CLICK);
        add_range("interface-sounds/Audio/error_%03d.ogg", 1, 4, Kind::ERROR);
        add_range("impact-sounds/Audio/footstep_grass_%03d.ogg", 0, 4, Kind::STEP);
        add_range("interface-sounds/Audio/pluck_%03d.ogg", 1, 2, Kind::PLUCK);
        add_range("interface-sounds/Audio/maximize_%03d.ogg", 1, 4, Kind::MAXIMIZE);
        add_range("impact-sounds/Audio/impactGlass_heavy_%03d.ogg", 0, 4, Kind::GLASS_HEAVY);
        v.push_back({"interface-sounds/Audio/bong_001.ogg", Kind::BONG, 0});
        add_range("impact-sounds/Audio/impactGlass_light_%03d.ogg", 0, 4, Kind::GLASS_LIGHT);
        add_range("impact-sounds/Audio/impactPlate_heavy_%03d.ogg", 0, 4, Kind::PLATE);
        return v;
    }();
    return list;
}

// A path shorter than the prefix compares unequal and simply gets the prefix put in front.
std::string key_of(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    return path.compare(0, prefix.size(), prefix) == 0 ? path : prefix + path;
}

// Gives each path its own seed, so changing the constants or a path changes how the sound comes
// out. The multiplication wraps modulo 2^64, which is well defined for unsigned integers.
uint64_t hash_of(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Reading bytes as unsigned char keeps those above 127 from being sign-extended into the upper
    // bits.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Builds one sound: a case allocates the buffer, which fixes the length, and layers synth voices
// into it; voices reaching past the end are cut there. Pitch factor p is 0.94, 1.0 or 1.06 for
// variants 0, 1 and 2, variant 3 starts over at 0.94, and up to 0.03 of random shift comes on top.
// p and l are drawn before the switch, so an extra draw ahead of them would alter every kind.
Buffer render(Kind kind, int variant, Rng& rng) {
    // Each variant shifts pitch and length a little so a pool never sounds like one file.
    const float p = 1.0f + 0.06f * static_cast<float>(variant % 3 - 1) + rng.range(-0.03f, 0.03f);
    const float l = 1.0f + rng.range(-0.1f, 0.1f);
    Buffer b;
    switch (kind) {
        case Kind::SLICE:
            b = silence(0.32f * l);
            add_swish(b, rng, 0.0f, 900 * p, 4200 * p, 2.2f, 1.0f, 0.05f, 0.05f * l);
            break;
        case Kind::DRAW:
            b = silence(0.5f * l);
            add_swish(b, rng, 0.0f, 1400 * p, 3200 * p, 3.0f, 1.0f, 0.09f, 0.07f * l);
            add_tone(b, 0.08f, 2300 * p, 0.06f, 0.02f, 0.12f);
            add_tone(b, 0.08f, 3450 * p, 0.03f, 0.02f, 0.08f);
            break;
        case Kind::PUNCH:
            b = silence(0.3f);
            add_drop(b, 0.0f, 220 * p, 85 * p, 0.03f, 0.9f, 0.003f, 0.06f * l);
            add_burst(b, rng, 0.0f, 1800, 0.5f, 0.001f, 0.012f);
            break;
        case Kind::PUNCH_HEAVY:
            b = silence(0.45f);
            add_drop(b, 0.0f, 170 * p, 55 * p, 0.05f, 1.0f, 0.004f, 0.1f * l);
            add_drop(b, 0.0f, 340 * p, 120 * p, 0.02f, 0.3f, 0.002f, 0.04f);
            add_burst(b, rng, 0.0f, 1400, 0.6f, 0.001f, 0.02f);
            break;
        case Kind::SOFT:
            b = silence(0.32f);
            add_drop(b, 0.0f, 160 * p, 70 * p, 0.04f, 0.9f, 0.006f, 0.07f * l);
            add_burst(b, rng, 0.0f, 700, 0.4f, 0.003f, 0.03f);
            break;
        case Kind::SOFT_HEAVY:
            b = silence(0.6f);
            add_drop(b, 0.0f, 120 * p, 42 * p, 0.07f, 1.0f, 0.008f, 0.13f * l);
            add_burst(b, rng, 0.0f, 500, 0.5f, 0.004f, 0.06f);
            add_drop(b, 0.09f * l, 90 * p, 45 * p, 0.05f, 0.35f, 0.006f, 0.08f);
            break;
        case Kind::DROP:
            b = silence(0.45f);
            add_drop(b, 0.0f, 140 * p, 60 * p, 0.04f, 0.8f, 0.005f, 0.07f);
            add_burst(b, rng, 0.0f, 1200, 0.5f, 0.004f, 0.05f);
            add_burst(b, rng, 0.07f, 2200, 0.2f, 0.01f, 0.05f);
            break;
        case Kind::COINS: {
            b = silence(0.7f * l);
            // The first file gets 4 clinks, the second 5.
            const int clinks = 4 + variant;
            for (int c = 0; c < clinks; ++c) {
                // The random gap is multiplied by the clink's index, so clink 0 falls at 0.015 s
                // and clink 3 anywhere from 0.165 to 0.345 s. Neighbouring clinks can land close
                // together.
                float at = 0.015f + c * rng.range(0.05f, 0.11f);
                float base = rng.range(2600.0f, 3900.0f) * p;
                add_tone(b, at, base, 0.35f, 0.001f, 0.09f);
                // Partials at 1.51 and 2.23 times the base are not whole multiples, which makes
                // the clink metallic instead of a plain musical note.
                add_tone(b, at, base * 1.51f, 0.2f, 0.001f, 0.06f);
                add_tone(b, at, base * 2.23f, 0.1f, 0.001f, 0.035f);
            }
            break;
        }
        case Kind::LEATHER:
            b = silence(0.35f * l);
            add_burst(b, rng, 0.0f, 1500 * p, 0.6f, 0.02f, 0.05f);
            add_burst(b, rng, 0.09f * l, 1100 * p, 0.4f, 0.02f, 0.04f);
            add_drop(b, 0.0f, 120 * p, 80 * p, 0.05f, 0.3f, 0.005f, 0.04f);
            break;
        case Kind::CLOTH:
            b = silence(0.4f * l);
            add_swish(b, rng, 0.0f, 500 * p, 1500 * p, 1.2f, 1.0f, 0.08f, 0.06f * l);
            break;
        case Kind::BELT:
            b = silence(0.4f);
            add_burst(b, rng, 0.0f, 1300, 0.5f, 0.02f, 0.05f);
            add_tone(b, 0.06f, 1900 * p, 0.2f, 0.001f, 0.05f);
            add_tone(b, 0.06f, 2850 * p, 0.1f, 0.001f, 0.03f);
            break;
        case Kind::GLASS:
            b = silence(0.6f);
            add_bell(b, 0.0f, 1700 * p, 0.6f, 0.25f * l, 0.6f);
            break;
        case Kind::CONFIRM: {
            b = silence(1.4f);
            static const float STEPS[] = {1.0f, 1.25f, 1.5f, 2.0f};
            // Three bells 90 ms apart, taken from the table starting at the variant: variant 0
            // plays 660, 825 and 990 Hz (times p), variant 1 plays 825, 990 and 1320. The modulo
            // keeps later variants inside the four steps.
            for (int s = 0; s < 3; ++s) add_bell(b, s * 0.09f, 660 * p * STEPS[(s + variant) % 4], 0.4f, 0.45f, 0.4f);
            break;
        }
        case Kind::CLICK:
            b = silence(0.08f);
            add_burst(b, rng, 0.0f, 3500 * p, 1.0f, 0.0006f, 0.006f);
            add_tone(b, 0.0f, 1300 * p, 0.25f, 0.0008f, 0.008f);
            break;
        case Kind::ERROR:
            b = silence(0.5f);
            add_tone(b, 0.0f, 330 * p, 0.6f, 0.01f, 0.08f);
            add_tone(b, 0.0f, 660 * p, 0.12f, 0.01f, 0.05f);
            // The second tone enters 0.14 s later and lower, 262 Hz after 330, each with a faint
            // octave above it.
            add_tone(b, 0.14f, 262 * p, 0.6f, 0.01f, 0.1f);
            add_tone(b, 0.14f, 524 * p, 0.12f, 0.01f, 0.06f);
            break;
        case Kind::STEP:
            b = silence(0.2f);
            add_burst(b, rng, 0.0f, 900 * p, 0.7f, 0.004f, 0.03f);
            add_burst(b, rng, 0.02f, 2600 * p, 0.25f, 0.004f, 0.02f);
            add_drop(b, 0.0f, 110 * p, 70 * p, 0.03f, 0.3f, 0.004f, 0.03f);
            break;
        case Kind::PLUCK:
            b = silence(0.7f);
            // The string's fading comes from its damping factor; the short swish below adds the
            // noise of the release.
            add_pluck(b, rng, 0.0f, 196 * p, 0.9f, 0.992f);
            add_swish(b, rng, 0.0f, 2000, 800, 1.5f, 0.15f, 0.005f, 0.04f);
            break;
        case Kind::MAXIMIZE:
            b = silence(0.55f * l);
            add_swish(b, rng, 0.0f, 400 * p, 2600 * p, 4.0f, 0.9f, 0.12f, 0.08f * l);
            // The start pitch lies below the end pitch here, so add_drop() glides upwards, from
            // 300 to 900 Hz.
            add_drop(b, 0.0f, 300 * p, 900 * p, 0.12f, 0.2f, 0.05f, 0.1f);
            break;
        case Kind::GLASS_HEAVY:
            b = silence(0.9f);
            add_drop(b, 0.0f, 150 * p, 50 * p, 0.05f, 0.9f, 0.004f, 0.1f);
            // Each bell draws its own pitch, so the three do not form a chord; they start 30 ms
            // apart, just after the thump.
            for (int s = 0; s < 3; ++s) add_bell(b, 0.01f + s * 0.03f, rng.range(1500, 2600) * p, 0.25f, 0.3f, 0.5f);
            break;
        case Kind::BONG:
            b = silence(2.4f);
            add_bell(b, 0.0f, 220 * p, 0.8f, 1.1f, 0.5f);
            add_tone(b, 0.0f, 110 * p, 0.25f, 0.01f, 0.8f);
            break;
        case Kind::GLASS_LIGHT:
            b = silence(0.6f);
            for (int s = 0; s < 4; ++s) add_bell(b, s * rng.range(0.03f, 0.07f), rng.range(2200, 3600) * p, 0.25f, 0.15f, 0.5f);
            break;
        case Kind::PLATE:
            b = silence(0.7f);
            add_drop(b, 0.0f, 200 * p, 90 * p, 0.03f, 0.8f, 0.003f, 0.07f);
            // The three tones stand at about 1 : 1.82 : 2.76, an uneven spacing that reads as
            // struck metal. The lower two ring longest.
            add_tone(b, 0.0f, 620 * p, 0.25f, 0.002f, 0.18f * l);
            add_tone(b, 0.0f, 1130 * p, 0.15f, 0.002f, 0.12f * l);
            add_tone(b, 0.0f, 1710 * p, 0.08f, 0.002f, 0.08f);
            add_burst(b, rng, 0.0f, 2500, 0.35f, 0.001f, 0.015f);
            break;
    }
    // Since the peak is scaled to 0.7 here, the amplitudes above only set the balance between
    // layers of one sound, not its loudness.
    finish(b, 0.7f);
    return b;
}

// Burning wood: a soft low roar with bright pops and a few deeper knocks. Made a little
// longer than the loop; the overhang is folded back onto the start so it wraps without a seam.
Buffer campfire_crackle(Rng& rng) {
    // 4.0 s gives n = 176400 samples and 0.4 s gives x = 17640. Both buffers must hold at least n
    // + x samples, because the fold below reads up to index n + x - 1.
    const float loop = 4.0f, over = 0.4f;
    const int n = static_cast<int>(loop * RATE), x = static_cast<int>(over * RATE);
    Buffer bed = silence(loop + over), pops = silence(loop + over);
    float y = 0.0f, y2 = 0.0f, flutter = 0.0f;
    // Coefficient of a one-pole low-pass at 380 Hz. The noise goes through it twice (y, then y2),
    // which leaves a dull roar without hiss.
    const float a = 1.0f - std::exp(-6.2831853f * 380.0f / RATE);
    for (size_t i = 0; i < bed.size(); ++i) {
        y += a * (rng.range(-1.0f, 1.0f) - y);
        y2 += a * (y - y2);
        // A new random level is mixed in every 512 samples, about 12 ms, and smoothed so the roar
        // wavers without steps. It climbs from 0, and that weak opening is covered by the
        // crossfade below.
        if (i % 512 == 0) flutter = 0.8f * flutter + 0.2f * rng.range(0.6f, 1.4f);
        bed[i] = y2 * 0.9f * flutter;
    }
    for (int k = 0; k < 46; ++k) {
        const float at = rng.range(0.0f, loop);
        // Pops start before 4.0 s and last about 0.06 s at most, the knocks under 0.2 s, so their
        // tails fit in the 0.4 s overhang.
        add_burst(pops, rng, at, rng.range(2500.0f, 7000.0f), rng.range(0.25f, 1.0f), 0.0004f, rng.range(0.002f, 0.01f));
        // Every sixth pop, 8 of the 46, also gets a low knock.
        if (k % 6 == 0) add_drop(pops, at, rng.range(160.0f, 240.0f), 70.0f, 0.02f, 0.25f, 0.002f, 0.03f);
    }
    Buffer out(n);
    for (int i = 0; i < n; ++i) {
        float b = bed[i];
        if (i < x) {
            // At i = 0 the weight is 0 and the output is bed[n], the sample that follows bed[n -
            // 1] at the loop's end. By i = x the bed's own start has taken over.
            const float w = static_cast<float>(i) / x;
            b = bed[i] * w + bed[n + i] * (1.0f - w);
        }
        // Pop tails are added at full strength, not crossfaded: they are separate events, and a
        // weight would dull the pops near the start.
        out[i] = b + pops[i] + (i < x ? pops[n + i] : 0.0f);
    }
    // level() and not finish(), whose fades would leave a dip at the seam on every pass.
    level(out, 0.6f);
    return out;
}

}  // namespace

AudioSamplePtr make_campfire_loop() {
    Rng rng(hash_of(CAMPFIRE_LOOP));
    return AudioSample::mono(campfire_crackle(rng), RATE);
}

// The returned reference stays valid for the whole run, as the list is a function-local static
// that is not changed after it is built.
const std::vector<std::string>& sound_stand_in_paths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> v;
        for (const auto& e : entries()) v.push_back(std::string(SOUND_PACK_DIR) + e.rel);
        return v;
    }();
    return paths;
}

// Renders anew on each call and keeps no cache. The campfire path is not in entries(), so it gives
// null here and has its own maker.
AudioSamplePtr make_stand_in_sound(const std::string& path) {
    const std::string key = key_of(path);
    for (const auto& e : entries()) {
        if (std::string(SOUND_PACK_DIR) + e.rel != key) continue;
        // Seeding from the normalised key, not from `path`, gives both spellings of a path the
        // same sound.
        Rng rng(hash_of(key));
        return AudioSample::mono(render(e.kind, e.variant, rng), RATE);
    }
    return nullptr;
}

// The path set is built once, but the registrations run on every call.
void install_sounds() {
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> paths(sound_stand_in_paths().begin(), sound_stand_in_paths().end());
        paths.insert(CAMPFIRE_LOOP);
        return paths;
    }();
    // The closure holds its own copy of the path, and nothing is synthesised until it is called.
    for (const auto& path : sound_stand_in_paths())
        AudioStreams::add_generated(path, [path] { return make_stand_in_sound(path); });
    AudioStreams::add_generated(CAMPFIRE_LOOP, [] { return make_campfire_loop(); });
    // `known` is static, so the provider can use it without a capture after this function has
    // returned.
    Resources::add_provider([](const std::string& path) { return known.count(key_of(path)) > 0; });
    install_ambience_loops();
}

}  // namespace virla::art
