#pragma once
// The list of active quests under the minimap: each quest's name and its kill count or
// the hint to go back to its giver. It opens the quest log on "quests".
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace virla {

class Label;

class QuestTracker : public Control {
public:
    static constexpr float WIDTH = 224.0f;
    // The quest dialog sets these: toggling the log, and opening a giver's dialog by id
    // (false when no giver has it).
    static inline std::function<void()> toggle_log;
    static inline std::function<bool(const std::string&)> open_giver;

    explicit QuestTracker(std::string name = "QuestTracker");

    void refresh();
    // The texts of the lines, top to bottom.
    std::vector<std::string> line_texts() const;

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;
};

}  // namespace virla
