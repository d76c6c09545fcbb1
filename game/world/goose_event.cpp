/*
 * Moves the goose event through its phases by signals, network messages and the frame step.
 * Showing the goose gives WAITING, talking to it TALKING, and an answer runs `start_`, which
 * builds the arena and enters PAUSE; from there `process` keeps the clock, hands over to the fight
 * methods and finishes through `end_` and `cleanup_` back at IDLE. A visit as a guest is tracked
 * by `visiting_` instead of `phase`: `on_travel` opens and closes it, `on_net` redraws the host's
 * numbers, and `process` runs only `guest_step_` meanwhile. Arena, goose and mobs are held by weak
 * references, so each use has to test them first.
 */
#include "game/world/goose_event.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "art/art_registry.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/rules/goose.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/physics/physics_world.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_night.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/world/goose_corral.h"
#include "game/world/goose_frenzy.h"
#include "game/world/goose_spot.h"

namespace virla {

GooseEvent* GooseEvent::instance = nullptr;

namespace {

// Seconds at full opacity, then seconds of fading: a notice aged 2.1 is at half opacity and one
// aged 2.4 is gone.
constexpr double NOTICE_HOLD = 1.8;
constexpr double NOTICE_FADE = 0.6;

// A number of a message as a real, 0 when missing or not a number.
double num_of(const Json& data, const char* key) {
    // A number is passed on as it came, negative or huge, so callers clamp it or test it before
    // use.
    auto it = data.find(key);
    return it != data.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A text with %d and %s filled from a list: each %d takes a whole number, each %s a text
// (translated); "" when the list does not match the placeholders in number and kind. The text
// is only read, never handed to a printf-style call.
std::string fill_args(const std::string& text, const Json& list) {
    // Placeholder kinds in order, read from the untranslated text: "Oleada %d de %d" gives d, d.
    // "%%" is accepted but takes no argument.
    std::vector<char> wants;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char k = text[i + 1];
        // Any other character after a percent sign refuses the whole text; a lone percent sign at
        // the very end is not looked at and stays literal.
        if (k != '%' && k != 'd' && k != 's') return "";
        if (k != '%') wants.push_back(k);
        ++i;
    }
    // The counts must agree exactly, so a text without placeholders needs an empty list, not a
    // missing one.
    if (!list.is_array() || wants.size() != list.size()) return "";
    std::vector<std::string> parts;
    for (std::size_t a = 0; a < wants.size(); ++a) {
        const Json& v = list[a];
        if (wants[a] == 'd') {
            if (!v.is_number()) return "";
            const double d = v.get<double>();
            // 3.0 passes and 2.5 is refused. The bound of 1e12 keeps the cast to int64_t below in
            // range.
            if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > 1e12) return "";
            parts.push_back(std::to_string(static_cast<int64_t>(d)));
        } else {
            if (!v.is_string() || v.get<std::string>().size() > 64) return "";
            parts.push_back(I18n::t(v.get<std::string>()));
        }
    }
    // The arguments were checked against the source text, but they are put into its translation,
    // whose placeholders are counted again here. Parts go in by order of appearance, so a
    // translation has to keep the source's order.
    const std::string shown = I18n::t(text);
    std::string out;
    std::size_t arg = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '%' && i + 1 < shown.size()) {
            const char k = shown[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 'd' || k == 's') {
                if (arg >= parts.size()) return "";
                out += parts[arg++];
                ++i;
                continue;
            }
        }
        out += shown[i];
    }
    // A translation with fewer placeholders than arguments gives "" too, rather than a line with a
    // value silently dropped.
    return arg == parts.size() ? out : "";
}

}  // namespace

std::string GooseEvent::spell_clip(const std::string& ability) {
    if (ability == "honk") return "SpellArea";
    if (ability == "eggs") return "SpellCast";
    if (ability == "feathers") return "SpellBlast";
    return "";
}

GooseEvent::GooseEvent(std::string name) : Node3D(std::move(name)) {}

