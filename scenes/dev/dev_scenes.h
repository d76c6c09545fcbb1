#pragma once
// The developer scenes the program can switch to: the showroom (the model harness beside the
// live character's body) and the capture scenes started from the command line with
// "scene=<path>" after "--".
#include <memory>
#include <string>

namespace virla {
class Node;
class SceneRegistry;
}  // namespace virla

namespace virla::dev {

inline constexpr const char* SHOWROOM = "scenes/dev/showroom";
inline constexpr const char* COMBAT_CAPTURE = "scenes/dev/combat_capture";
inline constexpr const char* MOB_CAPTURE = "scenes/dev/mob_capture";
inline constexpr const char* FIRE_LAB = "scenes/dev/fire_lab";

// The showroom: a lit floor, the body of the live character (a plain kitten without one)
// with the model harness, and a camera on it.
std::unique_ptr<Node> build_showroom();

// Registers the showroom and the capture scenes.
void install_dev_scenes(SceneRegistry& registry);

}  // namespace virla::dev
