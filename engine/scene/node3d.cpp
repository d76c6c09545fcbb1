/*
 * Keeps a node's local position, quaternion, Euler angles and scale, and derives the global matrix
 * only when it is read. A change of the local transform ends in invalidate_, which marks the node
 * and the 3D nodes that depend on it dirty; global_transform() then multiplies by the nearest 3D
 * ancestor's matrix and caches the result. Setters that take global values turn them into local
 * ones through that ancestor, so the local parts stay the source.
 */
#include "engine/scene/node3d.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <cmath>

namespace virla {

namespace {

// The rightmost factor meets a vector first, so about fixed axes this is Z, then X, then Y.
// euler_from_quat has to extract in the matching YXZ order, or the stored angles would describe
// another rotation.
glm::quat quat_from_euler(const glm::vec3& e) {
    return glm::angleAxis(e.y, glm::vec3(0, 1, 0)) * glm::angleAxis(e.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(e.z, glm::vec3(0, 0, 1));
}

glm::vec3 euler_from_quat(const glm::quat& q) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
    return {x, y, z};
}

// Splits a matrix into translation, rotation and scale (no shear).
void decompose(const glm::mat4& m, glm::vec3& p, glm::quat& q, glm::vec3& s) {
    p = glm::vec3(m[3]);
    glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
    s = {glm::length(c0), glm::length(c1), glm::length(c2)};
    // A quaternion cannot hold a mirror, so the sign goes to x whichever axis was flipped: scale
    // (1, 1, -1) comes back as (-1, 1, 1) with a half turn about Y, which gives the same matrix.
    if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) s.x = -s.x;  // mirrored
    glm::mat3 r(s.x != 0 ? c0 / s.x : glm::vec3(1, 0, 0), s.y != 0 ? c1 / s.y : glm::vec3(0, 1, 0),
                s.z != 0 ? c2 / s.z : glm::vec3(0, 0, 1));
    q = glm::normalize(glm::quat_cast(r));
}

}  // namespace

Node3D::Node3D(std::string name) : Node(std::move(name)) {
    is_3d_ = true;
    set_no_frame_callbacks(typeid(Node3D));
}

void Node3D::set_local_(const glm::vec3& p, const glm::quat& q, const glm::vec3& s, bool keep_euler) {
    position_ = p;
    rotation_ = q;
    scale_ = s;
    if (!keep_euler) euler_ = euler_from_quat(q);
    invalidate_();
}

void Node3D::set_position(const glm::vec3& p) {
    position_ = p;
    invalidate_();
}

void Node3D::set_rotation(const glm::vec3& euler) {
    // The angles stay as given, so a yaw of 7 radians reads back as 7; through set_quaternion it
    // would read about 0.717.
    euler_ = euler;
    rotation_ = quat_from_euler(euler);
    invalidate_();
}

void Node3D::set_quaternion(const glm::quat& q) { set_local_(position_, glm::normalize(q), scale_, false); }

void Node3D::set_scale(const glm::vec3& s) {
    scale_ = s;
    invalidate_();
}

glm::mat3 Node3D::basis() const {
    glm::mat3 r = glm::mat3_cast(rotation_);
    r[0] *= scale_.x;
    r[1] *= scale_.y;
    r[2] *= scale_.z;
    return r;
}

void Node3D::set_basis(const glm::mat3& b) {
    glm::mat4 m(b);
    m[3] = glm::vec4(position_, 1.0f);
    set_transform(m);
}

glm::mat4 Node3D::transform() const {
    glm::mat4 m(basis());
    m[3] = glm::vec4(position_, 1.0f);
    return m;
}

void Node3D::set_transform(const glm::mat4& m) {
    glm::vec3 p, s;
    glm::quat q;
    decompose(m, p, q, s);
    set_local_(p, q, s, false);
}

void Node3D::rotate_x(float a) { set_quaternion(glm::angleAxis(a, glm::vec3(1, 0, 0)) * rotation_); }
void Node3D::rotate_y(float a) { set_quaternion(glm::angleAxis(a, glm::vec3(0, 1, 0)) * rotation_); }
void Node3D::rotate_z(float a) { set_quaternion(glm::angleAxis(a, glm::vec3(0, 0, 1)) * rotation_); }
// Multiplying on the right turns about the node's own axes. The axis must not be zero, since
// normalizing divides by its length.
void Node3D::rotate_object_local(const glm::vec3& axis, float a) {
    set_quaternion(rotation_ * glm::angleAxis(a, glm::normalize(axis)));
}
void Node3D::translate(const glm::vec3& offset) { set_position(position_ + offset); }

Node3D* Node3D::parent_3d() const {
    for (Node* n = parent(); n; n = n->parent())
        if (n->is_3d()) return static_cast<Node3D*>(n);
    return nullptr;
}

