#pragma once
// The party's finale on the lake: once the party's boat sails within reach of the lake's
// middle the sky moves to dusk, the lanterns rise round the boat, the water fireflies light,
// a giant greeting hangs in the sky ahead and fireworks burst ahead of the boat for 75
// seconds. It runs once while the world is loaded; every client starts its own when its copy
// of the boat gets there. The fireworks over the party after the candles are blown are here
// too. The show is a child of the director, which sits at the world's origin.
#include <array>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "engine/render/types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class BirthdayParty;
class BirthdayScenery;
class CpuParticles3D;
class Label3D;
class Sailboat;

class LakeShow : public Node3D {
public:
    static constexpr float SHOW_RADIUS = 45.0f;
    static constexpr double SHOW_SECONDS = 75.0;
    static constexpr double SHOW_SONG = 31.5;
    static constexpr double SHOW_DUSK_SECONDS = 14.0;
    static constexpr const char* SKY_TEXT = "¡Feliz cumpleaños, %s!";
    static inline const Color SKY_COLOR{1.0f, 0.82f, 0.9f, 1.0f};
    static constexpr float SKY_AHEAD = 55.0f, SKY_HEIGHT = 14.0f;
    static constexpr double SKY_DELAY = 2.0, SKY_FADE_IN = 4.0, SKY_FADE_OUT = 3.0, SKY_STAYS = 25.0;
    static constexpr float LOW_PITCH = 6.0f, RIDE_PITCH = 20.0f;
    static constexpr double LOW_PITCH_SECONDS = 28.0;
    static constexpr double FIREWORK_LIFE = 2.5;
    // The party's palette.
    static inline const std::array<Color, 6> PASTELS = {Color{1.0f, 0.55f, 0.7f, 1.0f}, Color{1.0f, 0.85f, 0.4f, 1.0f},
                                                        Color{0.55f, 0.85f, 1.0f, 1.0f}, Color{0.7f, 0.95f, 0.6f, 1.0f},
                                                        Color{0.85f, 0.65f, 1.0f, 1.0f}, Color{1.0f, 0.68f, 0.45f, 1.0f}};

    explicit LakeShow(std::string name = "Espectaculo");

    // Whether a boat sails: someone local is aboard it or it has a helmsman.
    static bool sailing(const Sailboat& boat);
    // Whether the show starts now: party mode, not run yet, the party's boat sailing within
    // SHOW_RADIUS of the lake's centre (ground distance).
    static bool should_start(bool fiesta, bool done, const Sailboat* party_boat);

    // Each frame inside, after the music: starts the show when due and runs it.
    void step(BirthdayParty& party, double delta);
    // Starts it round that boat (the director's show flag is set).
    void start(BirthdayParty& party, Sailboat& boat);
    // Ends a show still under way (the lagoon mode has no show); its sky text goes.
    void end();
    // Stops the move to dusk (on leaving); the count pauses by itself outside.
    void stop_dusk() { dusk_on_ = false; }

    bool running() const { return left_ > 0.0; }
    double left() const { return left_; }
    // Within the show's opening, when the party song plays even at sea.
    bool in_song() const { return running() && SHOW_SECONDS - left_ < SHOW_SONG; }
    bool dusk_moving() const { return dusk_on_; }
    Label3D* sky_text() const { return sky_.get(); }
    float sky_alpha() const { return sky_alpha_; }
    // The fireworks alive now.
    int fireworks() const;

    // The fireworks over the party once the candles are out (each frame in party mode).
    void party_fireworks(double delta);
    // One burst at a world point (or over the party without one); gone after 2.5 s.
    CpuParticles3D* firework(std::optional<glm::vec3> at = std::nullopt);

    std::mt19937 rng{20241019};

protected:
    void process(double delta) override;

private:
    float uniform_(float lo, float hi);
    void run_(BirthdayParty& party, double delta);

    double left_ = 0.0;
    double next_show_firework_ = 0.0;
    double next_party_firework_ = 0.0;
    bool dusk_on_ = false;
    double dusk_from_ = 0.0, dusk_t_ = 0.0;
    WeakRef<Label3D> sky_;
    double sky_age_ = 0.0;
    bool sky_leaving_ = false;
    double sky_fade_ = 0.0;
    float sky_alpha_ = 0.0f;
    std::vector<std::pair<WeakRef<CpuParticles3D>, double>> fireworks_;
};

}  // namespace virla
