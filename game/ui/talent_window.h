#pragma once
// The talent window: the oath chooser, one drawn tree of talent nodes per weapon tree
// with a tooltip for every node, and the techniques page where skills go on the five
// skill keys of each tree. The rules live in CharacterState and Talents; the window
// shows their state, calls them and turns their result codes into messages.
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/window.h"

namespace virla {

class BaseButton;
class Label;
class Button;
class CharacterState;
class CharacterWindow;
class Player;
class RichTextLabel;
class SceneTree;
class ScrollContainer;
class TalentNodeDef;
class TalentTreeDef;
class TextureRect;
class VBoxContainer;
struct DragData;
struct ItemDef;
struct ProgressionConfig;
struct SkillDef;
class ItemTooltip;

class TalentWindow : public WindowLayer {
public:
    static constexpr int LAYER = 5;
    static constexpr float WIDTH = 500.0f;
    static constexpr float EDGE = 12.0f;
    static constexpr float GAP = 10.0f;
    static constexpr float TOP = 112.0f;
    static constexpr float NODE = 40.0f;
    static constexpr float ROW = 44.0f;
    static constexpr float HEADER = 46.0f;
    static constexpr std::array<float, 4> COLUMN_X = {112.0f, 190.0f, 318.0f, 396.0f};
    static constexpr float ROOT_X = 254.0f;
    static constexpr float CANVAS_W = 476.0f;
    static constexpr float CANVAS_H = 310.0f;
    static inline const Color LEARNED{0.96f, 0.66f, 0.12f, 1.0f};
    static inline const Color AVAILABLE{0.33f, 0.64f, 0.25f, 1.0f};
    static inline const Color LINE_ON{0.86f, 0.6f, 0.16f, 0.95f};
    static inline const Color LINE_OFF{0.55f, 0.45f, 0.32f, 0.45f};
    static inline const Color DIMMED{0.55f, 0.52f, 0.5f, 0.55f};
    // Effect key -> phrase (marked); keys of PERCENT_EFFECTS show their value × 100.
    static const std::map<std::string, std::string> EFFECT_TEXT;
    static const std::set<std::string> PERCENT_EFFECTS;
    // Path unlock -> sentence (marked), %s the path's name.
    static const std::map<std::string, std::string> UNLOCK_TEXTS;
    // The drag type of a skill; its value is a Json {"skill": id, "tree": tree id}.
    static constexpr const char* SKILL_DRAG = "skill";

    TalentWindow();

    WeakRef<Player> player;
    // The character window beside it: its `toggled` places this window again.
    void set_beside(CharacterWindow* window);

    void open();
    void close();
    void toggle() { is_open() ? close() : open(); }
    void open_skills();

    // ---- the rules' texts
    static std::vector<std::string> describe(const TalentNodeDef& node, const CharacterState& character);
    static std::string effects_text(const TalentNodeDef& node, int rank);
    static std::string _num(double value);
    static std::string and_list(const std::vector<std::string>& parts);
    static bool can_drop_skill(const Json& data, const std::string& tree);
    static bool can_drop_skill(const DragData& data, const std::string& tree);
    static std::string technique_info(const SkillDef& skill, const CharacterState& character,
                                      const std::string& tree = "");
    static std::string technique_source(const SkillDef& skill);
    static std::shared_ptr<ItemDef> technique_item(const std::string& skill_id);
    static std::string of_mob(const std::string& name);
    // The message of a refusal code of learn_talent for that node.
    static std::string refusal(const std::string& code, const TalentNodeDef& node);

    // ---- actions (what the controls do)
    // Buys one rank of a node (a node box's left press, a card's "Elegir").
    void buy(const TalentNodeDef& node);
    void show_tree(const std::string& tree);
    void show_techniques();
    // A skill dropped on a key, or Ctrl with a number: "" on success, else the refusal.
    std::string put_skill(int key, const SkillDef& skill, const std::string& tree);
    // A row's key button.
    void key_button(int key, const SkillDef& skill, const std::string& tree);
    // A right press on a key strip icon.
    void empty_key(const std::string& tree, int key);
    void refresh();