GooseEvent::~GooseEvent() {
    // Only its own registration is cleared; a newer event that has taken over `instance` keeps it.
    if (instance == this) instance = nullptr;
}

GooseEvent* GooseEvent::ensure(Node* parent) {
    // An event already in a tree is returned even if it hangs under another parent. One that has
    // left the tree does not count, and a new one is made.
    if (instance && instance->is_inside_tree()) return instance;
    if (!parent) return nullptr;
    return parent->make_child<GooseEvent>();
}

void GooseEvent::install() {
    // Night switches can call this repeatedly: `ensure` hands back the live event instead of
    // adding a second.
    MobNight::event_makers["goose"] = [](Node* night) { ensure(night); };
}

std::string GooseEvent::today() {
    if (today_source) return today_source();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#if defined(_WIN32)
    // The two platforms take their arguments in opposite order. Both fill the caller's own struct,
    // unlike plain `localtime`, which shares one.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

// Returns null when the scene cannot be instantiated, so callers must test the result.
std::unique_ptr<Node3D> GooseEvent::make_model(float height) {
    std::unique_ptr<Node3D> model = art::ArtRegistry::instantiate(MODEL);
    if (!model) return nullptr;
    // The clips come from the goose library only, whatever the scene brought.
    ClipPlayer* player = nullptr;
    // Depth-first walk with an explicit stack that stops at the first clip player found.
    std::vector<Node*> todo = {model.get()};
    while (!todo.empty() && !player) {
        Node* n = todo.back();
        todo.pop_back();
        if ((player = dynamic_cast<ClipPlayer*>(n))) break;
        for (const auto& c : n->children()) todo.push_back(c.get());
    }
    if (player) {
        player->clear_libraries();
        if (ClipLibraryPtr lib = art::ArtRegistry::clips(LIBRARY)) player->add_library("", lib);
        player->play("Idle");
    }
    // Scaled by the model's own measured height, so any unit of the art file gives the same goose.
    float top = 0.0f;
    // Second walk, to find the highest point: bone origins in their rest pose and the tops of mesh
    // boxes both count, and the larger wins.
    std::vector<Node*> nodes = {model.get()};
    while (!nodes.empty()) {
        Node* n = nodes.back();
        nodes.pop_back();
        if (auto* sk = dynamic_cast<Skeleton3D*>(n))
            for (int b = 0; b < sk->bone_count(); ++b) top = std::max(top, (sk->transform() * sk->bone_global_rest(b))[3].y);
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && mi->mesh) {
            const Aabb box = mi->mesh->aabb();
            top = std::max(top, (mi->transform() * glm::vec4(0.0f, box.position.y + box.size.y, 0.0f, 1.0f)).y);
        }
        for (const auto& c : n->children()) nodes.push_back(c.get());
    }
    // With a wanted height of 1.5 and a measured top of 150 the scale is 0.01. A model with
    // nothing measurable above zero keeps its own size, which also avoids dividing by zero.
    if (top > 1e-5f) model->set_scale(glm::vec3(height / top));
    return model;
}

// ---- lifecycle

void GooseEvent::enter_tree() {
    instance = this;
    if (EventBus* bus = EventBus::instance) {
        bus->mob_killed.connect(this, [this](Node* n) { on_killed_(n); });
        bus->player_died.connect(this, [this] { on_died_(); });
        bus->player_respawned.connect(this, [this] { on_respawned_(); });
    }
    Online& online = Online::get();
    // The handles are kept because these callbacks capture `this`; `exit_tree` needs them to
    // unsubscribe.
    net_handles_.push_back(online.on_event("goose", [this](const Json& d, const std::string& s) { on_net(d, s); }));
    net_handles_.push_back(online.on_event("travel", [this](const Json& d, const std::string& s) { on_travel(d, s); }));
    build_overlay_();
    // After the world has finished entering.
    call_deferred([this] { daily_check_(); });
}

void GooseEvent::exit_tree() {
    // Without this, later messages would still call into an event that has left the tree. The list
    // is cleared afterwards, since entering again subscribes anew.
    if (Online::instance)
        for (int h : net_handles_) Online::instance->off_event(h);
    net_handles_.clear();
    if (instance == this) instance = nullptr;
}

