#pragma once
// The body kinds armour is made for, and which part mesh an armour part loads for one:
// shared by the data check and the armour builder.
#include <string>
#include <vector>

namespace virla {

class ArmorBodies {
public:
    ArmorBodies() = delete;
    static const std::vector<std::string> ALL;

    // True when an armour part's body list is empty or names the body kind.
    static bool fits(const std::vector<std::string>& part_bodies, const std::string& body);
    // The part mesh path to load for a body kind: every "{body}" replaced, then the
    // "<path>_<body>.<ext>" variant when an asset exists there.
    static std::string mesh_path(const std::string& path, const std::string& body);
};

}  // namespace virla