    // ---- state and controls (tests and capture scenes)
    const std::string& shown_tree() const { return tree_; }
    bool browsing() const { return browsing_; }
    bool showing_techniques() const { return showing_techniques_; }
    const std::string& tech_tree() const { return tech_tree_; }
    void set_tech_tree(const std::string& tree);
    Control* panel() const { return panel_; }
    Control* chooser() const { return chooser_; }
    Control* tree_page() const { return tree_page_; }
    Control* techniques_page() const { return tech_page_; }
    Control* node_box(const std::string& node_id) const;
    Button* choose_button(const std::string& tree) const;
    Button* view_button(const std::string& tree) const;
    Label* points_label() const { return points_; }
    Label* depth_label(int depth) const { return depth_labels_[static_cast<std::size_t>(depth - 1)]; }
    Label* header_label(int index) const { return headers_[static_cast<std::size_t>(index)]; }
    ItemTooltip* tooltip() const { return tooltip_; }
    // Shows a node's tooltip at the node box (pinned when asked, for screenshots).
    void show_node_tooltip(const std::string& node_id, bool pin = false);
    // The rows shown now, in list order: (section key or "row", skill id or section label).
    std::vector<std::pair<std::string, std::string>> visible_list() const;
    Control* row(const std::string& tree, const std::string& skill_id) const;
    BaseButton* row_key(const std::string& tree, const std::string& skill_id, int key) const;
    TextureRect* strip_icon(const std::string& tree, int key) const;
    // The row the mouse is over (Ctrl with a number uses it).
    void hover_row(const std::string& tree, const std::string& skill_id);
    DragData drag_row(const std::string& tree, const std::string& skill_id);

protected:
    void ready() override;
    void input(InputEvent& event) override;
    void unhandled_input(InputEvent& event) override;

private:
    struct Row {
        const SkillDef* skill;
        std::string tree;
        Control* control;
        TextureRect* icon;
        Label* title;
        RichTextLabel* info;
        std::array<BaseButton*, 5> keys;
        int order;
    };
    struct Head {
        Control* head;
        std::array<TextureRect*, 5> strip;
    };

    void build_();
    void apply_launch_args_();
    SceneTree* tree_ptr_() const;
    void build_chooser_(VBoxContainer* column);
    void build_tree_page_(VBoxContainer* column);
    void build_techniques_(VBoxContainer* column);
    void place_();
    void refresh_tree_();
    void refresh_techniques_();
    void draw_connectors_(Canvas& canvas);
    void say_(const std::string& text);
    void node_hover_(const std::string& node_id, bool entered);
    void row_hover_(Row* row, bool entered);
    const ProgressionConfig* cfg_() const;
    CharacterState* character_() const;

    bool built_ = false;
    std::string tree_ = "blade";
    bool browsing_ = false;
    bool showing_techniques_ = false;
    std::string tech_tree_ = "blade";
    const SkillDef* hovered_skill_ = nullptr;
    std::string hovered_tree_;
    WeakRef<CharacterWindow> beside_;

    Control* panel_ = nullptr;
    Label* points_ = nullptr;
    Label* sworn_ = nullptr;
    Button* back_ = nullptr;
    Control* chooser_ = nullptr;
    Control* tree_page_ = nullptr;
    Control* tech_page_ = nullptr;
    Control* canvas_ = nullptr;
    Label* mastery_ = nullptr;
    Label* hint_ = nullptr;
    std::map<std::string, BaseButton*> tree_tabs_;
    BaseButton* tech_tab_ = nullptr;
    std::map<std::string, Control*> nodes_;
    std::array<Label*, 5> depth_labels_{};
    std::array<Label*, 2> headers_{};
    Label* oath_row_ = nullptr;
    std::map<std::string, Button*> choose_;
    std::map<std::string, Button*> view_;
    ItemTooltip* tooltip_ = nullptr;

    VBoxContainer* list_ = nullptr;
    std::map<std::string, BaseButton*> filters_;
    std::map<std::string, Head> heads_;
    std::vector<Row> rows_;
    std::map<std::string, Label*> sections_;
};

}  // namespace virla
