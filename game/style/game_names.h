#pragma once
// The shown names of the weapon trees and of the attributes, shared by the HUD and the windows.
#include <map>
#include <string>

#include "game/services/i18n.h"

namespace virla {

class GameNames {
public:
    GameNames() = delete;
    // A weapon tree's oath name ("Virla de la Espada"), and what a kitten without one shows.
    static const std::map<std::string, std::string> TREES;
    static inline const std::string NO_TREE = I18n::mark("Sin virla");
    // An attribute's name ("Ataque").
    static const std::map<std::string, std::string> ATTRS;

    // An attribute's translated name (the id itself when unknown).
    static std::string attr(const std::string& id);
};

}  // namespace virla
