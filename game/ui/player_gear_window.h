#pragma once
// The read-only view of another player's gear: the same paper doll as the
// inventory window with full item tooltips, and a short summary of level,
// attributes and talent paths.
#include <map>
#include <string>

#include "core/rules/character_state.h"
#include "engine/ui/window.h"

namespace virla {

class ItemTooltip;
class RemotePlayer;
class RichTextLabel;

class InspectWindow : public WindowLayer {
public:
    static constexpr int LAYER = 6;

    // The one window (null before the first use or after it left the tree).
    static InspectWindow* instance();
    // Opens the view of that player's gear in the running scene (nothing without a
    // character record). `near` finds the scene tree.
    static InspectWindow* show_for(Node* near, const std::string& shown_name, const CharacterPtr& character);
    // The remote player's own record, when the session sent one.
    static InspectWindow* show_for(RemotePlayer* remote, const CharacterPtr& character);

    InspectWindow();
    void build_for(const std::string& shown_name, const CharacterPtr& character);
    void close_view();

    Control* cell(const std::string& slot) const;
    ItemTooltip* tooltip() const { return tooltip_; }
    void show_tooltip(const std::string& slot);
    RichTextLabel* summary() const { return summary_; }
    const std::string& shown_name() const { return name_; }
    // The three summary lines.
    static std::string summary_text(const CharacterState& character);

protected:
    // A window placed in the scene becomes the one window when none is in use.
    void enter_tree() override;
    void unhandled_input(InputEvent& event) override;

private:
    Control* panel_ = nullptr;
    ItemTooltip* tooltip_ = nullptr;
    RichTextLabel* summary_ = nullptr;
    std::map<std::string, Control*> cells_;
    CharacterPtr character_;
    std::string name_;
};

}  // namespace virla