void GooseEvent::build_overlay_() {
    // The overlay outlives leaving the tree, so a second entry must not build another.
    if (overlay_) return;
    overlay_ = make_child<CanvasLayer>("Overlay", 6);
    overlay_->hide();
    auto* top = overlay_->make_child<CenterContainer>("Top");
    top->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    top->set_offset(SIDE_TOP, 64.0f);
    top->set_mouse_filter(MouseFilter::IGNORE);
    top->set_theme(UiTheme::theme());
    plate_ = top->make_child<PanelContainer>("Status");
    // Ignoring the mouse on every control here lets clicks pass through to what lies below.
    plate_->set_mouse_filter(MouseFilter::IGNORE);
    status_label_ = plate_->make_child<Label>("Line");
    UiTheme::hud_label(*status_label_, 18);
    status_label_->set_mouse_filter(MouseFilter::IGNORE);
    plate_->hide();
    notice_label_ = overlay_->make_child<Label>("Notice");
    UiTheme::hud_label(*notice_label_, 44);
    notice_label_->set_font_color(UiTheme::GOLD);
    notice_label_->set_horizontal_alignment(HAlign::CENTER);
    notice_label_->set_vertical_alignment(VAlign::CENTER);
    notice_label_->set_anchors_and_offsets_preset(LayoutPreset::CENTER);
    // Stretching the anchors across the full width lets text of any length stay centred; the
    // offsets below place it in a band 60 units high, above the middle of the screen.
    notice_label_->set_anchor(SIDE_LEFT, 0.0f, false);
    notice_label_->set_anchor(SIDE_RIGHT, 1.0f, false);
    notice_label_->set_offset(SIDE_TOP, -190.0f);
    notice_label_->set_offset(SIDE_BOTTOM, -130.0f);
    notice_label_->set_mouse_filter(MouseFilter::IGNORE);
    notice_label_->set_opacity(0.0f);
}

bool GooseEvent::status_shown() const { return overlay_ && overlay_->is_visible() && plate_ && plate_->is_visible(); }

const ProgressionConfig& GooseEvent::cfg_() const {
    // Stands in while no configuration is loaded, so callers get a valid reference at all times.
    static const ProgressionConfig none;
    return DataRegistry::instance && DataRegistry::instance->progression ? *DataRegistry::instance->progression : none;
}

int64_t GooseEvent::level_() const {
    GameState* gs = GameState::instance;
    return gs && gs->character ? std::max<int64_t>(1, gs->character->level) : 1;
}

// Looked up on each call rather than stored, and a player already queued for deletion is passed
// over. Null is a normal answer that callers handle.
Player* GooseEvent::player_() const {
    if (!tree()) return nullptr;
    for (Node* n : tree()->nodes_in_group("player"))
        if (auto* p = dynamic_cast<Player*>(n); p && !p->is_queued_for_deletion()) return p;
    return nullptr;
}

bool GooseEvent::hosting_() const { return Online::instance && Online::instance->is_host(); }
bool GooseEvent::guest_() const { return Online::instance && Online::instance->is_guest(); }

void GooseEvent::send_(const std::string& event, const Json& data) const {
    // Does nothing unless this side hosts, which is why the event code can call it without asking
    // first.
    if (hosting_()) Online::instance->send_event(event, data);
}

bool GooseEvent::is_running() const {
    // ENDING is left out on purpose of this test: the fight is lost and only waits for the
    // respawn, so clock, waves and status stand still.
    return phase == Phase::PAUSE || phase == Phase::WAVES || phase == Phase::BOSS || phase == Phase::WON;
}

GooseSpot* GooseEvent::spot() const { return spot_.get(); }
GooseCorral* GooseEvent::arena() const { return arena_.get(); }
Mob* GooseEvent::boss() const { return boss_.get(); }

