/*
 * Declares a scene node that gameplay code reaches through static calls and one shared instance
 * pointer, so callers need not hold a reference to it. The data of a layer is spread over parallel
 * arrays, with the Layer value as the index that ties a shader, a slot count, a node and a
 * material together. Mobs are held through weak references, so tracking one does not keep it
 * alive. Times are doubles measured against the hub's own clock, which starts at zero.
 */
#pragma once
// The mob effects hub: the looks many mobs share, drawn by five instanced layers
// with fixed slots reused in turn (night eyes, trailing mist, alert marks, ground
// warnings, boss auras), and the mob effect pool "Magic". Every class-wide call does
// nothing while no hub is in the world.
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class CombatFx;
class Mob;
class ShaderMaterial;

class MobFx : public Node3D {
public:
    static MobFx* instance;

    // The values are array indices, so they must run from 0 without gaps and LAYER_COUNT must stay
    // last. A new layer also needs an entry at the same position in SHADERS and SLOTS; a forgotten
    // one would still compile, leaving a null path and zero slots.
    enum Layer { EYES = 0, MIST = 1, ALERTS = 2, WARNINGS = 3, AURAS = 4, LAYER_COUNT = 5 };

    static constexpr int MAX_EYES = 64;
    static constexpr int MIST_POOL = 200;
    static constexpr int ALERT_POOL = 12;
    static constexpr int WARN_POOL = 16;
    static constexpr int MAX_AURAS = 4;
    static constexpr double WRAP = 32.0;
    static constexpr float AURA_SIZE = 3.2f;
    static constexpr float EYE_HALO = 2.2f;
    static inline const Color EYE_NIGHT{1.0f, 0.1f, 0.06f, 1.0f};
    static inline const Color MIST_COLOR{0.8f, 0.86f, 1.0f, 0.42f};
    static constexpr double MIST_LIFE = 1.25;
    static constexpr double MIST_RATE = 10.0;
    static constexpr double MIST_IDLE = 0.8;
    static constexpr float MIST_SIZE_MIN = 0.28f;
    static constexpr float MIST_SIZE_MAX = 0.5f;
    static constexpr int APPEAR_MOTES = 18;
    static constexpr double APPEAR_TIME = 0.9;
    static constexpr double ALERT_LIFE = 1.1;
    static constexpr float ALERT_SIZE = 0.75f;
    static constexpr float ALERT_LIFT = 0.55f;
    static inline const Color ALERT_COLOR{1.0f, 0.78f, 0.12f, 1.0f};
    static inline const Color WARY_COLOR{0.95f, 0.85f, 0.45f, 1.0f};
    static inline const Color AFRAID_COLOR{0.55f, 0.85f, 1.0f, 1.0f};
    static inline const Color WARN_COLOR{1.0f, 0.32f, 0.12f, 1.0f};
    // Listed in Layer order: SHADERS[MIST] is the second entry because MIST is 1.
    static constexpr const char* SHADERS[LAYER_COUNT] = {"game/mobs/mob_glow", "game/mobs/mob_mist",
                                                         "game/mobs/mob_alert", "game/mobs/mob_warn",
                                                         "game/mobs/mob_aura"};
    // Also in Layer order, and built from the pool constants so that a pool's size is changed in
    // one place. SLOTS[ALERTS], for example, is 12.
    static constexpr int SLOTS[LAYER_COUNT] = {MAX_EYES, MIST_POOL, ALERT_POOL, WARN_POOL, MAX_AURAS};

    explicit MobFx(std::string name = "MobFx");
    ~MobFx() override;

    // --- Tracking ---
    static void add(Mob* mob);
    static void forget(Mob* mob);

    // --- Marks ---
    static void alert(Mob* mob, const std::string& mood = "fight");
    static void appear(Mob* mob);
    static void warn(Mob* mob, float reach, double seconds);
    static void warn_at(const glm::vec3& point, float radius, double seconds, const Color& color);
    static float boss_size(const Mob* mob);

    // --- Pooled effects ---
    static void shockwave(const glm::vec3& point, float radius, const Color& color, float duration = 0.6f);
    static void wind(Node3D* node, const glm::vec3& direction, float distance, float seconds);
    static void cast(Mob* mob, double seconds, const Color& color, bool big = false);
    static void beam(Mob* mob, const Color& color, float height);
    static void impact(const glm::vec3& point, const Color& color, float size = 1.0f);
    static void thorns(const glm::vec3& point, float radius, const Color& color);
    static void zone(const glm::vec3& point, float radius, double seconds, const Color& color);
    static void slam(const glm::vec3& point, float radius);
    static void pillar(Node3D* node, const Color& color, float size = 1.0f);
    static void moons(Node3D* node, float radius, float seconds);

    // --- Reading ---
    CombatFx* pool() const { return pool_; }
    // Null until the layer is built. LAYER_COUNT is the length of the array and not a valid
    // argument.
    MultiMeshInstance3D* layer(Layer l) const { return layers_[l]; }
    const std::shared_ptr<ShaderMaterial>& layer_material(Layer l) const { return mats_[l]; }
    double clock() const { return clock_; }
    int tracked_count() const { return static_cast<int>(tracked_.size()); }
    bool tracks(const Mob* mob) const;
    // The seeded source of the hub's random looks.
    std::mt19937& rng() { return rng_; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    // The weak reference is the one to go through when using the mob. The plain address can still
    // be compared once that reference has gone empty, but a match proves nothing about the mob
    // being alive.
    struct Tracked {
        WeakRef<Mob> mob;
        Mob* raw = nullptr;  // identity only, never dereferenced
        double mist_acc = 0.0;
    };
    struct AlertSlot {
        WeakRef<Mob> mob;
        // Far in the past, so an unused slot never looks fresh: at clock 0 its age is 1e9 seconds,
        // against an ALERT_LIFE of 1.1.
        double raised = -1e9;
    };
    void build_layers_();
    void clear_slot_(Layer l, int slot);
    void mote_(const glm::vec3& at, const glm::vec3& drift, float size, double life, const Color& color);
    void warning_(const glm::vec3& at, float size, float turn, double seconds, const Color& color);
    float uniform_(float a, float b);
    double birth_() const;
    void eyes_();
    void auras_();
    void mist_(double delta);
    void alerts_();

    std::array<MultiMeshInstance3D*, LAYER_COUNT> layers_{};
    std::array<std::shared_ptr<ShaderMaterial>, LAYER_COUNT> mats_{};
    std::vector<Tracked> tracked_;
    // Sized by the same constant as the ALERTS entry of SLOTS, so the two must change together.
    std::array<AlertSlot, ALERT_POOL> alert_slots_{};
    int next_mist_ = 0;
    int next_alert_ = 0;
    int next_warn_ = 0;
    // Both end times start below the clock's initial 0, so nothing counts as still running in a
    // new hub.
    double mist_until_ = -1.0;
    double warn_until_ = -1.0;
    double clock_ = 0.0;
    CombatFx* pool_ = nullptr;
    // The fixed seed makes a new hub repeat the same sequence, as long as the draws come in the
    // same order.
    std::mt19937 rng_{0x6d6f62u};
};

}  // namespace virla
