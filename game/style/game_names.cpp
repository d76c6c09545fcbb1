/*
 * Holds the Spanish names of weapon trees and attributes by id, marked for translation but not yet
 * translated; attr looks up an attribute and translates it at the time of the call.
 */
#include "game/style/game_names.h"

namespace virla {

const std::map<std::string, std::string> GameNames::TREES = {
    {"blade", I18n::mark("Virla de la Espada")},
    {"bow", I18n::mark("Virla del Arco")},
    {"staff", I18n::mark("Virla del Báculo")},
    {"axe", I18n::mark("Virla del Hacha")},
};

// Code that reads this table directly gets the source text and has to pass it through I18n::t, as
// attr does.
const std::map<std::string, std::string> GameNames::ATTRS = {
    {"str", I18n::mark("Ataque")}, {"def", I18n::mark("Defensa")}, {"agi", I18n::mark("Agilidad")},
    {"vit", I18n::mark("Vida")},   {"ene", I18n::mark("Magia")},
};

std::string GameNames::attr(const std::string& id) {
    auto it = ATTRS.find(id);
    return it != ATTRS.end() ? I18n::t(it->second) : id;
}

}  // namespace virla
