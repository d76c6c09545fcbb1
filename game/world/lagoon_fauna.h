#pragma once
// The sea animals of the party lake: a whale that surfaces and spouts, a shark circling with
// its fin out, two leaping dolphins, a manta ray that jumps in a barrel roll and seven hopping
// fish. Every cycle runs on the world clock, so in a shared session every player sees the
// whale rise at the same moment; while the party's boat sails, the animals come to escort it.
// Positions are in the fauna's own frame (the area's centre), ground plane (x, z).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/nodes.h"

namespace virla {

class BirthdayParty;
class ClipPlayer;
class CpuParticles3D;
class WorldClock;

// Where an animal is and how it is turned this frame.
struct FaunaPose {
    glm::vec3 position{0.0f};
    glm::vec3 heading{0.0f, 0.0f, 1.0f};
    float pitch = 0.0f;
    float roll = 0.0f;
    float pace = 1.0f;
};

// The boat the animals escort, in the fauna's frame (position at height 0).
struct FaunaBoat {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
};

// The motion of all the animals, without any scene object: the same clock time gives the same
// poses on every client. Animal order: whale, shark, dolphin, dolphin, manta, fish 0 to 6.
class FaunaMotion {
public:
    static constexpr int COUNT = 12;
    static constexpr int WHALE = 0, SHARK = 1, DOLPHIN = 2, MANTA = 4, FISH = 5;
    static constexpr float SAILING = 1.2f;
    // Height at or below which an animal is under the water and hidden.
    static constexpr float UNDER = -1.4f;

    struct FishSpot {
        glm::vec2 spot{0.0f};
        float period = 10.0f;
        float offset = 0.0f;
    };
    // The seven fish spots round the lake centre, from the generator seeded 71.
    static std::array<FishSpot, 7> fish_spots(const glm::vec3& lake_center);
    // The anchor wobble of a cycle, in [-0.5, 0.5).
    static float wobble(int cycle, int seed);

    // A splash (an animal left or entered the water) or the whale's spout.
    struct Event {
        enum Kind { SPLASH, SPOUT } kind = SPLASH;
        int animal = 0;
        bool out = false;  // splashes: left the water (true) or went back in
        glm::vec3 at{0.0f};
        float size = 0.0f;
    };

    explicit FaunaMotion(const glm::vec3& lake_center = glm::vec3(0.0f));

    // One frame at clock time t (seconds into the game day) after dt seconds, with the boat
    // to escort or none; returns this frame's splashes and spout.
    std::vector<Event> step(double t, double dt, const FaunaBoat* boat);

    const FaunaPose& pose(int animal) const { return poses_[animal]; }
    float nearness() const { return near_; }
    float boat_speed() const { return speed_; }
    const std::array<FishSpot, 7>& spots() const { return spots_; }

private:
    struct Anchor {
        bool held = false;
        long long cycle = 0;
        glm::vec3 point{0.0f};
    };
    glm::vec3 anchor_(int animal, long long cycle, float ahead, float side, const FaunaBoat& boat);
    void splash_(int animal, bool out, const glm::vec3& at, float size, std::vector<Event>* events);

    glm::vec3 lake_;
    std::array<FishSpot, 7> spots_;
    std::array<FaunaPose, COUNT> poses_{};
    std::array<Anchor, COUNT> anchors_{};
    std::array<bool, COUNT> out_{};
    bool first_ = true;
    long long spouted_cycle_ = -1;
    float last_u_ = 0.0f;
    long long last_cycle_ = 0;
    float speed_ = 0.0f;
    float near_ = 0.0f;
    bool had_boat_ = false;
    glm::vec3 last_boat_{0.0f};
};

class BirthdayFauna : public Node3D {
public:
    static constexpr float FAR = 170.0f;
    static constexpr float SAILING = FaunaMotion::SAILING;
    static const Color SPLASH;
    // Folder of the fish pack's swimming forms: each kind is "<kind>.gltf" there.
    static constexpr const char* PACK = "res://assets/third_party/murvelotan_fish/glTF/";

    struct Kind {
        const char* name;
        float scale;
    };
    // The kind and scale of each animal, in order.
    static const std::array<Kind, FaunaMotion::COUNT>& kinds();
    static std::string model_path(const std::string& kind) { return std::string(PACK) + kind + ".gltf"; }

    explicit BirthdayFauna(std::string name = "Animales");
    // The animals of the party's lake: round its centre, escorting the boat the party gives.
    // The director adds it to its party decorations, at the area's centre.
    static std::unique_ptr<BirthdayFauna> for_party(BirthdayParty& party);
    ~BirthdayFauna() override;

    glm::vec3 lake_center{0.0f};
    std::function<Node3D*()> boat_getter;

    // The clock time the cycles run on: seconds into the game day when the clock runs at
    // speed 1 and the day has a length, else the given own seconds.
    static double cycle_time(const WorldClock* clock, double day_seconds, double own_seconds);

    const FaunaMotion& motion() const { return motion_; }
    Node3D* animal(int i) const { return animals_[i]; }
    bool shown(int i) const { return animals_[i] && animals_[i]->visible(); }
    CpuParticles3D* wake() const { return wake_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void build_();
    void place_(int i, const FaunaPose& p);
    void splash_(const FaunaMotion::Event& e);
    void spout_(const glm::vec3& at);

    FaunaMotion motion_;
    std::array<Node3D*, FaunaMotion::COUNT> animals_{};
    std::array<ClipPlayer*, FaunaMotion::COUNT> clips_{};
    CpuParticles3D* wake_ = nullptr;
    CurrentCamera camera_;
    double own_seconds_ = 0.0;
    bool built_ = false;
};

}  // namespace virla
