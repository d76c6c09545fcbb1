#pragma once
// A kitten's body shape: the height scales the whole model, the per-bone scales
// rewrite the bind poses of every skinned mesh on the skeleton (the skeleton and
// its clips stay untouched).
#include <map>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "core/rules/body_shape.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class CharacterState;

class BodyShaper : public Trackable {
public:
    static constexpr int CACHE_SIZE = 64;
    // Scaling centres in the bone's own frame; other bones scale about their origin.
    static const std::map<std::string, glm::vec3> PIVOTS;
    // Bones on another bone that take its scale when they have none of their own (the
    // features of the head follow it).
    static const std::map<std::string, std::string> FOLLOWERS;

    // The skins a reshaped mesh object carries ("shaped_skin" and "base_skin").
    struct Metas {
        SkinPtr shaped_skin;
        SkinPtr base_skin;
    };

    // The shape of the character's sliders and sex for the kitten body.
    void apply(SkinnedMesh3D* body, const CharacterState& character);
    void set_shape(SkinnedMesh3D* body, const BodyShape& shape);
    // Reshapes one object under the watched skeleton (skinned meshes only).
    void reshape(Node* node);

    const BodyShape& shape() const { return shape_; }
    Skeleton3D* skeleton() const { return skeleton_.get(); }

    // The cached shaped skin, or the base when the shape scales no bone.
    static SkinPtr skin_for(const SkinPtr& base, const BodyShape& shape, const Skeleton3D* skeleton);
    // A new shaped copy of the base.
    static SkinPtr shaped_skin(const SkinPtr& base, const BodyShape& shape, const Skeleton3D* skeleton);
    static int cache_count();

    // The metas of a mesh object; null when it carries none.
    static const Metas* metas(const SkinnedMesh3D* mesh);
    static void set_metas(SkinnedMesh3D* mesh, const Metas& metas);
    static void clear_metas(SkinnedMesh3D* mesh);

private:
    WeakRef<Skeleton3D> skeleton_;
    WeakRef<Node3D> model_;
    glm::vec3 base_scale_{1.0f};
    BodyShape shape_;
    ConnectionId watch_ = 0;
};

}  // namespace virla
