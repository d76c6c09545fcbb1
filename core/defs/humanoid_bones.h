#pragma once
// The standard humanoid skeleton profile that the kitten rig uses and the data files name bones by.
#include <string>
#include <string_view>
#include <vector>

namespace virla {

class HumanoidBones {
public:
    // The 56 bone names, in profile order.
    static const std::vector<std::string>& names();
    // Exact, case-sensitive membership.
    static bool has(std::string_view name);
    // The bone a bone's tail points at ("" when it has none, as for the finger tips).
    static std::string tail_of(std::string_view name);
    // The bone's parent in the profile ("" for Root).
    static std::string parent_of(std::string_view name);
};

}  // namespace virla
