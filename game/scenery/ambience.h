#pragma once
// Four endless background loops mixed by where the local player stands, by daylight and by
// rain: the village near the centre, the forest farther out, the night after dark, rain while
// it rains. They play on the ambience bus; inside the birthday area all four fall silent.
#include <array>
#include <functional>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/scene/node.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Weather;

class Ambience : public Node {
public:
    static constexpr float INNER = 20.0f;
    static constexpr float OUTER = 32.0f;
    static constexpr float VOLUME_DB = -12.0f;
    static constexpr float NIGHT_IN_VILLAGE = 0.6f;
    static constexpr float RAIN_HUSH = 0.7f;
    static constexpr float SILENT_DB = -80.0f;
    enum Loop { VILLAGE = 0, FOREST = 1, NIGHT = 2, RAIN = 3 };
    using Levels = std::array<float, 4>;  // dB, by Loop

    // Whether the birthday area holds the local player; unset: never.
    static inline std::function<bool()> party_holds_player;

    explicit Ambience(std::string name = "Ambience");
    ~Ambience() override;

    WeakRef<Weather> weather;
    // The mixer it plays on; unset: the program's.
    AudioMixer* mixer = nullptr;
    // The world clock's daylight 0..1; unset: the clock (full day without one).
    std::function<double()> day_amount;

    // 20 log10(max(x, 0.001)).
    static float db(float x);
    // The four levels for a ground distance from the origin, daylight and rain.
    static Levels mix(float distance, float daylight, float rain);

    // One frame's work (the per-frame update calls it).
    void step();
    const Levels& levels() const { return levels_; }
    VoiceId voice(Loop loop) const { return voices_[loop]; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double) override { step(); }

private:
    AudioMixer* mixer_() const { return mixer ? mixer : AudioMixer::main(); }
    void apply_();
    Levels levels_{SILENT_DB, SILENT_DB, SILENT_DB, SILENT_DB};
    std::array<VoiceId, 4> voices_{0, 0, 0, 0};
};

}  // namespace virla
