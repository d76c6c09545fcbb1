/*
 * Shows quests either as one giver's offer or, without a giver, as the player's log. Both modes
 * turn the character's quest state into a flat list of entries, from which rebuild makes labels
 * and buttons. Button presses change the quest state, and the resulting signals queue a fresh
 * rebuild instead of editing the list in place. One weak reference tracks the dialog on show, so
 * opening another closes it first. Each frame, process fits the scroll area to the list and closes
 * a giver's dialog when the giver vanishes or the player walks off.
 */
#include "game/ui/quest_dialog.h"

#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/rules/character_state.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/ui/guide_pages.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"

namespace virla {

namespace {

// A line of the list that belongs to no quest.
QuestDialog::Entry loose_entry(const std::string& text, int size, Color color) {
    // A loose line carries its text in the status field, the one rebuild reads for such entries,
    // and leaves the quest id empty.
    QuestDialog::Entry e;
    e.loose = true;
    e.status = text;
    e.size = size;
    e.status_color = color;
    return e;
}

WeakRef<QuestDialog> g_shown;

// The pointer is borrowed from the game state and can be null, so callers fetch it again for each
// action and check it.
CharacterState* character() { return GameState::instance ? GameState::instance->character.get() : nullptr; }

std::string giver_label(const QuestGiverDef& g) { return strf("%s (%s)", {g.name, g.title}); }

}  // namespace

QuestDialog* QuestDialog::shown() { return g_shown.get(); }

// The giver is held weakly, and had_giver_ remembers that there was one. This lets process tell a
// log, which never had a giver, from a dialog whose giver has been freed. The id is copied so that
// quest lookups do not need the node.
QuestDialog::QuestDialog(QuestGiver* giver) : WindowLayer("QuestDialog", LAYER) {
    cancel_pass = CancelPass::NONE;
    if (giver) {
        giver_ = giver;
        had_giver_ = true;
        giver_id_ = giver->giver_id;
    }
}

// A null giver opens the log, with `near` serving only to find the scene tree. The previous dialog
// is closed even when no tree is found and nothing new opens.
QuestDialog* QuestDialog::open_for(QuestGiver* giver, Node* near) {
    close_open();
    Node* from = giver ? static_cast<Node*>(giver) : near;
    SceneTree* tree = from ? from->tree() : SceneTree::current();
    if (!tree) return nullptr;
    Node* parent = tree->current_scene() ? tree->current_scene() : tree->root();
    auto* d = parent->add_child(std::make_unique<QuestDialog>(giver));
    g_shown = d;
    return d;
}

// Closes only an open log. If a giver's dialog is showing, open_for closes it and puts the log in
// its place.
void QuestDialog::toggle_log(Node* near) {
    QuestDialog* d = g_shown.get();
    if (d && d->is_log() && !d->closing_) {
        close_open();
        return;
    }
    open_for(nullptr, near);
}

// The signal is static and the connection outlives any single dialog, so the flag keeps a repeated
// call from connecting twice and opening two dialogs per request.
void QuestDialog::listen_to_givers() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    QuestGiver::dialog_requested.connect([](QuestGiver* giver) { open_for(giver); });
}

void QuestDialog::close_open() {
    if (QuestDialog* d = g_shown.get()) d->close_dialog();
}

// Can be reached from the title bar, the cancel key, process and close_open, so closing_ lets only
// the first call through. The shared reference is cleared only if it still points here, which
// leaves a newer dialog's reference alone. Freeing is queued because the caller may be one of this
// dialog's own buttons.
void QuestDialog::close_dialog() {
    if (closing_) return;
    closing_ = true;
    close();
    if (g_shown.get() == this) g_shown.reset();
    queue_free();
}

void QuestDialog::ready() {
    Control* r = root();
    r->set_theme(UiTheme::theme());
    auto* center = r->make_child<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* panel = center->make_child<PanelContainer>("Panel");
    panel->set_custom_minimum_size({WIDTH, 0.0f});
    auto* column = panel->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    std::string title, hint;
    if (is_log()) {
        title = I18n::t("Misiones");
        hint = strf("[%s]", {GuidePages::key_name("quests", "J")});
    } else {
        // The id stands in as the title when the registry does not know the giver.
        title = giver_id_;
        if (const DataRegistry* data = DataRegistry::instance)
            if (auto g = data->quest_givers.get(giver_id_)) title = g->name + " · " + g->title;
    }
    column->add_child(UiTheme::title_bar(title, hint, [this] { close_dialog(); }));
    scroll_ = column->make_child<ScrollContainer>("Scroll");
    scroll_->set_horizontal_mode(ScrollContainer::ScrollMode::DISABLED);
    scroll_->set_custom_minimum_size({WIDTH - 24.0f, 0.0f});
    list_ = scroll_->make_child<VBoxContainer>("List");
    list_->set_separation(14);
    list_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // Both signals can change what is on offer: a quest moves to another state, or a new level
    // unlocks some. They queue the rebuild, as they can fire in the middle of a button press.
    if (EventBus* bus = EventBus::instance) {
        bus->quests_changed.connect(this, [this] { rebuild_later_(); });
        bus->level_up.connect(this, [this](int64_t) { rebuild_later_(); });
    }
    rebuild();
    open();
    UiTheme::play("click");
}

