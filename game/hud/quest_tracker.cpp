/*
 * Rebuilds its list of labels from scratch whenever the bus reports a change in quests or
 * character, so no line is ever updated in place. refresh() reads the active quests from the
 * character and their definitions from the data registry, then calls place_(), because the list's
 * height decides how far left it must move in touch play. The column named Lines, made in ready(),
 * is found by name each time, and methods called before it exists do without it. Quest dialogs are
 * opened through QuestDialog, by key or by giver id.
 */
#include "game/hud/quest_tracker.h"

#include <algorithm>

#include "core/defs/mob_def.h"
#include "core/defs/quest_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "engine/input/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/style/hud_kit.h"
#include "game/hud/minimap.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/ui/quest_dialog.h"
#include "game/ui/touch_controls.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"

namespace virla {

QuestTracker::QuestTracker(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchor(SIDE_LEFT, 1.0f);
    set_anchor(SIDE_RIGHT, 1.0f);
    set_offset(SIDE_LEFT, -8.0f - WIDTH);
    set_offset(SIDE_RIGHT, -8.0f);
    // Top and bottom get the same offset, so the control has no height of its own; the column
    // inside carries the lines.
    set_offset(SIDE_TOP, 6.0f + Minimap::SIZE.y + 10.0f);
    set_offset(SIDE_BOTTOM, 6.0f + Minimap::SIZE.y + 10.0f);
    set_process_unhandled_input(true);
}

void QuestTracker::make_room_for_touch(float screen_height) {
    touch_screen_ = screen_height;
    place_();
}

void QuestTracker::place_() {
    float right = 8.0f;
    if (touch_screen_ > 0.0f) {
        // Clear of every button that reaches up beside the lines.
        auto* col = dynamic_cast<Control*>(find_child("Lines"));
        // Where the list ends, plus a margin of 8. On a 720 high screen with a bottom of 300, the
        // buttons are asked about the 420 pixels below.
        const float bottom = offset(SIDE_TOP) + (col ? col->combined_minimum_size().y : 0.0f) + 8.0f;
        right += TouchControls::buttons_reach_left(touch_screen_ - bottom);
    }
    // Both sides move together, so the width stays fixed: a reach of 100 gives right 108 and left
    // -332.
    set_offset(SIDE_LEFT, -right - WIDTH);
    set_offset(SIDE_RIGHT, -right);
}

void QuestTracker::ready() {
    auto* col = make_child<VBoxContainer>("Lines");
    col->set_anchor(SIDE_RIGHT, 1.0f);
    col->set_mouse_filter(MouseFilter::IGNORE);
    col->add_theme_constant_override("separation", 1);
    if (EventBus* bus = EventBus::instance) {
        bus->quests_changed.connect(this, [this] { refresh(); });
        bus->character_changed.connect(this, [this] { refresh(); });
    }
    refresh();
    const std::string open = UiTheme::dev_arg("open");
    // The lambda copies open because it runs after ready() has returned.
    if (!open.empty())
        call_deferred([this, open] {
            if (open == "misiones") {
                QuestDialog::toggle_log(this);
            } else if (open.rfind("guardia:", 0) == 0) {
                // Cuts the 8 characters of the prefix, so guardia:abc looks for the giver abc.
                open_giver(open.substr(8));
            }
        });
}

void QuestTracker::refresh() {
    auto* col = dynamic_cast<Control*>(find_child("Lines"));
    if (!col) return;
    while (col->child_count() > 0) col->child(0)->free_now();
    CharacterState* ch = GameState::instance && GameState::instance->character ? GameState::instance->character.get() : nullptr;
    DataRegistry* data = DataRegistry::instance;
    // With no character or no data the whole tracker hides; a later refresh shows it again once
    // there are lines.
    if (!ch || !data) {
        hide();
        return;
    }
    auto add = [col](const std::string& text, int size, Color color) {
        auto* l = col->make_child<Label>("Line", text);
        UiTheme::hud_label(*l, size);
        l->set_font_color(color);
        l->set_horizontal_alignment(HAlign::RIGHT);
        l->set_autowrap(true);
        l->set_custom_minimum_size(glm::vec2(WIDTH, 0.0f));
        l->set_mouse_filter(MouseFilter::IGNORE);
    };
    for (const auto& [id, quest] : data->quests) {
        // Lines follow the order of the registry's quests, not the order in which they were
        // accepted.
        if (!quest || !ch->quests.is_active(id)) continue;
        add(I18n::t(quest->name), 15, UiTheme::GOLD);
        if (ch->quests.is_complete(*quest)) {
            // A giver missing from the data is shown by its raw id; the mob below is treated the
            // same way.
            auto giver = data->quest_givers.get(quest->giver);
            add(strf(I18n::t("Cumplida: volvé con %s"), {giver ? I18n::t(giver->name) : quest->giver}), 13,
                UiTheme::HUD_TEXT);
        } else {
            auto mob = data->mobs.get(quest->mob);
            std::string who = quest->mob;
            if (mob) who = I18n::t(quest->boss && !mob->boss_name.empty() ? mob->boss_name : mob->name);
            // Capped for display: 12 kills of 10 would read 10/10.
            const int64_t done = std::min(ch->quests.progress(id), quest->count);
            add(strf("%s: %d/%d", {who, std::to_string(done), std::to_string(quest->count)}), 13, UiTheme::HUD_TEXT);
        }
    }
    set_visible(col->child_count() > 0);
    // Last, since place_() measures the lines just added.
    place_();
}

std::vector<std::string> QuestTracker::line_texts() const {
    std::vector<std::string> out;
    if (Node* col = find_child("Lines"))
        for (const auto& c : col->children())
            if (auto* l = dynamic_cast<Label*>(c.get())) out.push_back(l->text());
    return out;
}

void QuestTracker::unhandled_input(InputEvent& event) {
    if (!event.is_action_pressed("quests")) return;
    // Marked only once the action matches, so other input passes through untouched.
    event.consumed = true;
    QuestDialog::toggle_log(this);
}

bool QuestTracker::open_giver(const std::string& giver_id) {
    SceneTree* t = tree();
    if (!t) return false;
    // The first giver with the id decides the result: false if its dialog does not open, even if
    // another shares the id.
    for (Node* n : t->nodes_in_group("interactables"))
        if (auto* giver = dynamic_cast<QuestGiver*>(n); giver && giver->giver_id == giver_id)
            return QuestDialog::open_for(giver, this) != nullptr;
    return false;
}

}  // namespace virla
