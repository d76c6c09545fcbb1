/*
 * Turns the cue table into one pooled player per cue and connects gameplay signals to those
 * players. `start` expands each file pattern, keeps the paths that exist, loads them into the
 * cue's pool and then subscribes to the bus; a signal later ends in `play`, which looks the cue up
 * in `players_`. Before `start` that map is empty, so `play` does nothing. Asset access and the
 * seed are read only inside `start`, so they have to be set before it.
 */
#include "game/services/sfx.h"

#include <cstdio>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/audio/audio_streams.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"

namespace virla {

Sfx* Sfx::instance = nullptr;

// All files of a cue share one pool: "forge_ok" can mix one fixed file with up to 13 numbered
// ones. The order matters when a seed is set, because a cue inserted in the middle shifts the
// seeds of those after it.
const std::vector<Sfx::Cue> Sfx::SOUNDS = {
    {"swing", {"rpg-audio/Audio/knifeSlice.ogg", "rpg-audio/Audio/knifeSlice2.ogg"}, -6, 1.0f},
    {"whirl", {"rpg-audio/Audio/drawKnife%d.ogg"}, -3, 0.85f},
    {"hit", {"impact-sounds/Audio/impactPunch_medium_%03d.ogg"}, -5, 1.0f},
    {"crit", {"impact-sounds/Audio/impactPunch_heavy_%03d.ogg"}, -2, 1.0f},
    {"hurt", {"impact-sounds/Audio/impactSoft_medium_%03d.ogg"}, -3, 0.9f},
    {"mob_death", {"impact-sounds/Audio/impactSoft_heavy_%03d.ogg"}, 0, 0.75f},
    {"drop", {"rpg-audio/Audio/dropLeather.ogg"}, -3, 1.0f},
    {"coins", {"rpg-audio/Audio/handleCoins.ogg", "rpg-audio/Audio/handleCoins2.ogg"}, -4, 1.0f},
    {"pickup", {"rpg-audio/Audio/handleSmallLeather.ogg", "rpg-audio/Audio/handleSmallLeather2.ogg"}, -4, 1.0f},
    {"bag", {"rpg-audio/Audio/handleSmallLeather.ogg", "rpg-audio/Audio/handleSmallLeather2.ogg"}, -8, 1.15f},
    {"equip", {"rpg-audio/Audio/cloth%d.ogg", "rpg-audio/Audio/beltHandle%d.ogg"}, -4, 1.0f},
    {"dodge", {"rpg-audio/Audio/cloth%d.ogg"}, -5, 0.9f},
    {"potion", {"interface-sounds/Audio/glass_%03d.ogg"}, -9, 0.7f},
    {"level_up", {"interface-sounds/Audio/confirmation_%03d.ogg"}, -3, 1.0f},
    {"click", {"interface-sounds/Audio/click_%03d.ogg"}, -8, 1.0f},
    {"error", {"interface-sounds/Audio/error_%03d.ogg"}, -12, 1.0f},
    {"step", {"impact-sounds/Audio/footstep_grass_%03d.ogg"}, -15, 1.0f},
    {"bow", {"interface-sounds/Audio/pluck_%03d.ogg"}, -5, 0.7f},
    {"cast", {"interface-sounds/Audio/maximize_%03d.ogg"}, -11, 0.75f},
    {"nova", {"impact-sounds/Audio/impactGlass_heavy_%03d.ogg"}, -4, 0.85f},
    {"legendary", {"interface-sounds/Audio/bong_001.ogg"}, -2, 0.8f},
    {"forge_ok", {"interface-sounds/Audio/bong_001.ogg", "interface-sounds/Audio/glass_%03d.ogg"}, -4, 1.5f},
    {"forge_fail", {"impact-sounds/Audio/impactGlass_light_%03d.ogg"}, -4, 0.8f},
    {"block", {"impact-sounds/Audio/impactPlate_heavy_%03d.ogg"}, -3, 1.0f},
};

const std::vector<std::pair<std::string, std::string>> Sfx::SKILL_SOUNDS = {
    {"blade", "whirl"}, {"bow", "bow"}, {"staff", "cast"}, {"axe", "whirl"}};

// The default finders are held as replaceable functions, so `start` never calls the resource store
// directly.
Sfx::Sfx(AudioMixer* mixer)
    : mixer_(mixer ? mixer : AudioMixer::main()),
      exists_([](const std::string& p) { return Resources::exists(p); }),
      load_([](const std::string& p, std::string* err) { return AudioStreams::load(p, err); }) {}

Sfx::~Sfx() {
    // The check keeps a second, short-lived object from clearing the pointer to the one in use.
    if (instance == this) instance = nullptr;
}

void Sfx::set_asset_access(Exists exists, Loader load) {
    exists_ = std::move(exists);
    load_ = std::move(load);
}

// "cloth%d.ogg" becomes cloth0.ogg to cloth12.ogg, and "glass_%03d.ogg" becomes glass_000.ogg to
// glass_012.ogg. The names are candidates; `start` tests which of them exist.
std::vector<std::string> Sfx::expand(const std::string& pattern) {
    const auto pct = pattern.find('%');
    if (pct == std::string::npos) return {pattern};
    // "%d" or "%0Nd": zero padding to N digits.
    size_t p = pct + 1;
    int width = 0;
    // A width counts only after a leading zero. "%3d" stops at the 3 and fails the 'd' test below,
    // so such a pattern comes back unchanged as a single name.
    if (p < pattern.size() && pattern[p] == '0') {
        ++p;
        while (p < pattern.size() && pattern[p] >= '0' && pattern[p] <= '9') width = width * 10 + (pattern[p++] - '0');
    }
    if (p >= pattern.size() || pattern[p] != 'd') return {pattern};
    const std::string head = pattern.substr(0, pct), tail = pattern.substr(p + 1);
    std::vector<std::string> out;
    for (int n = PATTERN_FIRST; n <= PATTERN_LAST; ++n) {
        std::string num = std::to_string(n);
        // With width 3, 7 gets two zeros ("007") and 12 gets one ("012"). The comparison also
        // keeps the unsigned subtraction from wrapping when the number is already wide enough.
        if (static_cast<int>(num.size()) < width) num.insert(0, static_cast<size_t>(width) - num.size(), '0');
        out.push_back(head + num + tail);
    }
    return out;
}

void Sfx::start(EventBus* bus, const DataRegistry* data) {
    data_ = data;
    uint32_t cue_seed = seed_;
    for (const Cue& cue : SOUNDS) {
        auto pool = std::make_shared<SoundPool>();
        // Seeds run on from cue to cue: a seed of 10 gives "swing" 10 and "whirl" 11. The step
        // comes before the files are looked at, so a missing file doesn't change the seeds of
        // other cues.
        if (seeded_) pool->seed(cue_seed++);
        pool->random_pitch = RANDOM_PITCH;
        pool->random_volume_db = RANDOM_VOLUME_DB;
        std::vector<std::string>& files = files_[cue.name];
        for (const std::string& pattern : cue.files) {
            for (const std::string& rel : expand(pattern)) {
                const std::string path = std::string(PACK_DIR) + rel;
                // Gaps are normal here, since a pattern tries 13 numbers whatever the pack holds,
                // so they are skipped silently. A file that exists but fails to load is logged.
                if (!exists_(path)) continue;
                std::string err;
                AudioSamplePtr sample = load_(path, &err);
                if (!sample) {
                    log::warning(strf("[sfx] no se puede leer %s: %s", {path, err}));
                    continue;
                }
                pool->add(sample);
                files.push_back(path);
            }
        }
        // Without samples the cue gets no entry in `players_`, which is why `play` ignores it and
        // `player` returns null.
        if (pool->size() == 0) {
            log::warning(strf("[sfx] '%s' no tiene archivos (falta el pack de Pelmar)", {cue.name}));
            continue;
        }
        auto player = std::make_unique<SoundPlayer>(mixer_, pool);
        player->bus = Settings::BUS_EFFECTS;
        player->volume_db = cue.volume_db;
        player->pitch_scale = cue.pitch;
        player->max_polyphony = MAX_OVERLAP;
        players_[cue.name] = std::move(player);
    }
    bus_ = bus;
    // The players are already built, so without a bus direct calls to `play` still work.
    if (!bus) return;
    bus->damage_dealt.connect(this, [this](Node*, int64_t, bool crit) { play(crit ? "crit" : "hit"); });
    bus->player_damaged.connect(this, [this](int64_t) { play("hurt"); });
    bus->mob_killed.connect(this, [this](Node*) { play("mob_death"); });
    // Any positive gold amount selects the coin sound, even when an item comes with it.
    bus->loot_picked.connect(this, [this](int64_t gold, ItemPtr) { play(gold > 0 ? "coins" : "pickup"); });
    bus->level_up.connect(this, [this](int64_t) { play("level_up"); });
    bus->potion_used.connect(this, [this](const std::string&) { play("potion"); });
    bus->player_blocked.connect(this, [this](int64_t) { play("block"); });
    bus->skill_used.connect(this, [this](const std::string& id) { play(skill_cue(id)); });
}

std::string Sfx::skill_cue(const std::string& skill_id) const {
    if (data_) {
        if (auto skill = data_->skills.get(skill_id)) {
            for (const auto& [tree, cue] : SKILL_SOUNDS)
                if (tree == skill->tree) return cue;
        }
    }
    // Also reached when `start` was given no registry or hasn't run yet.
    return "whirl";
}

void Sfx::play(const std::string& cue) {
    // A lookup with `[]` would insert an empty pointer for an unknown cue; `find` leaves the map
    // as it is.
    auto it = players_.find(cue);
    if (it != players_.end()) it->second->play();
}

SoundPlayer* Sfx::player(const std::string& cue) const {
    auto it = players_.find(cue);
    // The pointer stays owned by `players_`, so callers must not delete it or keep it beyond this
    // object's life.
    return it == players_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Sfx::files_of(const std::string& cue) const {
    auto it = files_.find(cue);
    return it == files_.end() ? std::vector<std::string>() : it->second;
}

}  // namespace virla
