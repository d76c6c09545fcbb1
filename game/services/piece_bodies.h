#pragma once
// The body kinds armour pieces are made for, and which part mesh a piece loads for one:
// shared by the data check and the armour builder.
#include <string>
#include <vector>

namespace virla {

class PieceBodies {
public:
    PieceBodies() = delete;
    static const std::vector<std::string> ALL;

    // True when a piece's body list is empty or names the body kind.
    static bool fits(const std::vector<std::string>& piece_bodies, const std::string& body);
    // The part mesh path to load for a body kind: every "{body}" replaced, then the
    // "<path>_<body>.<ext>" variant when an asset exists there.
    static std::string mesh_path(const std::string& path, const std::string& body);
};

}  // namespace virla
