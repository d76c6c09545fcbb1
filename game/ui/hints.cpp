/*
 * Shows short first-steps hints one after another in a toast at the top of the screen, each once
 * until reset. Game signals, a timed check around the player and a watch on dropped loot all call
 * fire(), which drops hints already seen, records new ones in the settings file and queues them.
 * show_next_() takes one from the queue and runs a tween whose last step calls it again, until the
 * queue is empty. Nothing is watched until start() has found a running game and loaded the seen
 * ids.
 */
#include "game/ui/hints.h"

#include <filesystem>

#include <glm/geometric.hpp>

#include "art/art_registry.h"
#include "core/defs/item_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/config_file.h"
#include "engine/platform/platform.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/rich_text.h"
#include "game/mobs/mob.h"
#include "game/player/interactable.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/settings.h"
#include "game/ui/guide_pages.h"
#include "game/style/ui_theme.h"
#include "game/world/interactables.h"
#include "game/world/loot_drop.h"
#include "game/world/shader_warmup.h"

namespace virla {

std::string FirstSteps::SETTINGS() {
    // The file the settings service reads and writes, when it runs.
    if (Settings::instance && !Settings::instance->path.empty()) return Settings::instance->path;
    return Settings::PATH();
}

// A hint counts as seen when its key exists in the section; the stored value is not read.
std::set<std::string> FirstSteps::seen_hints(const std::string& path) {
    const ConfigFile& file = ConfigFile::shared(path);
    std::set<std::string> out;
    for (const auto& key : file.keys(SECTION)) out.insert(key);
    return out;
}

void FirstSteps::remember_hint(const std::string& path, const std::string& id) {
    ConfigFile& file = ConfigFile::shared(path);
    file.set(SECTION, id, true);
    const std::string err = file.save();
    // A failed save is only logged. The id is already in shown_ when fire() calls this, so the
    // hint still stays away for the rest of the session.
    if (!err.empty()) log::warning(strf("[ui] no se pudo guardar %s (%s)", {path, err}));
}

void FirstSteps::forget_hints(const std::string& path) {
    ConfigFile& file = ConfigFile::shared(path);
    // With no section there is nothing to forget, and the file is not written.
    if (!file.has_section(SECTION)) return;
    file.erase_section(SECTION);
    const std::string err = file.save();
    if (!err.empty()) log::warning(strf("[ui] no se pudo guardar %s (%s)", {path, err}));
}

FirstSteps::FirstSteps() : CanvasLayer("FirstSteps", LAYER) {}

void FirstSteps::ready() { build_(); }

void FirstSteps::build_() {
    if (built_) return;
    built_ = true;
    auto* toast = make_child<PanelContainer>("Toast");
    toast->set_theme(UiTheme::theme());
    auto box = UiTheme::panel(UiTheme::PARCHMENT, UiTheme::WOOD, 14.0f, 2.0f);
    box->content_margin[SIDE_LEFT] = 10.0f;
    box->content_margin[SIDE_RIGHT] = 16.0f;
    box->content_margin[SIDE_TOP] = 8.0f;
    box->content_margin[SIDE_BOTTOM] = 8.0f;
    toast->add_theme_stylebox_override("panel", box);
    toast->set_position(glm::vec2(0.0f, TOP));
    toast->set_cursor_shape(CursorShape::POINTING_HAND);
    toast->tooltip_text = I18n::t("Clic: más en la guía");
    toast->set_mouse_filter(MouseFilter::STOP);
    toast->gui_event.connect(this, [this, toast](InputEvent& ev) {
        if (!ev.is_button_pressed(MouseButton::LEFT)) return;
        // topic_ belongs to the hint now in the toast, so the guide opens at the page for that
        // hint.
        if (EventBus::instance) EventBus::instance->guide_opened.emit(topic_);
        toast->accept_event();
    });
    auto* row = toast->make_child<HBoxContainer>("Row");
    row->set_separation(8);
    // Row, icon and text ignore the mouse so that a click anywhere on the toast reaches the
    // toast's own handler.
    row->set_mouse_filter(MouseFilter::IGNORE);
    auto* icon = row->make_child<TextureRect>("Icon", art::ArtRegistry::texture(ICON));
    icon->set_expand(true);
    icon->set_custom_minimum_size(glm::vec2(30.0f));
    icon->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    icon->set_mouse_filter(MouseFilter::IGNORE);
    text_ = row->make_child<RichTextLabel>("Text");
    text_->set_font_size(15);
    text_->add_theme_color_override("default_color", UiTheme::INK);
    text_->set_autowrap(false);
    text_->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    text_->set_mouse_filter(MouseFilter::IGNORE);
    toast->hide();
    toast_ = toast;
}

void FirstSteps::start() {
    build_();
    if (settings_path.empty()) settings_path = SETTINGS();
    const std::string only = UiTheme::dev_arg("hint");
    // A hint asked for on the command line goes straight into the queue, past fire(), so it shows
    // even if seen before and is not recorded. active_ stays false, which keeps the regular checks
    // off.
    if (!only.empty()) {
        queue_.push_back(only);
        call_deferred([this] { show_next_(); });
        return;
    }
    if (!GameState::instance || !GameState::instance->playing) return;
    // Loaded before the signals are connected and before watching_ is worked out, since both
    // depend on what was already seen.
    shown_ = seen_hints(settings_path);
    active_ = true;
    if (EventBus* bus = EventBus::instance) {
        bus->level_up.connect(this, [this](int64_t) { fire("level"); });
        bus->player_died.connect(this, [this] { died_ = true; });
        bus->player_respawned.connect(this, [this] {
            // A respawn without an earlier death gives no hint. died_ is not cleared again; fire()
            // turns down the repeats.
            if (died_) fire("death");
        });
    }
    watching_ = !shown_.count("loot") || !shown_.count("technique");
}

void FirstSteps::reset() {
    forget_hints(settings_path.empty() ? SETTINGS() : settings_path);
    shown_.clear();
    // Loot is watched again only if start() got as far as a running game. The new delay holds back
    // the next check_(), which begins with the welcome hint.
    if (active_) watching_ = true;
    check_in_ = WELCOME_AFTER;
    log::info("[ui] pistas de primeros pasos reiniciadas");
}

void FirstSteps::fire(const std::string& id) {
    if (shown_.count(id) || !GuidePages::HINTS.count(id)) return;
    // After reset() a hint may be missing from shown_ while still waiting in the queue; this keeps
    // it from being queued twice.
    for (const auto& q : queue_)
        if (q == id) return;
    // A hint is marked as seen when it is queued, not when it appears, so the repeated calls from
    // check_() stop at the first test.
    shown_.insert(id);
    remember_hint(settings_path.empty() ? SETTINGS() : settings_path, id);
    queue_.push_back(id);
    // showing_ stays true through the pause after a hint, so a hint fired in that time waits for
    // the running tween to fetch it.
    if (!showing_) show_next_();
}

void FirstSteps::show_next_() {
    if (queue_.empty()) {
        showing_ = false;
        current_.clear();
        return;
    }
    build_();
    showing_ = true;
    current_ = queue_.front();
    queue_.pop_front();
    auto hint = GuidePages::HINTS.find(current_);
    // An id without an entry in HINTS, possible through the command line, is shown as its own text
    // and has no topic.
    const std::string text = hint != GuidePages::HINTS.end() ? I18n::t(hint->second.text) : current_;
    topic_ = hint != GuidePages::HINTS.end() ? hint->second.topic : "";
    text_->set_text(GuidePages::fill(text));
    // The size is dropped first so that a short hint does not keep the width of a longer one
    // before it.
    toast_->set_size(glm::vec2(0.0f));
    toast_->show();
    toast_->set_opacity(0.0f);
    place_toast_(TOP - 12.0f);
    log::info("[ui] pista: " + current_);
    // Two tweens at once would both write the toast's opacity and position.
    if (tween_) tween_->kill();
    tween_ = create_tween();
    PanelContainer* t = toast_;
    tween_->tween_float([t](float a) { t->set_opacity(a); }, 0.0f, 1.0f, 0.35);
    // The slide runs beside the fade-in, and the steps after it follow in turn: hold, fade out
    // over 0.6 seconds, hide, pause, next hint.
    tween_->parallel()
        .tween_float([this](float y) { place_toast_(y); }, TOP - 12.0f, TOP, 0.35)
        .ease(Ease::OUT_BACK);
    tween_->tween_interval(SHOW_SECONDS);
    tween_->tween_float([t](float a) { t->set_opacity(a); }, 1.0f, 0.0f, 0.6);
    tween_->tween_callback([t] { t->hide(); });
    tween_->tween_interval(GAP_SECONDS);
    tween_->tween_callback([this] { show_next_(); });
}

void FirstSteps::place_toast_(float y) {
    // Centred on the screen, growing to both sides with its text.
    float x = 0.0f;
    // Dividing by the scale turns screen pixels into interface units: 1920 pixels at scale 1.5 are
    // 1280 units, so a toast 400 wide starts at 440. A toast wider than the screen is held at 0.
    if (Gui* g = toast_->gui()) x = (g->screen_size().x / g->scale() - toast_->combined_minimum_size().x) * 0.5f;
    toast_->set_position(glm::vec2(std::max(x, 0.0f), y));
}

void FirstSteps::process(double delta) {
    // Centred again each frame in case the width changes, keeping the y that the tween has set.
    if (toast_ && toast_->is_visible()) place_toast_(toast_->position().y);
    if (watching_) watch_drops_();
    check_in_ -= delta;
    if (check_in_ > 0.0) return;
    Node3D* p = player.get();
    // The timer is not restarted here, so once it has run out the check happens in the first frame
    // that has both an active game and a player.
    if (!active_ || !p) return;
    check_in_ = CHECK_EVERY;
    check_();
}

// Needs a live player, which process() makes sure of. Conditions are tested anew each time, and
// fire() lets a hint through only once.
void FirstSteps::check_() {
    Node3D* p = player.get();
    fire("welcome");
    if (GameState::instance && GameState::instance->character && GameState::instance->character->path.empty())
        fire("path");
    if (!Mob::is_safe(p->global_position())) fire("forest");
    SceneTree* t = tree();
    if (!t) return;
    const glm::vec3 at = p->global_position();
    for (Node* n : t->nodes_in_group(InteractArea::GROUP)) {
        auto* area = dynamic_cast<InteractArea*>(n);
        if (!area) continue;
        const glm::vec3 d = area->global_position() - at;
        // Height is left out: an offset of (3, 10, 4) counts as a distance of 5.
        const bool near = glm::length(glm::vec2(d.x, d.z)) < area->reach() + NEAR;
        if (!near) continue;
        if (dynamic_cast<Vendor*>(area)) fire("vendor");
        if (dynamic_cast<StashChest*>(area)) fire("stash");
        if (dynamic_cast<CatalogChest*>(area)) fire("catalog");
        // A vendor who teaches techniques fires both hints, "vendor" first and then "master".
        if (auto* v = dynamic_cast<Vendor*>(area); v && v->teaches_techniques()) fire("master");
    }
}

void FirstSteps::watch_drops_() {
    SceneTree* t = tree();
    if (!t) return;
    for (Node* n : t->nodes_in_group("loot")) {
        if (n->has_meta("hint_seen")) continue;
        // Marked before the tests below, so each node is looked at once, whatever the outcome.
        n->set_meta("hint_seen");
        auto* drop = dynamic_cast<world::LootDrop*>(n);
        // Drops tagged by the shader warm-up are passed over, so they do not use up a hint.
        if (!drop || !drop->item || !drop->item->def || drop->has_meta(ShaderWarmup::TAG)) continue;
        fire(drop->item->def->is_technique() ? "technique" : "loot");
    }
    // Once both hints have been seen, the group is no longer searched every frame; reset() can
    // turn the watch on again.
    if (shown_.count("loot") && shown_.count("technique")) watching_ = false;
}

}  // namespace virla
