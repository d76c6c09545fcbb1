#pragma once
// The kitten's clips, authored as key poses: bone turns in degrees about the skeleton's
// axes (relative to the parent as at rest), the hips' height offset and eye blinks.
// Libraries and clip names are those the character model and its tables use.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/clip.h"

namespace virla::art {

// A turn: Euler degrees (composed Ry * Rx * Rz) or a ready quaternion.
struct Turn {
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    Turn() = default;
    Turn(float x, float y, float z);
    Turn(const glm::quat& r) : q(r) {}
};
Turn operator*(const Turn& a, const Turn& b);

using KeyPose = std::map<std::string, Turn>;

struct KeyFrame {
    float t = 0.0f;
    KeyPose pose;
    glm::vec3 hips{0.0f};  // offset from the rest position (y only keeps clips in place)
    float blink = 0.0f;    // 1 closes both eyes
};

// Overrides: the second pose's bones replace the first's.
KeyPose merged(KeyPose base, const KeyPose& over);
// Layering: each turn of `add` applied on top of the base's turn.
KeyPose layered(KeyPose base, const KeyPose& add);
// The same pose with left and right swapped (x kept, y and z turned the other way).
KeyPose mirrored(const KeyPose& p);

// Builds a clip: one rotation track per bone that any frame names (a bone a frame leaves
// out is at rest in that frame), the hips position, and eye scales when any frame blinks.
// A looping clip gets its first frame again at its end.
ClipPtr make_clip(const std::string& name, float length, bool loop, const std::vector<KeyFrame>& frames);

class KittenClips {
public:
    static constexpr const char* TAKE = "rolvex_take";
    static constexpr const char* MAIN_DIR = "res://assets/third_party/chatte/anims/";
    static constexpr const char* PACK_DIR = "res://assets/third_party/murvelotan_rpg_anims/";
    static constexpr const char* UAL = "res://assets/game/animations/ual.clips";

    // The 66 keys of the main pack, in table order.
    static const std::vector<std::string>& main_keys();
    // The clip of one main-pack key; null for an unknown key.
    static ClipPtr main_clip(const std::string& key);
    // A second-pack library ("warrior", "ranger", "rogue") or the prepared "ual".
    static ClipLibraryPtr pack(const std::string& key);
    static void install();
};

}  // namespace virla::art
