#include "game/services/debug_overlay.h"

namespace virla {

std::vector<std::pair<std::string, std::string>>& DebugOverlay::table_() {
    static std::vector<std::pair<std::string, std::string>> table;
    return table;
}

void DebugOverlay::store_(const std::string& name, const std::string& text) {
    for (auto& entry : table_())
        if (entry.first == name) {
            entry.second = text;
            return;
        }
    table_().emplace_back(name, text);
}

std::string DebugOverlay::value(const std::string& name) {
    for (const auto& entry : table_())
        if (entry.first == name) return entry.second;
    return "";
}

const std::vector<std::pair<std::string, std::string>>& DebugOverlay::values() { return table_(); }

}  // namespace virla