// A boss goal names only the boss and has no counter. Other goals add progress while the quest is
// active, capped at the target: 7 kills for a quest of 5 read (5/5). An unknown mob is shown by
// its id.
std::string QuestDialog::goal_text(const QuestDef& q, const CharacterState& c) {
    const DataRegistry* data = DataRegistry::instance;
    auto mob = data ? data->mobs.get(q.mob) : nullptr;
    if (q.boss) return strf(I18n::t("Objetivo: %s (jefe)"), {mob ? mob->boss_name : q.mob});
    std::string text = strf(I18n::t("Objetivo: %d × %s"), {q.count, mob ? mob->name : q.mob});
    if (c.quests.is_active(q.id)) text += strf(" (%d/%d)", {std::min(c.quests.progress(q.id), q.count), q.count});
    return text;
}

// The XP shown is the result of Formulas::quest_xp for the quest's level, not the raw reward_xp.
std::string QuestDialog::reward_text(const QuestDef& q) {
    const DataRegistry* data = DataRegistry::instance;
    std::vector<std::string> parts;
    if (data) parts.push_back(strf("%d XP", {Formulas::quest_xp(*data->progression, q.reward_xp, q.level)}));
    if (q.reward_gold > 0) parts.push_back(strf(I18n::t("%d de oro"), {q.reward_gold}));
    for (const Json& r : q.reward_items) {
        // Reward items are loose JSON, so entries without a text id, or with an id the registry
        // lacks, are skipped without a message.
        if (!data || !r.is_object() || !r.contains("id") || !r["id"].is_string()) continue;
        auto item = data->items.get(r["id"].get<std::string>());
        if (!item) continue;
        // A missing or non-numeric count means 1, and the "×" suffix appears only above that: a
        // count of 3 gives "name ×3", a count of 1 just "name".
        const int64_t count = r.contains("count") && r["count"].is_number() ? r["count"].get<int64_t>() : 1;
        parts.push_back(count > 1 ? strf("%s ×%d", {item->name, count}) : item->name);
    }
    return strf(I18n::t("Recompensa: %s"), {join(parts, " · ")});
}

// Lists quests to hand in first, then those under way, then those to accept. The registry is used
// unchecked here and in log_entries_, because entries has already tested it.
std::vector<QuestDialog::Entry> QuestDialog::giver_entries_(const CharacterState& c) const {
    const DataRegistry* data = DataRegistry::instance;
    std::vector<Entry> out;
    auto entry = [&](const QuestDef& q, const std::string& body, const std::string& status, Color color,
                     const std::string& action, const std::string& button) {
        out.push_back({q.id, q.name, body, status, color, reward_text(q), action, button});
    };
    for (const auto& q : c.quests.ready_for(data->quests, giver_id_))
        entry(*q, q->done_text, I18n::t("¡Cumplida!"), UiTheme::TEXT_GOOD, "turn_in", I18n::t("Entregar"));
    // Quests under way get an empty action, so rebuild gives them no button.
    for (const auto& q : c.quests.taken_from(data->quests, giver_id_))
        if (!c.quests.is_complete(*q)) entry(*q, q->text, goal_text(*q, c), UiTheme::INK_SOFT, "", "");
    for (const auto& q : c.quests.available(data->quests, giver_id_, c.level))
        entry(*q, q->text, goal_text(*q, c), UiTheme::INK_SOFT, "accept", I18n::t("Aceptar"));
    auto loose = [&](const std::string& text, int size, Color color) { out.push_back(loose_entry(text, size, color)); };
    // This test has to come before the upcoming line is added, since that line would make the list
    // non-empty and suppress the message.
    if (out.empty()) loose(I18n::t("Por ahora no tengo misiones para vos. Volvé más adelante."), 16, UiTheme::INK);
    if (auto next = c.quests.upcoming(data->quests, giver_id_, c.level))
        loose(strf(I18n::t("Más adelante, en el nivel %d: %s"), {next->level, next->name}), 13, UiTheme::TEXT_MUTED);
    return out;
}

