/*
 * Builds the kitten's rest pose once as a flat bone list and derives the skeleton, the skin and
 * the rest-pose queries from it. build_bones() places bones by global position and rotation, then
 * computes each rest relative to its parent. There are two numberings: index() counts positions in
 * bones(), while bind_index() counts binds in the skin, body first and tail after. The two must
 * not be mixed.
 */
#include "art/kitten/kitten_rig.h"

#include <glm/gtc/matrix_transform.hpp>

#include "core/defs/humanoid_bones.h"

namespace virla::art {

glm::quat euler_deg(float x, float y, float z) {
    const glm::quat qx = glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {

// The axes must be perpendicular unit vectors forming a right-handed set (x cross y = z), because
// a quaternion can't hold a mirroring. Both hand frames below meet this.
glm::quat frame(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z) {
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// Standing rest positions of the left side and the middle (skeleton space).
glm::vec3 left_position(const std::string& name) {
    struct P {
        const char* name;
        glm::vec3 at;
    };
    static const P table[] = {
        {"Root", {0, 0, 0}},
        {"Hips", {0, 0.33f, 0}},
        {"Spine", {0, 0.39f, 0}},
        {"Chest", {0, 0.45f, 0}},
        {"UpperChest", {0, 0.51f, 0}},
        {"Neck", {0, 0.60f, 0}},
        {"Head", {0, 0.65f, 0}},
        {"Eye", {0.098f, 0.875f, 0.2f}},
        {"Jaw", {0, 0.78f, 0.12f}},
        {"Shoulder", {0.05f, 0.565f, 0}},
        {"UpperArm", {0.125f, 0.565f, 0}},
        {"LowerArm", {0.16f, 0.44f, 0.005f}},
        {"Hand", {0.185f, 0.325f, 0.01f}},
        {"ThumbMetacarpal", {0.175f, 0.31f, 0.035f}},
        {"ThumbProximal", {0.177f, 0.295f, 0.04f}},
        {"ThumbDistal", {0.179f, 0.283f, 0.043f}},
        {"IndexProximal", {0.19f, 0.29f, 0.03f}},
        {"IndexIntermediate", {0.191f, 0.275f, 0.03f}},
        {"IndexDistal", {0.192f, 0.263f, 0.03f}},
        {"MiddleProximal", {0.19f, 0.29f, 0.017f}},
        {"MiddleIntermediate", {0.191f, 0.275f, 0.017f}},
        {"MiddleDistal", {0.192f, 0.263f, 0.017f}},
        {"RingProximal", {0.19f, 0.29f, 0.003f}},
        {"RingIntermediate", {0.191f, 0.275f, 0.003f}},
        {"RingDistal", {0.192f, 0.263f, 0.003f}},
        {"LittleProximal", {0.188f, 0.292f, -0.01f}},
        {"LittleIntermediate", {0.189f, 0.278f, -0.01f}},
        {"LittleDistal", {0.19f, 0.266f, -0.01f}},
        {"UpperLeg", {0.085f, 0.29f, 0}},
        {"LowerLeg", {0.085f, 0.18f, 0.012f}},
        {"Foot", {0.085f, 0.075f, 0}},
        {"Toes", {0.085f, 0.03f, 0.075f}},
        {"Ear", {0.135f, 1.02f, 0}},
    };
    std::string base = name;
    float side = 1.0f;
    // The table holds one side only. "RightHand" is looked up as "Hand" and its x negated, giving
    // (-0.185, 0.325, 0.01); names without a side prefix keep x as it is.
    if (base.rfind("Left", 0) == 0) {
        base = base.substr(4);
    } else if (base.rfind("Right", 0) == 0) {
        base = base.substr(5);
        side = -1.0f;
    }
    for (const auto& p : table)
        if (base == p.name) return glm::vec3(p.at.x * side, p.at.y, p.at.z);
    // A name that isn't in the table lands at the origin, the same place as "Root", with no error.
    return glm::vec3(0.0f);
}

bool is_hand_part(const std::string& name) {
    if (name.find("Hand") != std::string::npos) return true;
    for (const char* f : {"Thumb", "Index", "Middle", "Ring", "Little"})
        if (name.find(f) != std::string::npos) return true;
    return false;
}

// The tail's heading per bone, degrees up from straight back: at rest it falls behind the
// legs and curls back at the tip, so that it leaves a long cape below its hem.
constexpr float TAIL_ANGLES[KittenRig::TAIL_BONES] = {-95.0f, -88.0f, -70.0f, -40.0f, 0.0f, 40.0f};

std::vector<KittenRig::Bone> build_bones() {
    std::vector<KittenRig::Bone> out;
    const glm::quat right_hand = frame({0, 0, 1}, {0, -1, 0}, {1, 0, 0});
    const glm::quat left_hand = frame({0, 0, -1}, {0, -1, 0}, {-1, 0, 0});
    for (const auto& name : HumanoidBones::names()) {
        KittenRig::Bone b;
        b.name = name;
        b.parent = HumanoidBones::parent_of(name);
        b.global_position = left_position(name);
        // Only hands and fingers get a turned frame, whose +Y points down along the hanging arm.
        // Other humanoid bones and the ears keep the identity rotation.
        if (is_hand_part(name)) b.global_rotation = name.rfind("Left", 0) == 0 ? left_hand : right_hand;
        out.push_back(b);
    }
    for (const auto& ear : KittenRig::ear_names()) {
        KittenRig::Bone b;
        b.name = ear;
        b.parent = "Head";
        b.global_position = left_position(ear);
        out.push_back(b);
    }
    glm::vec3 at(0.0f, 0.25f, -0.12f);
    for (int i = 0; i < KittenRig::TAIL_BONES; ++i) {
        KittenRig::Bone b;
        b.name = KittenRig::tail_names()[i];
        b.parent = i == 0 ? "Hips" : KittenRig::tail_names()[i - 1];
        b.global_position = at;
        // Turning +Y by angle - 90 about x gives the direction (0, sin(angle), -cos(angle)). So 0
        // points straight back, 90 would point up, and the first bone's -95 points down and
        // slightly forward.
        b.global_rotation = glm::angleAxis(glm::radians(TAIL_ANGLES[i] - 90.0f), glm::vec3(1, 0, 0));
        // Moves to the end of this segment, where the next tail bone starts.
        at += b.global_rotation * glm::vec3(0, KittenRig::TAIL_SEGMENT, 0);
        out.push_back(b);
    }
    for (size_t i = 0; i < out.size(); ++i) {
        auto& b = out[i];
        // Only earlier bones are searched, so a parent must be added before its children. A bone
        // whose parent isn't found keeps index -1, and its rest is then its global transform.
        for (size_t j = 0; j < i; ++j)
            if (out[j].name == b.parent) b.parent_index = static_cast<int>(j);
        glm::mat4 global = glm::translate(glm::mat4(1.0f), b.global_position) * glm::mat4_cast(b.global_rotation);
        glm::mat4 parent(1.0f);
        if (b.parent_index >= 0) {
            const auto& p = out[b.parent_index];
            parent = glm::translate(glm::mat4(1.0f), p.global_position) * glm::mat4_cast(p.global_rotation);
        }
        b.rest = glm::inverse(parent) * global;
    }
    return out;
}

}  // namespace

// build_bones() reads TAIL_BONES entries from this list, so the names, TAIL_ANGLES and that
// constant must change together.
const std::vector<std::string>& KittenRig::tail_names() {
    static const std::vector<std::string> n = {"Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6"};
    return n;
}

const std::vector<std::string>& KittenRig::ear_names() {
    static const std::vector<std::string> n = {"LeftEar", "RightEar"};
    return n;
}

const std::vector<KittenRig::Bone>& KittenRig::bones() {
    static const std::vector<Bone> b = build_bones();
    return b;
}

int KittenRig::index(std::string_view name) {
    const auto& b = bones();
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].name == name) return static_cast<int>(i);
    return -1;
}

// An unknown name yields the first bone instead of failing; use index() where the difference
// matters.
const KittenRig::Bone& KittenRig::bone(std::string_view name) {
    int i = index(name);
    return bones()[i < 0 ? 0 : i];
}

// The order fixes the bind numbers: 11 middle, eye and ear bones, then 8 arm bones and 8 leg
// bones, 27 in all, so "LeftHand" is 14 and "Tail1" is 27. Fingers and "Root" have no bind, and
// bind_index() returns -1 for them.
const std::vector<std::string>& KittenRig::body_binds() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> out = {"Hips", "Spine", "Chest", "UpperChest", "Neck", "Head",
                                        "Jaw",  "LeftEye", "RightEye", "LeftEar", "RightEar"};
        // side is a std::string, not a const char*, so that side + part joins text; two raw
        // pointers can't be added.
        for (const std::string side : {"Left", "Right"})
            for (const char* part : {"Shoulder", "UpperArm", "LowerArm", "Hand"}) out.push_back(side + part);
        for (const std::string side : {"Left", "Right"})
            for (const char* part : {"UpperLeg", "LowerLeg", "Foot", "Toes"}) out.push_back(side + part);
        return out;
    }();
    return n;
}