// Freed mobs drop out of their weak references and are skipped, so the size of this list is the
// number shown as still left.
std::vector<Mob*> GooseEvent::wave_mobs() const {
    std::vector<Mob*> out;
    for (const auto& m : alive_)
        if (Mob* p = m.get()) out.push_back(p);
    return out;
}

std::vector<Mob*> GooseEvent::goslings() const {
    std::vector<Mob*> out;
    for (const auto& m : goslings_)
        if (Mob* p = m.get()) out.push_back(p);
    return out;
}

// Casts a ray from 40 above the point to 40 below it and takes the hit. Without a physics world or
// a hit the point comes back unchanged.
glm::vec3 GooseEvent::lowered_(const glm::vec3& p) const {
    PhysicsWorld* world = tree() ? PhysicsWorld::of(tree()) : nullptr;
    if (!world) return p;
    RayQuery q;
    q.from = p + glm::vec3(0.0f, 40.0f, 0.0f);
    q.to = p - glm::vec3(0.0f, 40.0f, 0.0f);
    q.collision_mask = 1;
    auto hit = world->intersect_ray(q);
    return hit ? hit->position : p;
}

void GooseEvent::daily_check_() {
    // Checked once per object, so leaving and entering the tree again does not bring the goose
    // back.
    if (checked_ || !is_inside_tree()) return;
    checked_ = true;
    GameState* gs = GameState::instance;
    // The check runs deferred; a goose summoned or an event started in the meantime leaves IDLE
    // and is not replaced.
    if (phase != Phase::IDLE || !gs || !gs->character) return;
    if (Goose::available(gs->character->goose_day, today())) show_goose(lowered_(SPOT));
}

void GooseEvent::show_goose(const glm::vec3& at) {
    // Replaces any goose still standing and sets WAITING without looking at the old phase, so
    // callers must make sure that no fight is running.
    if (GooseSpot* old = spot_.get()) old->free_now();
    auto s = std::make_unique<GooseSpot>();
    s->event = this;
    GooseSpot* placed = add_child(std::move(s));
    // Placed after `add_child`, since a global position depends on the parents.
    placed->set_global_position(at);
    spot_ = placed;
    phase = Phase::WAITING;
    if (overlay_) overlay_->show();
    // Only the notice is wanted while the goose waits; once it has faded, `process` hides the
    // whole overlay.
    if (plate_) plate_->hide();
    notice_(I18n::t(HEARD));
    log::info(strf("[goose] el Ganso Loco espera en %s",
                   {strf("X %d · Y %d", {round_to_int(at.x), round_to_int(at.z)})}));
}

void GooseEvent::talk() {
    if (phase != Phase::WAITING) return;
    if (guest_()) {
        notice_(I18n::t(GUEST_REFUSAL));
        if (Player* p = player_(); p && p->combat) p->combat->message.emit(I18n::t(GUEST_REFUSAL));
        return;
    }
    // Set before the dialog opens, so an answer given from inside the call is already accepted by
    // `question_answered`. It also makes a second `talk` do nothing while the question is open.
    // With no dialog the goose goes back to waiting.
    phase = Phase::TALKING;
    if (!open_question || !open_question(*this)) phase = Phase::WAITING;
}

void GooseEvent::question_answered() {
    // Late or repeated answers are dropped here, so one question cannot start two rampages.
    if (phase != Phase::TALKING) return;
    start_();
}

void GooseEvent::question_closed() {
    // After an answer the phase has already moved on, so a dialog that also reports its closing
    // does not disturb the started event.
    if (phase == Phase::TALKING) phase = Phase::WAITING;
}

// Puts a goose 4 units in front of the player without looking at the daily limit. Refused during a
// fight, where it would overwrite the phase.
bool GooseEvent::summon_here() {
    Player* p = player_();
    if (!p || is_running()) return false;
    show_goose(lowered_(p->global_position() + p->forward() * 4.0f));
    return true;
}

// Skips goose and question alike; `start_` copes with there being no goose.
bool GooseEvent::start_now() {
    if (is_running() || !player_()) return false;
    start_();
    return true;
}

