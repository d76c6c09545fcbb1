#pragma once
// A node placed in 3D: position, rotation and scale relative to its nearest 3D
// ancestor, a cached global transform, and visibility inherited down the tree.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/node.h"

namespace virla {

class Node3D : public Node {
public:
    explicit Node3D(std::string name = "");

    // --- Local transform (relative to the nearest 3D ancestor) ---
    const glm::vec3& position() const { return position_; }
    void set_position(const glm::vec3& p);
    // Euler angles in radians (x pitch, y yaw, z roll), applied Y, then X, then Z.
    const glm::vec3& rotation() const { return euler_; }
    void set_rotation(const glm::vec3& euler);
    const glm::quat& quaternion() const { return rotation_; }
    void set_quaternion(const glm::quat& q);
    const glm::vec3& scale() const { return scale_; }
    void set_scale(const glm::vec3& s);
    // Rotation times scale.
    glm::mat3 basis() const;
    void set_basis(const glm::mat3& b);
    glm::mat4 transform() const;
    void set_transform(const glm::mat4& m);

    void rotate_x(float angle);  // about the parent's axes
    void rotate_y(float angle);
    void rotate_z(float angle);
    void rotate_object_local(const glm::vec3& axis, float angle);
    void translate(const glm::vec3& offset);  // in the parent's frame

    // --- Global transform ---
    const glm::mat4& global_transform() const;
    void set_global_transform(const glm::mat4& m);
    glm::vec3 global_position() const;
    void set_global_position(const glm::vec3& p);
    glm::mat3 global_basis() const;
    // Turns so that local -Z points at the target (global), keeping `up` up.
    void look_at(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));
    glm::vec3 to_global(const glm::vec3& local_point) const;
    glm::vec3 to_local(const glm::vec3& global_point) const;
    // Moves under another parent and keeps the global transform.
    void reparent_keep_global(Node* new_parent);

    // A top-level node ignores its ancestors' transforms (its local is global).
    void set_as_top_level(bool on);
    bool is_top_level() const { return top_level_; }
    // The nearest 3D ancestor, or null.
    Node3D* parent_3d() const;

    // --- Visibility ---
    bool visible() const { return visible_; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and every 3D ancestor visible.
    bool is_visible_in_tree() const;
    Signal<> visibility_changed;

    // Bumped whenever the global transform may have changed (for caches of other modules).
    std::uint64_t transform_version() const { return version_; }

protected:
    void parent_changed() override;
    // For nodes that turned it on: the global transform may have changed (`local` when
    // the node's own transform was set, not only an ancestor's).
    virtual void transform_changed(bool /*local*/) {}
    void set_notify_transform(bool on) { notify_transform_ = on; }

private:
    void set_local_(const glm::vec3& p, const glm::quat& q, const glm::vec3& s, bool keep_euler);
    void invalidate_(bool local = true);
    static void invalidate_below_(Node* n);

    glm::vec3 position_{0.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 euler_{0.0f};
    glm::vec3 scale_{1.0f};
    mutable glm::mat4 global_{1.0f};
    mutable bool global_dirty_ = true;
    bool visible_ = true;
    bool top_level_ = false;
    bool notify_transform_ = false;
    std::uint64_t version_ = 0;
};

// The transform of `node` relative to `root` (an ancestor, or the node itself): the local
// transforms of the 3D nodes between them.
glm::mat4 transform_relative_to(const Node* node, const Node* root);

}  // namespace virla
