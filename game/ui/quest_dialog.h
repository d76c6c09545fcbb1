#pragma once
// One window with two faces: a quest giver's dialog (quests to hand in, under way,
// on offer, and a glimpse of the next one) and, without a giver, the quest log
// (active quests with their goal and where to hand them in, abandoning with a
// second click, the givers with quests for the player's level, the tally).
#include <string>
#include <vector>

#include "engine/scene/weak_ref.h"
#include "engine/ui/window.h"

namespace virla {

class CharacterState;
class QuestDef;
class QuestGiver;
class ScrollContainer;
class VBoxContainer;
class Button;

class QuestDialog : public WindowLayer {
public:
    static constexpr int LAYER = 20;
    static constexpr float WIDTH = 520.0f;
    static constexpr float MAX_LIST_HEIGHT = 460.0f;
    static constexpr float WALK_AWAY = 3.0f;

    // One line of the list: an entry (quest name, body, status, reward, button) or
    // a loose line (only `status`, with its size).
    struct Entry {
        std::string quest_id;
        std::string name;
        std::string body;
        std::string status;
        Color status_color{1.0f};
        std::string reward;
        std::string action;  // "turn_in", "accept", "abandon" or ""
        std::string button;
        bool loose = false;
        int size = 14;
    };

    static QuestDialog* shown();
    // Opens a giver's dialog (null giver: the log) in the running scene of the giver or of `near`.
    static QuestDialog* open_for(QuestGiver* giver, Node* near = nullptr);
    static void toggle_log(Node* near);
    static void close_open();
    // Opens a giver's dialog whenever a quest giver asks for it (connect once at start).
    static void listen_to_givers();

    explicit QuestDialog(QuestGiver* giver = nullptr);
    bool is_log() const { return !giver_id_.empty() ? false : true; }
    const std::string& giver_id() const { return giver_id_; }
    const std::string& pending_abandon() const { return pending_; }

    // The list as it would be built now.
    std::vector<Entry> entries() const;
    static std::string goal_text(const QuestDef& quest, const CharacterState& character);
    static std::string reward_text(const QuestDef& quest);

    // The button actions.
    void accept(const std::string& quest_id);
    void turn_in(const std::string& quest_id);
    void abandon(const std::string& quest_id);
    void rebuild();
    void close_dialog();
    Button* button_for(const std::string& quest_id) const;
    VBoxContainer* list() const { return list_; }
    // For a dialog built outside the world (tests, captures).
    void set_giver_id(const std::string& id) { giver_id_ = id; }

protected:
    void ready() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    void rebuild_later_();
    std::vector<Entry> giver_entries_(const CharacterState& c) const;
    std::vector<Entry> log_entries_(const CharacterState& c) const;

    WeakRef<QuestGiver> giver_;
    bool had_giver_ = false;
    std::string giver_id_;
    std::string pending_;
    ScrollContainer* scroll_ = nullptr;
    VBoxContainer* list_ = nullptr;
    std::vector<std::pair<std::string, Button*>> buttons_;
    int size_frames_ = 0;
    bool closing_ = false;
    bool rebuild_queued_ = false;
};

}  // namespace virla