void GooseEvent::start_() {
    Player* p = player_();
    if (!p) {
        phase = spot_ ? Phase::WAITING : Phase::IDLE;
        return;
    }
    const glm::vec3 here = p->global_position();
    // Carries the position from before the teleport: guests measure their own distance to this
    // point to decide whether they follow.
    send_("travel", Json{{"place", "corral"}, {"x", here.x}, {"z", here.z}});
    if (GooseSpot* s = spot_.get()) {
        // Read before the goose is freed. The way back leads 2 units beside where it stood, or to
        // the player's own place when there was no goose.
        return_point_ = s->global_position() + glm::vec3(2.0f, 0.0f, 0.0f);
        s->free_now();
    } else {
        return_point_ = here;
    }
    spot_.reset();
    if (GooseCorral* old = arena_.get()) old->free_now();
    arena_ = make_child<GooseCorral>();
    p->teleport(GooseCorral::CENTER + glm::vec3(0.0f, 0.1f, 4.0f));
    call_deferred([this] { feathers_(GooseCorral::CENTER + glm::vec3(0.0f, 1.0f, 4.0f), 30); });
    elapsed_ = 0.0;
    wave_ = 0;
    pause_left_ = FIRST_PAUSE;
    // Zero makes a host send its first "hud" on the next running frame instead of a second later.
    hud_left_ = 0.0;
    phase = Phase::PAUSE;
    if (GameState* gs = GameState::instance; gs && gs->character) {
        // The day is stored and saved at the start, not at a win, so a lost or abandoned rampage
        // has used up today's event as well.
        gs->character->goose_day = today();
        gs->save_game();
    }
    if (overlay_) overlay_->show();
    if (plate_) plate_->show();
    note_(NOTE_START);
    if (EventBus::instance) EventBus::instance->goose_event_started.emit();
    log::info("[goose] empieza el rampage");
}

void GooseEvent::process(double delta) {
    // The notice: full for a while, then fading out.
    if (notice_label_) {
        notice_age_ += delta;
        const double a = notice_age_ < NOTICE_HOLD ? 1.0 : std::max(0.0, 1.0 - (notice_age_ - NOTICE_HOLD) / NOTICE_FADE);
        notice_label_->set_opacity(static_cast<float>(a));
        // The overlay also carries the status line, so a faded notice hides it only when no fight,
        // visit or pending respawn needs it.
        if (a <= 0.0 && overlay_ && overlay_->is_visible() && !is_running() && !visiting_ && phase != Phase::ENDING)
            overlay_->hide();
    }
    // A visitor runs no clock or waves of its own; the host's messages supply those numbers.
    if (visiting_) {
        guest_step_(delta);
        return;
    }
    if (!is_running()) return;
    const ProgressionConfig& c = cfg_();
    // The clock stops once the boss is beaten, so time cannot run out during the wait before the
    // way back.
    if (phase != Phase::WON) {
        elapsed_ += delta;
        if (Goose::time_left(c, elapsed_) <= 0.0) {
            note_(NOTE_TIME);
            end_(false);
            return;
        }
    }
    // WAVES has no branch here: during a wave this step only runs the clock and the status.
    if (phase == Phase::PAUSE) {
        pause_left_ -= delta;
        if (pause_left_ <= 0.0) next_wave_();
    } else if (phase == Phase::BOSS) {
        boss_step_(delta);
    } else if (phase == Phase::WON) {
        won_left_ -= delta;
        if (won_left_ <= 0.0) {
            end_(true);
            return;
        }
    }
    // The steps above may have changed the phase, so it is tested again before status and message
    // go out.
    if (!is_running()) return;
    refresh_status_();
    hud_left_ -= delta;
    // Sent about once per `HUD_EVERY`. It doubles as a sign of life: guests leave after
    // `HOST_SILENCE` without one, so the interval has to stay well below that.
    if (hud_left_ <= 0.0 && hosting_()) {
        hud_left_ = HUD_EVERY;
        // `on_net` reads these same keys: phase, wave, mobs left, seconds until the return
        // (capital W) and seconds of play left. Renaming one here without changing it there turns
        // it into 0 on the guests.
        send_("goose", Json{{"k", "hud"},
                            {"p", static_cast<int>(phase)},
                            {"w", wave_},
                            {"a", static_cast<int64_t>(wave_mobs().size())},
                            {"W", static_cast<int64_t>(std::ceil(std::max(0.0, won_left_)))},
                            {"l", static_cast<int64_t>(std::ceil(Goose::time_left(c, elapsed_)))}});
    }
}

