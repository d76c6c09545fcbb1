#include "art/sound/guide_sounds.h"

#include "art/sound/sound_set.h"
#include "art/sound/synth.h"
#include "engine/audio/audio_streams.h"
#include "engine/io/files.h"

namespace virla::art {

namespace {

using namespace synth;

std::string key_of(const std::string& path) {
    const std::string prefix = RESOURCE_PREFIX;
    return path.compare(0, prefix.size(), prefix) == 0 ? path : prefix + path;
}

// Paper sliding over paper: a soft band of noise that sweeps with the page.
void add_paper(Buffer& b, Rng& rng, float start, float f0, float f1, float amp, float decay) {
    add_swish(b, rng, start, f0, f1, 1.4f, amp, 0.02f, decay);
    add_swish(b, rng, start + 0.015f, f0 * 1.8f, f1 * 1.8f, 2.0f, amp * 0.35f, 0.015f, decay * 0.7f);
}

}  // namespace

const std::vector<std::string>& guide_sound_paths() {
    static const std::vector<std::string> paths = {
        std::string(SOUND_PACK_DIR) + "rpg-audio/Audio/bookOpen.ogg",
        std::string(SOUND_PACK_DIR) + "rpg-audio/Audio/bookClose.ogg",
        std::string(SOUND_PACK_DIR) + "rpg-audio/Audio/bookFlip2.ogg",
    };
    return paths;
}

AudioSamplePtr make_guide_sound(const std::string& path) {
    const auto& paths = guide_sound_paths();
    const std::string key = key_of(path);
    Rng rng(0xB00C);
    Buffer b;
    if (key == paths[0]) {
        // The cover lifts (a low creak of leather), then the pages fan open.
        b = silence(0.6f);
        add_drop(b, 0.0f, 180.0f, 120.0f, 0.08f, 0.35f, 0.01f, 0.09f);
        add_paper(b, rng, 0.05f, 900.0f, 2600.0f, 0.5f, 0.16f);
        add_burst(b, rng, 0.22f, 1800.0f, 0.12f, 0.005f, 0.05f);
        finish(b, 0.6f);
    } else if (key == paths[1]) {
        // Pages fall together, then the cover lands with a soft thump.
        b = silence(0.5f);
        add_paper(b, rng, 0.0f, 2400.0f, 900.0f, 0.4f, 0.08f);
        add_drop(b, 0.1f, 150.0f, 70.0f, 0.05f, 0.75f, 0.004f, 0.1f);
        add_burst(b, rng, 0.1f, 700.0f, 0.3f, 0.003f, 0.04f);
        finish(b, 0.65f);
    } else if (key == paths[2]) {
        // One page turned: a quick rising swish with a papery flick at the end.
        b = silence(0.4f);
        add_paper(b, rng, 0.0f, 1200.0f, 3400.0f, 0.55f, 0.1f);
        add_burst(b, rng, 0.16f, 3000.0f, 0.14f, 0.003f, 0.03f);
        finish(b, 0.55f);
    } else {
        return nullptr;
    }
    return AudioSample::mono(std::move(b), RATE);
}

void install_guide_sounds() {
    for (const auto& path : guide_sound_paths())
        AudioStreams::add_generated(path, [path] { return make_guide_sound(path); });
    Resources::add_provider([](const std::string& path) {
        const std::string key = key_of(path);
        for (const auto& p : guide_sound_paths())
            if (p == key) return true;
        return false;
    });
}

}  // namespace virla::art