int KittenRig::bind_index(std::string_view name) {
    const auto& b = body_binds();
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == name) return static_cast<int>(i);
    const auto& t = tail_names();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == name) return static_cast<int>(b.size() + i);
    return -1;
}

std::unique_ptr<Skeleton3D> KittenRig::make_skeleton() {
    auto sk = std::make_unique<Skeleton3D>(SKELETON);
    for (const auto& b : bones()) {
        // parent_index is a position in bones(), so this relies on add_bone() numbering bones from
        // 0 in the order they are added.
        int i = sk->add_bone(b.name);
        if (b.parent_index >= 0) sk->set_bone_parent(i, b.parent_index);
        sk->set_bone_rest(i, b.rest);
    }
    sk->reset_bone_poses();
    return sk;
}

SkinPtr KittenRig::make_skin() {
    auto skin = std::make_shared<Skin>();
    // A vertex is carried by bone global * bind. With the bone at rest that product is the
    // identity, so the mesh keeps its modelled shape.
    auto bind = [&](const std::string& name) {
        const Bone& b = bone(name);
        glm::mat4 global = glm::translate(glm::mat4(1.0f), b.global_position) * glm::mat4_cast(b.global_rotation);
        skin->add_bind(name, glm::inverse(global));
    };
    for (const auto& n : body_binds()) bind(n);
    for (const auto& n : tail_names()) bind(n);
    return skin;
}

// The delta is applied on top of the bone's global rest, and the parent's rest rotation is then
// taken out. An identity delta gives rest_rotation(); where bone and parent are both unrotated,
// the result is the delta itself. The index isn't range-checked, so a -1 from index() must be
// caught before the call.
glm::quat KittenRig::local_rotation(int bone, const glm::quat& delta) {
    const Bone& b = bones()[bone];
    glm::quat parent(1.0f, 0.0f, 0.0f, 0.0f);
    if (b.parent_index >= 0) parent = bones()[b.parent_index].global_rotation;
    return glm::normalize(glm::inverse(parent) * delta * b.global_rotation);
}

// The fourth column of the rest matrix is its translation, so this is an offset from the parent,
// not a skeleton-space position.
glm::vec3 KittenRig::rest_position(int bone) { return glm::vec3(bones()[bone].rest[3]); }

glm::quat KittenRig::rest_rotation(int bone) {
    const Bone& b = bones()[bone];
    glm::quat parent(1.0f, 0.0f, 0.0f, 0.0f);
    if (b.parent_index >= 0) parent = bones()[b.parent_index].global_rotation;
    return glm::normalize(glm::inverse(parent) * b.global_rotation);
}

}  // namespace virla::art