void GooseEvent::refresh_status_() {
    const ProgressionConfig& c = cfg_();
    status_ = status_line(c, static_cast<int>(phase), wave_, Goose::time_left(c, elapsed_),
                          static_cast<int64_t>(wave_mobs().size()),
                          static_cast<int64_t>(std::ceil(std::max(0.0, won_left_))));
    if (status_label_) status_label_->set_text(status_);
}

std::string GooseEvent::status_line(const ProgressionConfig& cfg, int phase, int64_t wave, double seconds_left,
                                    int64_t alive, int64_t won_seconds) {
    // Rounded up, so the clock reaches 0:00 only when no time is left: 59.2 shows as 1:00 and 64.5
    // as 1:05.
    const int64_t secs = static_cast<int64_t>(std::ceil(std::max(0.0, seconds_left)));
    const int64_t s = secs % 60;
    const std::string clock = strf("%d:", {secs / 60}) + (s < 10 ? "0" : "") + std::to_string(s);
    switch (static_cast<Phase>(phase)) {
        case Phase::PAUSE:
        case Phase::WAVES:
            // `wave` counts from 0 in the first pause and is shown as 1; the cap keeps it from
            // passing the total, so 5 of 5 stays "5/5".
            return strf(I18n::t("Corral Revuelto · Oleada %d/%d · %s · quedan %d"),
                        {std::min(wave + 1, cfg.goose_waves), cfg.goose_waves, clock, alive});
        case Phase::BOSS: return strf(I18n::t("Corral Revuelto · ¡El Ganso Loco! · %s"), {clock});
        case Phase::WON: return strf(I18n::t("¡Ganaste! Volvés al camino en %d s"), {won_seconds});
        // Phases without a line, and numbers outside the enum, give an empty text.
        default: return "";
    }
}

void GooseEvent::notice_(const std::string& shown) {
    notice_text_ = shown;
    // Restarting the age cancels a running fade, so a new notice replaces the old one at full
    // strength.
    notice_age_ = 0.0;
    if (notice_label_) {
        notice_label_->set_text(shown);
        notice_label_->set_opacity(1.0f);
    }
    if (overlay_) overlay_->show();
}

void GooseEvent::note_(const std::string& text, const Json& args) {
    std::string shown = I18n::t(text);
    // Filled only when there are arguments; a plain note is shown as translated.
    if (args.is_array() && !args.empty()) shown = fill_args(text, args);
    notice_(shown);
    // The source text and its raw arguments travel, so each guest translates into its own language
    // and checks them in `fill_note`.
    send_("goose", Json{{"k", "note"}, {"s", text}, {"a", args.is_array() ? args : Json::array()}});
}

std::string GooseEvent::fill_note(const std::string& text, const Json& args) {
    // The length limit, in bytes, comes before the table lookup.
    if (text.empty() || text.size() > 200) return "";
    // Only texts the translation tables know are shown.
    if (!Lang::instance || !Lang::instance->knows(text)) return "";
    // Unlike `note_`, an empty list goes through the filling too, so a text with placeholders but
    // no arguments is refused.
    return fill_args(text, args.is_array() ? args : Json::array());
}

void GooseEvent::end_(bool won) {
    // A dead player is not moved here; the respawn places it.
    if (Player* p = player_(); p && !p->is_dead()) p->teleport(return_point_);
    // Only a loss is announced here; a win passes through without a signal from this method.
    if (!won && EventBus::instance) EventBus::instance->goose_event_ended.emit(false);
    cleanup_();
}

