#pragma once
// Clip rewriting shared by every kitten: a leg stance blended from two idles,
// libraries whose legs hold that stance while the upper body plays as authored,
// attack clips whose hip turn moves into the spine, clips pinned in place and
// the bow shot joined from the draw and the recoil.
//
// Every result is built once, cached by its inputs (clips and libraries by
// identity, lists and weights by value) and kept for the whole run.
#include <array>
#include <string>
#include <vector>

#include "engine/anim/clip.h"

namespace virla {

class AnimTools {
public:
    AnimTools() = delete;

    // Bone sets of the rewriting.
    static inline const std::string HIPS = "Hips";
    static inline const std::string SPINE = "Spine";
    static inline const std::array<std::string, 2> UPPER_LEGS{"LeftUpperLeg", "RightUpperLeg"};
    static inline const std::array<std::string, 6> LOWER_LEGS{"LeftLowerLeg",  "LeftFoot",  "LeftToes",
                                                              "RightLowerLeg", "RightFoot", "RightToes"};

    // A stance clip (one key at 0 per track: hips position, hips, thigh and
    // lower-leg rotations) between the first poses of a and b at weight w.
    static ClipPtr blend_stance(const ClipPtr& a, const ClipPtr& b, float w);

    // A new library with every clip of `source` under the same name: clips of
    // `hips` through steady_hips, clips of `keep` shared unchanged, every other
    // clip copied with its legs and hips position held in the stance. The keep
    // list is not part of the cache key.
    static ClipLibraryPtr steady_legs(const ClipLibraryPtr& source, const ClipPtr& stance,
                                      const std::vector<std::string>& keep,
                                      const std::vector<std::string>& hips = {});

    // A copy of the clip whose hip turn is carried by the spine; hips and legs
    // stand in the stance.
    static ClipPtr steady_hips(const ClipPtr& clip, const ClipPtr& stance);

    // Removes the horizontal travel of the hips from every clip, in place
    // (each hips position key keeps the first key's x and z). Returns `library`.
    static ClipLibraryPtr pin_in_place(const ClipLibraryPtr& library);

    // The tail of `draw` from `from` seconds joined to the whole of `recoil`.
    // Keys of the draw before `from` are dropped; where both have a key at the
    // seam, the recoil's wins. Not cached.
    static ClipPtr join_clips(const Clip& draw, float from, const Clip& recoil);

    // The first value of a track: its first key, else zero / identity.
    static glm::vec3 first_position(const Clip* clip, const std::string& bone);
    static glm::quat first_rotation(const Clip* clip, const std::string& bone);

    // Removes the clip's track of that bone and kind and adds one with these keys.
    static void replace_rotation(Clip& clip, const std::string& bone,
                                 const std::vector<std::pair<float, glm::quat>>& keys);
    static void replace_position(Clip& clip, const std::string& bone,
                                 const std::vector<std::pair<float, glm::vec3>>& keys);
};

}  // namespace virla