// The recursion stops at the first clean ancestor and leaves each one it used clean, which the
// early return in invalidate_ relies on. A parent at (10, 0, 0) turned 90 degrees about Y puts a
// child at (1, 0, 0) at global (10, 0, -1).
const glm::mat4& Node3D::global_transform() const {
    if (global_dirty_) {
        Node3D* p = top_level_ ? nullptr : parent_3d();
        global_ = p ? p->global_transform() * transform() : transform();
        global_dirty_ = false;
    }
    return global_;
}

void Node3D::set_global_transform(const glm::mat4& m) {
    Node3D* p = top_level_ ? nullptr : parent_3d();
    // Solves global = parent * local for the local matrix, so the parent's scale must not be zero
    // on an axis.
    set_transform(p ? glm::inverse(p->global_transform()) * m : m);
}

glm::vec3 Node3D::global_position() const { return glm::vec3(global_transform()[3]); }

void Node3D::set_global_position(const glm::vec3& pos) {
    Node3D* p = top_level_ ? nullptr : parent_3d();
    if (p) {
        // A parent that only translates: the same position without the inverse.
        const glm::mat4& g = p->global_transform();
        if (g[0] == glm::vec4(1, 0, 0, 0) && g[1] == glm::vec4(0, 1, 0, 0) && g[2] == glm::vec4(0, 0, 1, 0) &&
            g[3].w == 1.0f) {
            set_position(pos - glm::vec3(g[3]));
            return;
        }
    }
    set_position(p ? glm::vec3(glm::inverse(p->global_transform()) * glm::vec4(pos, 1.0f)) : pos);
}

glm::mat3 Node3D::global_basis() const { return glm::mat3(global_transform()); }

void Node3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 from = global_position();
    glm::vec3 fwd = target - from;
    if (glm::length(fwd) < 1e-6f) return;
    fwd = glm::normalize(fwd);
    glm::vec3 u = up;
    // Within about 0.8 degrees of `up` the cross product below nearly vanishes, so another axis
    // replaces it. Looking straight down with the default up, fwd.y is -1 and Z is taken.
    if (std::abs(glm::dot(fwd, glm::normalize(u))) > 0.9999f) u = std::abs(fwd.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    glm::vec3 z = -fwd;
    glm::vec3 x = glm::normalize(glm::cross(u, z));
    glm::vec3 y = glm::cross(z, x);
    glm::vec3 gs = {glm::length(glm::vec3(global_transform()[0])), glm::length(glm::vec3(global_transform()[1])),
                    glm::length(glm::vec3(global_transform()[2]))};
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x * gs.x, 0);
    m[1] = glm::vec4(y * gs.y, 0);
    m[2] = glm::vec4(z * gs.z, 0);
    m[3] = glm::vec4(from, 1);
    set_global_transform(m);
}

glm::vec3 Node3D::to_global(const glm::vec3& local_point) const {
    return glm::vec3(global_transform() * glm::vec4(local_point, 1.0f));
}

glm::vec3 Node3D::to_local(const glm::vec3& global_point) const {
    return glm::vec3(glm::inverse(global_transform()) * glm::vec4(global_point, 1.0f));
}

void Node3D::reparent_keep_global(Node* new_parent) {
    // A copy, not a reference: global_transform() returns the cache, which changes once the parent
    // does.
    glm::mat4 g = global_transform();
    reparent(new_parent);
    set_global_transform(g);
}

void Node3D::set_as_top_level(bool on) {
    if (top_level_ == on) return;
    glm::mat4 g = global_transform();
    // Flipped between reading and writing, so the write uses the new frame: under a parent at (10,
    // 0, 0), local (1, 0, 0) becomes (11, 0, 0) when turned on.
    top_level_ = on;
    set_global_transform(g);
}

void Node3D::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    visibility_changed.emit();
}

// A top-level node still inherits visibility, since parent_3d() does not look at that flag.
bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->parent_3d())
        if (!n->visible_) return false;
    return true;
}

void Node3D::parent_changed() { invalidate_(); }

void Node3D::invalidate_(bool local) {
    // Version and notice come before the early return, so repeated changes still register on this
    // node; its descendants are not told again until this node's global has been read.
    ++version_;
    if (notify_transform_) transform_changed(local);
    if (global_dirty_) return;  // everything below is already dirty
    global_dirty_ = true;
    for (const auto& c : children()) invalidate_below_(c.get());
}

void Node3D::invalidate_below_(Node* n) {
    if (n->is_3d()) {
        auto* n3 = static_cast<Node3D*>(n);
        if (!n3->is_top_level()) n3->invalidate_(false);  // marks it and its subtree
        return;
    }
    // A node that is not 3D is passed through, because 3D nodes under it take their transform from
    // above it.
    for (const auto& c : n->children()) invalidate_below_(c.get());
}

glm::mat4 transform_relative_to(const Node* node, const Node* root) {
    glm::mat4 m(1.0f);
    // Each ancestor multiplies on the left, and root's own transform is left out; node equal to
    // root gives the identity.
    for (const Node* p = node; p && p != root; p = p->parent())
        if (p->is_3d()) m = static_cast<const Node3D*>(p)->transform() * m;
    return m;
}

}  // namespace virla
