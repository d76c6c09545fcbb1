#pragma once
// Builds the one skinned, vertex-painted surface of a creature from rounded shapes on a
// mob rig: rigid shapes on one bone, bending shapes along a chain of bones, and eyes that
// the body material lights at night and that the eye meta lists.
#include <functional>
#include <string>
#include <vector>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "art/mobs/mob_rig.h"

namespace virla::art {

// The colour of a point of a shape (skeleton space).
using Paint = std::function<Color(const glm::vec3& p)>;
Paint flat(const Color& c);
// `top` above `split`, fading to `under` below it over `soft` metres.
Paint belly(const Color& top, const Color& under, float split, float soft = 0.04f);
// `base` until `from` metres from `origin` along `dir`, then fading to `tip` over `soft`.
Paint tipped(const Color& base, const Color& tip, const glm::vec3& origin, const glm::vec3& dir, float from,
             float soft = 0.03f);
// Bands across `dir` every `period` metres: `a` then `b` (stripes, rings).
Paint banded(const Color& a, const Color& b, const glm::vec3& dir, float period, float share = 0.5f);
// A colour scaled in brightness (alpha kept).
Color shade(const Color& c, float k);

// How an eye lights at night (the body material reads it from the texture coordinate u).
enum class EyeGlow { NIGHT = 1, ALWAYS = 2 };

class CreatureBody {
public:
    explicit CreatureBody(const MobRig& rig) : rig_(rig) {}

    // A rigid shape that follows one bone.
    void rigid(const std::string& bone, const PatchFn& shape, const Paint& paint, int cols = 20, int rows = 12);
    // A bending shape weighted along the bones of a chain: segment i runs from bone i to bone
    // i + 1, the last one from the last bone to `end`.
    void chain(const std::vector<std::string>& bones, const glm::vec3& end, const PatchFn& shape, const Paint& paint,
               int cols = 16, int rows = 20);
    // A bending shape weighted to explicit segments between bone names' rest points.
    void bend(const std::vector<BoneSegment>& segments, const PatchFn& shape, const Paint& paint, int cols = 16,
              int rows = 16);
    BoneSegment segment(const std::string& bone, const glm::vec3& a, const glm::vec3& b) const;

    // An eye on a bone: a glossy ball of `iris` with a white highlight, looking along `facing`.
    // Its centre goes into the eye meta.
    void eye(const std::string& bone, const glm::vec3& at, float radius, const glm::vec3& facing, const Color& iris,
             EyeGlow glow = EyeGlow::NIGHT);
    // Both eyes of a face: `left_at` mirrored across x.
    void eyes(const std::string& bone, const glm::vec3& left_at, float radius, const glm::vec3& left_facing,
              const Color& iris, EyeGlow glow = EyeGlow::NIGHT);

    // The mesh (one surface carrying `material`) with its meta: "eyes" (eye centres in the
    // mesh's bind space), "eye_bone" and "eye_size".
    MeshAsset finish(const std::string& name, MaterialPtr material, const std::string& eye_bone = "Head");

    const MobRig& rig() const { return rig_; }

private:
    void add(const PatchFn& shape, const Paint& paint, int cols, int rows, float glow,
             std::function<void(const glm::vec3&, glm::u16vec4*, glm::vec4*)> skin);

    const MobRig& rig_;
    Surface surface_;
    std::vector<glm::vec3> eye_points_;
    float eye_radius_ = 0.0f;
};

}  // namespace virla::art