// Walks the whole registry and keeps the active quests, so the log follows the registry's order
// and not the order of acceptance.
std::vector<QuestDialog::Entry> QuestDialog::log_entries_(const CharacterState& c) const {
    const DataRegistry* data = DataRegistry::instance;
    std::vector<Entry> out;
    for (const auto& [id, q] : data->quests) {
        if (!c.quests.is_active(id)) continue;
        std::string where;
        if (auto g = data->quest_givers.get(q->giver)) where = strf(I18n::t("Entregala a %s (%s)"), {g->name, g->title});
        // Action and button stay empty unless the quest is unfinished: a completed quest shows
        // where to hand it in and cannot be dropped from the log.
        Entry e{id, q->name, "", "", UiTheme::INK_SOFT, reward_text(*q)};
        if (c.quests.is_complete(*q)) {
            e.status = I18n::t("¡Cumplida!") + " " + where;
            e.status_color = UiTheme::TEXT_GOOD;
        } else {
            e.status = goal_text(*q, c) + "\n" + where;
            e.action = "abandon";
            // The label asks for confirmation on the one quest whose first press abandon has
            // recorded.
            e.button = pending_ == id ? I18n::t("¿La dejás? Sí, dejarla") : I18n::t("Dejar");
        }
        out.push_back(e);
    }
    auto loose = [&](const std::string& text, int size, Color color) { out.push_back(loose_entry(text, size, color)); };
    if (out.empty())
        loose(I18n::t("No tenés misiones. Los guardias de las salidas de la aldea dan misiones: buscá el ! dorado arriba de su nombre."),
              15, UiTheme::INK);
    std::vector<std::string> givers;
    for (const auto& [gid, g] : data->quest_givers)
        if (!c.quests.available(data->quests, gid, c.level).empty()) givers.push_back(giver_label(*g));
    if (!givers.empty())
        loose(strf(I18n::t("Tienen misiones para tu nivel: %s"), {join(givers, ", ")}), 13, UiTheme::TEXT_MUTED);
    // Counts over the registry's quests, so a finished id that is no longer defined does not raise
    // the number above the total.
    int64_t done = 0;
    for (const auto& [id, q] : data->quests)
        if (c.quests.is_done(id)) ++done;
    loose(strf(I18n::t("Entregadas: %d de %d"), {done, static_cast<int64_t>(data->quests.size())}), 13, UiTheme::TEXT_MUTED);
    return out;
}

// With no character or no registry the list is empty, without even the loose lines.
std::vector<QuestDialog::Entry> QuestDialog::entries() const {
    const CharacterState* c = character();
    if (!c || !DataRegistry::instance) return {};
    return is_log() ? log_entries_(*c) : giver_entries_(*c);
}

// A button may be the one asking: the list is rebuilt once its press is over.
void QuestDialog::rebuild_later_() {
    // Requests that arrive before the deferred call runs share one rebuild. The flag drops before
    // rebuild starts, so a request made during it queues another pass.
    if (rebuild_queued_) return;
    rebuild_queued_ = true;
    call_deferred([this] {
        rebuild_queued_ = false;
        rebuild();
    });
}

// Children are freed at once, which is why code running inside a button's press must go through
// rebuild_later_. The button list points into those children and is cleared with them.
void QuestDialog::rebuild() {
    if (!list_) return;
    while (list_->child_count() > 0) list_->child(0)->free_now();
    buttons_.clear();
    const float wrap = WIDTH - 40.0f;
    auto label = [&](Control* parent, const std::string& text, int size, Color color) {
        auto* l = parent->make_child<Label>("Line", text);
        l->set_autowrap(true);
        l->set_custom_minimum_size({wrap, 0.0f});
        l->set_font_size(size);
        l->set_font_color(color);
        return l;
    };
    for (const Entry& e : entries()) {
        if (e.loose) {
            label(list_, e.status, e.size, e.status_color);
            continue;
        }
        auto* block = list_->make_child<VBoxContainer>("Entry_" + e.quest_id);
        block->set_separation(3);
        label(block, e.name, 19, UiTheme::WOOD_DARK);
        if (!e.body.empty()) label(block, e.body, 15, UiTheme::INK);
        label(block, e.status, 14, e.status_color);
        label(block, e.reward, 14, UiTheme::TEXT_GOLD);
        if (!e.action.empty()) {
            auto* row = block->make_child<HBoxContainer>("Row");
            row->set_alignment(BoxContainer::Alignment::END);
            auto* b = row->make_child<Button>("Action", e.button);
            b->set_focus_mode(FocusMode::NONE);
            // The id and action are copied into the handler, since the entries are a temporary
            // list that ends with this loop.
            const std::string id = e.quest_id, action = e.action;
            b->pressed.connect(this, [this, id, action] {
                if (action == "accept") accept(id);
                else if (action == "turn_in") turn_in(id);
                else abandon(id);
            });
            buttons_.emplace_back(id, b);
        }
    }
    // Holds off measuring until process next runs; that call counts down to 0 and sets the scroll
    // height in the same pass.
    size_frames_ = 1;
}

