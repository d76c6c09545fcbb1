#pragma once
// Stand-ins for the icon-pack pictures that the talent trees, their nodes, the guide's
// pages and the first-steps hints name: each a small painted emblem, registered under
// "assets/third_party/murvelotan_rpg_items/icons/<Name>.png".
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace virla::art {

class TalentIcons {
public:
    static constexpr const char* DIR = "assets/third_party/murvelotan_rpg_items/icons/";
    static constexpr int SIZE = 64;

    // Every emblem name painted here.
    static const std::vector<std::string>& names();
    // The painted emblem of a name; a plain medallion for a name without its own drawing.
    static TexturePtr paint(const std::string& name);
    static void install();
};

}  // namespace virla::art
