#pragma once
// Spring-bone chains: a skeleton modifier that lets chains of bones (tails,
// ears, cloth strips) swing after the animated pose with stiffness, drag,
// gravity and an external force, kept out of collision spheres and capsules.
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/render/curves.h"

namespace virla {

struct SpringCollider {
    // The bone the shape follows; "" keeps it fixed in the skeleton's space.
    std::string bone;
    // Centre (sphere) or first end (capsule), in the bone's (or skeleton's) frame.
    glm::vec3 a{0.0f};
    // Second end of a capsule; equal to `a` for a sphere.
    glm::vec3 b{0.0f};
    float radius = 0.1f;

    static SpringCollider sphere(const std::string& bone, const glm::vec3& centre, float radius) {
        return SpringCollider{bone, centre, centre, radius};
    }
    static SpringCollider capsule(const std::string& bone, const glm::vec3& a, const glm::vec3& b, float radius) {
        return SpringCollider{bone, a, b, radius};
    }
};

struct SpringChain {
    // From the root bone down the parent links to the end bone.
    std::string root_bone;
    std::string end_bone;
    // The end's tail lies this far past the end bone along its +Y axis (0: the end bone does not swing).
    float end_length = 0.0f;

    // How strongly each bone returns to its animated direction, per second.
    float stiffness = 1.0f;
    // Scales the stiffness along the chain (offset 0 at the root, 1 at the tip); empty is 1.
    Curve stiffness_curve;
    // Share of the velocity lost per step (0 keeps swinging, 1 stops at once).
    float drag = 0.4f;
    // Gravity: world direction and strength (m/s of tail travel per second).
    glm::vec3 gravity_direction{0.0f, -1.0f, 0.0f};
    float gravity = 0.0f;
    // A world-space force added each step (wind, sway).
    glm::vec3 external_force{0.0f};
    // Radius of the chain's joints against the colliders.
    float radius = 0.02f;
};

class SpringBoneSimulator3D : public SkeletonModifier3D {
public:
    explicit SpringBoneSimulator3D(std::string name = "SpringBoneSimulator3D") : SkeletonModifier3D(std::move(name)) {}

    int add_chain(SpringChain chain);
    int chain_count() const { return static_cast<int>(chains_.size()); }
    SpringChain& chain(int i) { return chains_[i].settings; }
    const SpringChain& chain(int i) const { return chains_[i].settings; }
    // The bones a chain resolved to on its skeleton (root first); empty when invalid.
    std::vector<int> chain_bones(int i) const;

    // Shapes every chain stays out of.
    std::vector<SpringCollider> colliders;

    // Forgets the simulated motion; the next step starts from the animated pose.
    void reset();

    // Longest step simulated at once; longer frames are split.
    double max_step = 1.0 / 60.0;

protected:
    void setup(Skeleton3D* skeleton) override;
    void process_modification(PoseBuffer& pose, double delta) override;

private:
    struct Joint {
        int bone = -1;
        glm::vec3 tail_local{0.0f};  // tail in the bone's frame
        float length = 0.0f;
        glm::vec3 current{0.0f};     // world tail position
        glm::vec3 previous{0.0f};
    };
    struct ChainState {
        SpringChain settings;
        std::vector<Joint> joints;
        bool resolved = false;
        bool initialised = false;
        uint64_t bones_version = ~0ull;
    };
    void resolve_(ChainState& c, const Skeleton3D& sk);
    void step_(ChainState& c, PoseBuffer& pose, const glm::mat4& world, float dt);

    std::vector<ChainState> chains_;
};

}  // namespace virla
