#pragma once
// The party's guests, seated in rings about the cake and facing it: copies of the village's
// townsfolk and four cats on the inner ring, one of every land mob on the middle one, the
// pets on the outer one, and the goose with her goslings behind the cake. They hop to the
// party song's beat, notes float up from them, and once the candles are out the cats and
// the townsfolk dance. The mobs are puppets out of the group "mobs": no AI, no targeting.
// Positions are world positions; the guests live under this node (at the party's centre).
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class MeshInstance3D;
class Texture;

class PartyGuests : public Node3D {
public:
    using Look = std::vector<std::pair<std::string, std::string>>;
    static inline const std::vector<Look> CATS = {
        {{"sex", "hembra"}, {"fur", "naranja"}, {"pattern", "atigrado"}, {"tuft", "colita"}},
        {{"sex", "macho"}, {"fur", "gris"}, {"pattern", "manchas"}, {"eyes", "celeste_gato"}},
        {{"sex", "hembra"}, {"fur", "blanco"}, {"pattern", "esmoquin"}, {"eyes", "violeta_gato"}, {"tuft", "flequillo"}},
        {{"sex", "macho"}, {"fur", "chocolate"}, {"pattern", "atigrado"}, {"tuft", "despeinado"}}};
    static constexpr int GOSLINGS = 7;
    static constexpr double BEAT = 0.55;
    static constexpr float INNER = 6.0f, MIDDLE = 9.5f, OUTER = 12.5f;
    static constexpr float BOB_HOP = 0.45f, HOP = 0.3f;
    static constexpr const char* GREETING = "¡Feliz cumple, %s!";
    static constexpr const char* GOOSE = "gansito";
    static constexpr double DANCE_CHANCE = 0.05, POWER_UP_CHANCE = 0.004, FOLK_DANCE_CHANCE = 0.004;
    static constexpr double CAMP_DANCE_SECONDS = 2.6;
    static constexpr double NOTE_RISE = 1.8, NOTE_LIFE = 1.6;

    // What the campfire stage lends (the program fills them): bare bodies of an appearance,
    // its clip libraries, its dances and their clips.
    static inline std::function<std::unique_ptr<Node3D>(const std::string& appearance)> make_body;
    static inline std::function<std::map<std::string, ClipLibraryPtr>()> camp_libraries;
    static inline std::function<std::vector<std::pair<std::string, ClipLibraryPtr>>()> dances;
    static inline std::function<std::vector<std::pair<std::string, double>>()> dance_clips;

    enum class Kind { NPC, CAT, MOB, BOB };
    struct Dancer {
        WeakRef<Node3D> object;
        glm::vec3 base{0.0f};
        float yaw = 0.0f;
        Kind kind = Kind::MOB;
    };

    explicit PartyGuests(std::string name = "Invitados");

    // The places of a ring of n about the centre (relative to it): place i at
    // 25° + 310° (i + 0.5) / n, leaving a 50° opening toward the arrival side.
    static std::vector<glm::vec3> ring(int n, float radius);
    // Where a guest at place p faces: the centre.
    static float facing(const glm::vec3& p) { return std::atan2(-p.x, -p.z); }
    // One hop a beat, landing on the beat: |sin(π t / BEAT)|.
    static double hop(double song_time);
    // The note picture (32 x 48, white on clear), drawn once.
    static std::shared_ptr<Texture> note_picture();
    static bool note_pixel(int x, int y);

    // Seats everyone (once, when the party is built); call once this node is in the world.
    void seat();
    // The dance step of a frame at the party.
    void step(double song_time, bool candles_out, double delta);
    // A floating note every beat.
    void notes(double delta);
    // The guests react to a moment of the party: the townsfolk celebrate, and when everyone
    // poses for the photo the cats power up too.
    void cheer(bool posing);

    const std::vector<Dancer>& dancers() const { return dancers_; }
    std::mt19937 rng{1019};

protected:
    void process(double delta) override;

private:
    void add_(std::unique_ptr<Node3D> guest, const glm::vec3& place, Kind kind);
    void seat_mob_(const std::string& id, int level, const glm::vec3& place, bool boss, float crazy);
    void pose_mob_(Node3D* mob, const glm::vec3& at, float yaw);
    void float_note_(const Dancer& d);
    double chance_();

    std::vector<Dancer> dancers_;
    double note_left_ = 0.0;
    std::vector<std::pair<WeakRef<MeshInstance3D>, double>> notes_;
};

}  // namespace virla
