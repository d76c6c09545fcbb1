/*
 * Decides whether an armour part fits a body kind and picks the mesh file to load for it.
 */
#include "game/services/armor_bodies.h"

#include <algorithm>

#include "engine/io/files.h"

namespace virla {

const std::vector<std::string> ArmorBodies::ALL = {"gatito"};

bool ArmorBodies::fits(const std::vector<std::string>& part_bodies, const std::string& body) {
    return part_bodies.empty() || std::find(part_bodies.begin(), part_bodies.end(), body) != part_bodies.end();
}

std::string ArmorBodies::mesh_path(const std::string& path, const std::string& body) {
    std::string out = path;
    const std::string token = "{body}";
    // Searching resumes after the inserted name, so a name containing the token cannot loop
    // forever.
    for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + body.size()))
        out.replace(at, token.size(), body);
    size_t dot = out.rfind('.');
    size_t slash = out.rfind('/');
    // Only a dot after the last slash starts an extension: "a/b.glb" with "gatito" tries
    // "a/b_gatito.glb".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string variant = out.substr(0, dot) + "_" + body + out.substr(dot);
        if (Resources::exists(variant)) return variant;
    }
    return out;
}

}  // namespace virla
