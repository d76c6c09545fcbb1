#pragma once
// The guide book's pages. For now the class-wide name of the key bound to an action,
// which other windows show in their hints.
#include <string>

namespace virla {

class GuidePages {
public:
    // The display name of the first input bound to the action: its key (a name from
    // the table of special keys, else the system's key name) or its mouse button
    // ("Botón" for one without a name). The fallback when the action is missing or
    // has nothing bound, or the action's own name when the fallback is empty.
    static std::string key_name(const std::string& action, const std::string& fallback = "");
};

}  // namespace virla
