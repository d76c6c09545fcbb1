#pragma once
// Armour pieces: one skinned mesh per worn item, built from small part meshes.
#include <string>
#include <vector>

namespace virla {

class ArmorPieces {
public:
    // The body kinds pieces can be made for.
    static const std::vector<std::string> BODIES;

    // True when a piece's body list is empty or names the body kind.
    static bool fits(const std::vector<std::string>& piece_bodies, const std::string& body);

    // The part mesh path to load for a body kind: every "{body}" replaced, then the
    // "<path>_<body>.<ext>" variant when an asset exists there.
    static std::string mesh_path(const std::string& path, const std::string& body);
};

}  // namespace virla
