/*
 * Keeps four looping voices playing and shapes the ambience purely by their volumes. Entering the
 * tree starts the loops silent; step then works out four levels from the player's position, the
 * rain and the daylight, and apply_ hands them to the mixer. Leaving the tree just silences the
 * voices, so a later entry can find them still playing; the destructor is what stops them.
 */
#include "game/scenery/ambience.h"

#include <algorithm>
#include <cmath>

#include "art/sound/ambience_loops.h"
#include "core/util/log.h"
#include "engine/audio/audio_streams.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/weather.h"
#include "game/services/settings.h"
#include "game/services/world_clock.h"

namespace virla {

namespace {
const char* const PATHS[4] = {art::VILLAGE_LOOP, art::FOREST_LOOP, art::NIGHT_LOOP, art::RAIN_LOOP};
}

Ambience::Ambience(std::string name) : Node(std::move(name)) {}

Ambience::~Ambience() {
    if (AudioMixer* m = mixer_())
        for (VoiceId v : voices_)
            if (v) m->stop(v);
}

// The floor of 0.001 keeps the logarithm finite: a share of 0 gives -60 dB, so with VOLUME_DB
// added the quietest level mix can return is -72 dB.
float Ambience::db(float x) { return 20.0f * std::log10(std::max(x, 0.001f)); }

Ambience::Levels Ambience::mix(float distance, float daylight, float rain) {
    // At distance 26 the forest share is (26 - 20) / 12 = 0.5, so on a dry full day village and
    // forest both get -12 + db(0.5), about -18 dB.
    const float forest = std::clamp((distance - INNER) / (OUTER - INNER), 0.0f, 1.0f);
    const float day = daylight * (1.0f - RAIN_HUSH * rain);
    const float night = (1.0f - daylight) * (1.0f - RAIN_HUSH * rain);
    return {VOLUME_DB + db((1.0f - forest) * day), VOLUME_DB + db(forest * day),
            VOLUME_DB + db(night * (NIGHT_IN_VILLAGE + (1.0f - NIGHT_IN_VILLAGE) * forest)), VOLUME_DB + db(rain)};
}

void Ambience::enter_tree() {
    AudioMixer* m = mixer_();
    if (!m) return;
    for (int i = 0; i < 4; ++i) {
        // A voice kept from an earlier entry is reused; playing it again would lay a second copy
        // over the first and lose the id needed to stop it.
        if (voices_[i] && m->is_playing(voices_[i])) continue;
        std::string error;
        AudioSamplePtr sample = AudioStreams::load(PATHS[i], &error);
        if (!sample) {
            log::warning("[world] sin sonido de ambiente " + std::string(PATHS[i]) + ": " + error);
            // On a first entry a loop that fails to load keeps voice id 0, which apply_ and the
            // destructor skip, and the other loops still start.
            continue;
        }
        VoiceParams p;
        p.bus = Settings::BUS_AMBIENCE;
        p.volume_db = SILENT_DB;
        p.loop = true;
        voices_[i] = m->play(sample, p);
    }
    levels_ = {SILENT_DB, SILENT_DB, SILENT_DB, SILENT_DB};
}

void Ambience::exit_tree() {
    levels_ = {SILENT_DB, SILENT_DB, SILENT_DB, SILENT_DB};
    apply_();
}

void Ambience::step() {
    Node* player = tree() ? tree()->first_node_in_group("player") : nullptr;
    auto* body = dynamic_cast<Node3D*>(player);
    // With no player in the tree the last levels stay in force.
    if (!body) return;
    if (party_holds_player && party_holds_player()) {
        levels_ = {SILENT_DB, SILENT_DB, SILENT_DB, SILENT_DB};
        apply_();
        return;
    }
    const glm::vec3 p = body->global_position();
    const float d = std::sqrt(p.x * p.x + p.z * p.z);
    const float r = weather ? weather->rain : 0.0f;
    const double daylight = day_amount ? day_amount() : WorldClock::instance ? WorldClock::instance->day_amount() : 1.0;
    levels_ = mix(d, static_cast<float>(daylight), r);
    apply_();
}

void Ambience::apply_() {
    AudioMixer* m = mixer_();
    if (!m) return;
    for (int i = 0; i < 4; ++i)
        if (voices_[i]) m->set_voice_volume_db(voices_[i], levels_[i]);
}

}  // namespace virla
