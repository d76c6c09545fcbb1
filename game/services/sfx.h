#pragma once
// The game's short sound effects by cue name: one player per cue built at
// start from the sound pack's files, and the cues of the common gameplay
// notices played by themselves.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/sound_player.h"
#include "engine/scene/signal.h"
#include "game/services/settings.h"

namespace virla {

class DataRegistry;
class EventBus;

class Sfx : public Trackable {
public:
    // Plays of one cue that may sound at once.
    static constexpr int MAX_OVERLAP = 4;
    // The sound pack's folder; the listed file names are relative to it.
    static constexpr const char* PACK_DIR = "res://assets/third_party/pelmar_audio/";
    // Random pitch between 1/x and x, and volume offset within ±dB, on every play.
    static constexpr float RANDOM_PITCH = 1.08f;
    static constexpr float RANDOM_VOLUME_DB = 1.5f;
    // Numbers a "%" pattern is filled with.
    static constexpr int PATTERN_FIRST = 0;
    static constexpr int PATTERN_LAST = 12;

    struct Cue {
        std::string name;
        // One file each, or a pattern with "%d" / "%03d".
        std::vector<std::string> files;
        float volume_db;
        float pitch;
    };
    // The 24 cues in their order.
    static const std::vector<Cue> SOUNDS;
    // Weapon tree -> cue of its skills.
    static const std::vector<std::pair<std::string, std::string>> SKILL_SOUNDS;

    // The one sound service of the run (set by the start-up).
    static Sfx* instance;

    // Plays on `mixer` (AudioMixer::main() when null).
    explicit Sfx(AudioMixer* mixer = nullptr);
    ~Sfx() override;
    Sfx(const Sfx&) = delete;
    Sfx& operator=(const Sfx&) = delete;

    // How files are found and loaded (the resource store and the audio stream
    // registry by default; tests give their own).
    using Exists = std::function<bool(const std::string&)>;
    using Loader = std::function<AudioSamplePtr(const std::string&, std::string*)>;
    void set_asset_access(Exists exists, Loader load);
    // Seeds every cue's random picks (tests); otherwise they draw from the system.
    void set_seed(uint32_t seed) { seed_ = seed; seeded_ = true; }

    // Builds the players and subscribes to the gameplay notices (either may be null).
    void start(EventBus* bus, const DataRegistry* data);

    // Starts one play of the cue; unknown cues and cues without files do nothing.
    void play(const std::string& cue);
    // The cue's player, or null when it has none.
    SoundPlayer* player(const std::string& cue) const;
    // The pool's file paths of a cue, in load order.
    std::vector<std::string> files_of(const std::string& cue) const;

    // The paths a file pattern names: itself, or the pattern filled with 0..12.
    static std::vector<std::string> expand(const std::string& pattern);
    // The cue of a skill: its tree's cue, "whirl" for an unknown skill or tree.
    std::string skill_cue(const std::string& skill_id) const;

private:
    AudioMixer* mixer_;
    const DataRegistry* data_ = nullptr;
    Exists exists_;
    Loader load_;
    uint32_t seed_ = 0;
    bool seeded_ = false;
    std::map<std::string, std::unique_ptr<SoundPlayer>> players_;
    std::map<std::string, std::vector<std::string>> files_;
    EventBus* bus_ = nullptr;
};

// The settings' view of the mixer (buses, volumes, mute).
class MixerSettingsAudio : public SettingsAudio {
public:
    explicit MixerSettingsAudio(AudioMixer& mixer) : mixer_(mixer) {}
    bool has_bus(const std::string& name) const override { return mixer_.has_bus(name); }
    void add_bus(const std::string& name, const std::string& send) override { mixer_.add_bus(name, send); }
    void set_bus_volume_db(const std::string& name, double db) override {
        mixer_.set_bus_volume_db(name, static_cast<float>(db));
    }
    void set_bus_mute(const std::string& name, bool mute) override { mixer_.set_bus_mute(name, mute); }

private:
    AudioMixer& mixer_;
};

}  // namespace virla
