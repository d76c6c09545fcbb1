#pragma once
// The list of active quests under the minimap: each quest's name and its kill count or
// the hint to go back to its giver. It opens the quest log on "quests".
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace virla {

class Label;

class QuestTracker : public Control {
public:
    static constexpr float WIDTH = 224.0f;
    explicit QuestTracker(std::string name = "QuestTracker");

    void refresh();
    // Touch play: the list moves left, clear of the touch buttons on the right side of a
    // screen `screen_height` pixels high.
    void make_room_for_touch(float screen_height);
    // The texts of the lines, top to bottom.
    std::vector<std::string> line_texts() const;
    // Opens the quest dialog of the giver with that id among the interactables (false when
    // none has it).
    bool open_giver(const std::string& giver_id);

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;

private:
    void place_();

    float touch_screen_ = 0.0f;  // the screen's height in touch play, else 0
};

}  // namespace virla