// Returns null for a quest that is not listed or whose entry has no button.
Button* QuestDialog::button_for(const std::string& quest_id) const {
    for (const auto& [id, b] : buttons_)
        if (id == quest_id) return b;
    return nullptr;
}

// The quest state has the last word: when its accept refuses, nothing is logged, signalled or
// saved.
void QuestDialog::accept(const std::string& quest_id) {
    CharacterState* c = character();
    auto q = DataRegistry::instance ? DataRegistry::instance->quests.get(quest_id) : nullptr;
    if (!c || !q || !c->quests.accept(*q)) return;
    log::info(strf("[quest] aceptada %s", {quest_id}));
    UiTheme::play("click");
    // With an event bus the list refreshes through the quests_changed connection made in ready;
    // the direct call covers running without one.
    if (EventBus::instance) EventBus::instance->quests_changed.emit();
    else rebuild_later_();
    if (GameState::instance) GameState::instance->save_game();
}

// The player's combat part does the hand-in, so this needs a Player in the tree. The giver
// celebrates only on success and if it still exists.
void QuestDialog::turn_in(const std::string& quest_id) {
    auto q = DataRegistry::instance ? DataRegistry::instance->quests.get(quest_id) : nullptr;
    SceneTree* t = tree();
    auto* p = t ? dynamic_cast<Player*>(t->first_node_in_group("player")) : nullptr;
    if (!q || !p || !p->combat) return;
    if (p->combat->turn_in_quest(*q))
        if (QuestGiver* g = giver_.get()) g->celebrate();
}

// Takes two presses on the same quest. The first stores its id and rebuilds with the confirming
// label; the second drops it. Pressing A, then B only moves the question to B, and a further press
// on B abandons B while A stays active.
void QuestDialog::abandon(const std::string& quest_id) {
    if (pending_ != quest_id) {
        pending_ = quest_id;
        rebuild_later_();
        return;
    }
    pending_.clear();
    CharacterState* c = character();
    if (!c) return;
    c->quests.abandon(quest_id);
    log::info(strf("[quest] dejada %s", {quest_id}));
    UiTheme::play("click");
    if (EventBus::instance) EventBus::instance->quests_changed.emit();
    else rebuild_later_();
    if (GameState::instance) GameState::instance->save_game();
}

void QuestDialog::process(double) {
    if (closing_) return;
    // The list's height settles once its lines have wrapped; the scroll area follows it.
    if (size_frames_ > 0) --size_frames_;
    if (scroll_ && list_ && size_frames_ == 0) {
        // Short lists shrink the dialog to fit, and longer ones stop at MAX_LIST_HEIGHT and
        // scroll. The half-pixel tolerance avoids setting a new size every frame over rounding
        // noise.
        const float h = std::min(list_->combined_minimum_size().y, MAX_LIST_HEIGHT);
        if (std::abs(scroll_->custom_minimum_size().y - h) > 0.5f) scroll_->set_custom_minimum_size({WIDTH - 24.0f, h});
    }
    // The log belongs to no place in the world, so the distance checks below do not apply to it.
    if (!had_giver_) return;
    QuestGiver* g = giver_.get();
    if (!g) {
        close_dialog();
        return;
    }
    SceneTree* t = tree();
    auto* p = t ? dynamic_cast<Node3D*>(t->first_node_in_group("player")) : nullptr;
    // WALK_AWAY adds slack beyond the giver's reach, so a player who opened the dialog at the edge
    // does not lose it with one small step. Without a player in the tree the dialog stays open.
    if (p && glm::length(p->global_position() - g->global_position()) > g->reach() + WALK_AWAY) close_dialog();
}

void QuestDialog::unhandled_input(InputEvent& event) {
    if (is_open() && !closing_ && is_cancel(event) && event.pressed) {
        close_dialog();
        // The tree can still be reached after close_dialog because the node is only queued for
        // freeing.
        if (tree()) tree()->set_input_as_handled();
    }
}

}  // namespace virla
