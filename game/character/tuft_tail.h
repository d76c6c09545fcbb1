#pragma once
// Two appearance pieces of the kitten body: the head tuft merged into the body
// mesh, and the tail grafted onto the skeleton from data on the body mesh, swung
// by a spring chain with a slow idle sway.
#include <map>
#include <string>

#include "core/util/json.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/anim/spring_bones.h"
#include "engine/render/mesh.h"

namespace virla {

class CharacterState;

class KittenTuft {
public:
    static constexpr const char* BONE = "Head";

    // The base mesh with the character's tuft merged in, or the base itself
    // (no tuft, a head item worn, or a tuft that cannot be merged).
    static MeshPtr with_tuft(const MeshPtr& base, const CharacterState& character, const SkinnedMesh3D* body);
    // The base's surfaces with the tuft's first surface added to surface 0.
    static MeshPtr merge(const MeshPtr& base, const MeshPtr& tuft, const std::map<std::string, int>& bind_indices);
    // Bone name -> first bind index of the body's skin naming it.
    static std::map<std::string, int> bind_indices(const SkinnedMesh3D* body);
};

class KittenTail : public Node {
public:
    static constexpr const char* META = "kitten_tail";
    static constexpr const char* SPRING = "TailSpring";
    static constexpr const char* SWAY = "TailSway";
    static constexpr float STIFFNESS = 1.5f;
    static constexpr float DRAG = 0.62f;
    static constexpr float TIP_SOFTNESS = 0.35f;
    static constexpr float RADIUS = 0.03f;
    static constexpr float SWAY_PERIOD_SIDE = 3.6f;
    static constexpr float SWAY_PERIOD_BACK = 5.3f;
    static constexpr float SWAY_FORCE_SIDE = 0.24f;
    static constexpr float SWAY_FORCE_BACK = 0.1f;

    KittenTail();

    // Grafts the tail the mesh describes onto the body's skeleton, or switches the
    // sway off when the mesh has no tail.
    static void attach(SkinnedMesh3D* body, const MeshPtr& mesh);
    // The base skin extended with the tail's binds (cached), or the base itself.
    static SkinPtr skin_with_tail(const SkinPtr& base, const Json& tail);
    // A rest transform of the tail data: 16 numbers (column-major), or
    // {"position": [x, y, z], "rotation": [x, y, z, w]}.
    static glm::mat4 read_transform(const Json& value);

    void set_enabled(bool on);
    bool enabled() const { return enabled_; }
    SpringBoneSimulator3D* spring() const { return spring_; }
    float phase() const { return phase_; }
    // Each tail starts its sway at its own point; tests pin it.
    void set_phase(float seconds) { phase_ = seconds; }

protected:
    void process(double delta) override;

private:
    void build_spring_(Skeleton3D* skeleton, const Json& tail);
    SpringBoneSimulator3D* spring_ = nullptr;
    float phase_ = 0.0f;
    bool enabled_ = true;
};

}  // namespace virla
