/*
 * Builds a fixed table of bones once and answers lookups from it. profile() fills the table on
 * first use, and the public functions all read that one shared, constant copy. Each bone has one
 * parent but may have several children, and its tail names at most one of them, so the tails alone
 * do not describe the whole tree.
 */
#include "core/defs/humanoid_bones.h"

#include <unordered_map>
#include <unordered_set>

namespace virla {

namespace {

// names keeps the order of insertion, set answers membership, and the two maps are keyed by bone
// name with "" for no tail or no parent.
struct Profile {
    std::vector<std::string> names;
    std::unordered_set<std::string> set;
    std::unordered_map<std::string, std::string> tail;
    std::unordered_map<std::string, std::string> parent;
};

const Profile& profile() {
    static const Profile p = [] {
        Profile out;
        // Keeps the four containers in step. Each bone must be added once: a repeat would appear
        // twice in names while the maps kept only the later entry.
        auto add = [&out](const std::string& name, const std::string& parent, const std::string& tail) {
            out.names.push_back(name);
            out.set.insert(name);
            out.parent[name] = parent;
            out.tail[name] = tail;
        };
        add("Root", "", "Hips");
        add("Hips", "Root", "Spine");
        add("Spine", "Hips", "Chest");
        add("Chest", "Spine", "UpperChest");
        add("UpperChest", "Chest", "Neck");
        add("Neck", "UpperChest", "Head");
        add("Head", "Neck", "");
        add("LeftEye", "Head", "");
        add("RightEye", "Head", "");
        add("Jaw", "Head", "");
        // Every left bone precedes the right ones in names(). Each side adds 23 bones, 7 from
        // shoulder to thumb, 12 for the fingers and 4 for the leg, so 10 + 2 * 23 gives 56.
        for (const std::string side : {"Left", "Right"}) {
            add(side + "Shoulder", "UpperChest", side + "UpperArm");
            add(side + "UpperArm", side + "Shoulder", side + "LowerArm");
            add(side + "LowerArm", side + "UpperArm", side + "Hand");
            // The hand is the parent of five chains, but its tail can name only one, the middle
            // finger.
            add(side + "Hand", side + "LowerArm", side + "MiddleProximal");
            add(side + "ThumbMetacarpal", side + "Hand", side + "ThumbProximal");
            add(side + "ThumbProximal", side + "ThumbMetacarpal", side + "ThumbDistal");
            add(side + "ThumbDistal", side + "ThumbProximal", "");
            for (const std::string finger : {"Index", "Middle", "Ring", "Little"}) {
                add(side + finger + "Proximal", side + "Hand", side + finger + "Intermediate");
                add(side + finger + "Intermediate", side + finger + "Proximal", side + finger + "Distal");
                add(side + finger + "Distal", side + finger + "Intermediate", "");
            }
            add(side + "UpperLeg", "Hips", side + "LowerLeg");
            add(side + "LowerLeg", side + "UpperLeg", side + "Foot");
            add(side + "Foot", side + "LowerLeg", side + "Toes");
            add(side + "Toes", side + "Foot", "");
        }
        return out;
    }();
    return p;
}

}  // namespace

const std::vector<std::string>& HumanoidBones::names() { return profile().names; }

bool HumanoidBones::has(std::string_view name) { return profile().set.count(std::string(name)) > 0; }

// An unknown name gives "" just as a bone without a tail does; has() tells the two apart.
std::string HumanoidBones::tail_of(std::string_view name) {
    auto it = profile().tail.find(std::string(name));
    return it == profile().tail.end() ? "" : it->second;
}

std::string HumanoidBones::parent_of(std::string_view name) {
    auto it = profile().parent.find(std::string(name));
    return it == profile().parent.end() ? "" : it->second;
}

}  // namespace virla