// Takes down arena, mobs and overlay and returns to IDLE. It neither moves the player nor emits a
// signal, so both `end_` and `on_respawned_` can use it.
void GooseEvent::cleanup_() {
    send_("travel", Json{{"place", "corral_back"}, {"x", return_point_.x}, {"z", return_point_.z}});
    for (auto& m : alive_)
        if (Mob* mob = m.get()) mob->free_now();
    for (auto& m : goslings_)
        if (Mob* mob = m.get()) mob->free_now();
    alive_.clear();
    goslings_.clear();
    // A living boss is told to vanish instead of being freed at once like the others; one already
    // dead is left alone.
    if (Mob* b = boss_.get(); b && !b->is_dead()) b->vanish();
    boss_.reset();
    frenzy_.reset();
    // Marks anything still scheduled by this fight as outdated.
    ++fight_;
    if (GooseCorral* a = arena_.get()) a->free_now();
    arena_.reset();
    phase = Phase::IDLE;
    if (overlay_) overlay_->hide();
    if (plate_) plate_->hide();
    log::info("[goose] fin del evento");
}

void GooseEvent::on_died_() {
    if (!is_running()) return;
    const bool company =
        Online::instance && Online::instance->in_game() &&
        Online::instance->someone_near(GooseCorral::CENTER, GooseCorral::RADIUS + 4.0f);
    // With another session member in or near the arena the rampage goes on, and `on_respawned_`
    // brings the fallen player back to it.
    if (company) return;
    // The arena stays up until the respawn. The loss is announced now, which is why the respawn
    // calls `cleanup_` and not `end_`, where it would be announced twice.
    phase = Phase::ENDING;
    if (EventBus::instance) EventBus::instance->goose_event_ended.emit(false);
}

void GooseEvent::on_respawned_() {
    if (phase == Phase::ENDING) {
        cleanup_();
        return;
    }
    // Covers a fight that others kept going as well as a guest who fell during a visit.
    if (is_running() || visiting_) {
        if (Player* p = player_()) p->teleport(GooseCorral::CENTER + glm::vec3(0.0f, 0.1f, 4.0f));
        log::info("[goose] vuelve al corral");
    }
}

// ---- guests

void GooseEvent::on_travel(const Json& data, const std::string& sender) {
    if (!data.is_object() || !guest_()) return;
    auto place = data.find("place");
    if (place == data.end() || !place->is_string()) return;
    const glm::vec3 at(static_cast<float>(num_of(data, "x")), 0.0f, static_cast<float>(num_of(data, "z")));
    if (*place == "corral") {
        // A repeated call does not restart the visit or change whom the guest follows.
        if (visiting_) return;
        Player* p = player_();
        if (!p || !std::isfinite(at.x) || !std::isfinite(at.z)) return;
        if (Mob::ground_distance(p->global_position(), at) > FOLLOW_RADIUS) return;
        // Remembered so that later "goose" and "corral_back" messages from other senders are
        // ignored.
        host_id_ = sender;
        visit_corral();
    } else if (*place == "corral_back") {
        // An empty host id means the visit was opened directly through `visit_corral`; then any
        // sender may end it.
        if (!visiting_ || (!host_id_.empty() && sender != host_id_)) return;
        leave_corral(std::isfinite(at.x) && std::isfinite(at.z) ? at : visit_from_);
    }
}

void GooseEvent::visit_corral() {
    Player* p = player_();
    if (!p) return;
    // Kept on a repeated call, when the guest already stands in the arena and its position would
    // be no way back.
    if (!visiting_) visit_from_ = p->global_position();
    if (!arena_.get()) arena_ = make_child<GooseCorral>();
    visiting_ = true;
    host_silent_ = 0.0;
    // Boss, frenzy and timers left from an earlier visit are dropped, so the effects begin from
    // nothing.
    boss_.reset();
    frenzy_.reset();
    tired_left_ = 0.0;
    burst_left_ = 0.0;
    ++fight_;
    // 1.5 units to the side of where the host lands, so the two do not stand in one spot.
    p->teleport(GooseCorral::CENTER + glm::vec3(1.5f, 0.1f, 4.0f));
}

void GooseEvent::leave_corral(const glm::vec3& at) {
    if (!visiting_) return;
    visiting_ = false;
    host_id_.clear();
    boss_.reset();
    frenzy_.reset();
    ++fight_;
    if (overlay_) overlay_->hide();
    if (plate_) plate_->hide();
    // The offset puts the guest beside the given point, where the host returns, and not on top of
    // it.
    if (Player* p = player_()) p->teleport(glm::vec3(at.x + 1.5f, 0.1f, at.z + 1.0f));
    if (GooseCorral* a = arena_.get()) a->free_now();
    arena_.reset();
}

void GooseEvent::guest_step_(double delta) {
    // Never stranded: a lost session or a host silent for too long (gone from the world or from
    // the session) ends the visit where the guest stood before it.
    host_silent_ += delta;
    if (!guest_() || host_silent_ >= HOST_SILENCE) {
        // Takes off the offset that `leave_corral` adds: a guest from x 40, z 6 passes 38.5 and 5
        // and lands on 40 and 6 again.
        leave_corral(visit_from_ - glm::vec3(1.5f, 0.0f, 1.0f));
        log::info("[goose] la visita al corral terminó sin el anfitrión");
        return;
    }
    frenzy_step_(delta);
}

void GooseEvent::on_net(const Json& data, const std::string& sender) {
    if (!visiting_ || !data.is_object()) return;
    // Only the host whose arena this is speaks for it.
    if (!host_id_.empty() && sender != host_id_) return;
    auto k = data.find("k");
    if (k == data.end() || !k->is_string()) return;
    const std::string kind = k->get<std::string>();
    if (kind == "hud") {
        // Only "hud" resets the silence; notes and boss messages do not count.
        host_silent_ = 0.0;
        const ProgressionConfig& c = cfg_();
        const double p = num_of(data, "p");
        int phase_no = std::isfinite(p) ? static_cast<int>(p) : 0;
        if (phase_no < 0 || phase_no > static_cast<int>(Phase::ENDING)) phase_no = 0;  // an unknown phase: empty line
        // Clamped while still a double, so the cast cannot overflow; a value that is not finite
        // becomes 0.
        auto clamp_count = [](double v, double hi) {
            return std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, 0.0, hi)) : int64_t{0};
        };
        const int64_t wave = clamp_count(num_of(data, "w"), static_cast<double>(std::max<int64_t>(0, c.goose_waves)));
        const double left = std::clamp(std::isfinite(num_of(data, "l")) ? num_of(data, "l") : 0.0, 0.0, c.goose_time_limit);
        const int64_t alive = clamp_count(num_of(data, "a"), 1000.0);
        // One second of room above the configured wait, because the host rounds its remaining time
        // up.
        const int64_t won = clamp_count(num_of(data, "W"), std::max(0.0, c.goose_return_after) + 1.0);
        status_ = status_line(c, phase_no, wave, left, alive, won);
        if (status_label_) status_label_->set_text(status_);
        if (overlay_) overlay_->show();
        if (plate_) plate_->show();
    } else if (kind == "note") {
        auto s = data.find("s");
        if (s == data.end() || !s->is_string()) return;
        auto a = data.find("a");
        const Json args = a != data.end() && a->is_array() ? *a : Json::array();
        const std::string shown = fill_note(s->get<std::string>(), args);
        // A note that is unknown or does not fit its arguments is dropped, and the notice on
        // screen stays.
        if (!shown.empty()) notice_(shown);
    } else if (kind == "ab") {
        // Boss messages have an effect only once the guest has found a boss of its own to play
        // them on; until then they are dropped, not kept for later.
        if (guest_boss_()) play_ability(data);
    } else if (kind == "rage") {
        if (guest_boss_()) rage_fx_();
    } else if (kind == "tired") {
        if (guest_boss_()) {
            // The message carries no duration, so the guest takes it from its own configuration.
            tired_left_ = cfg_().goose_tired_seconds;
            tired_fx_();
        }
    }
}

}  // namespace virla
