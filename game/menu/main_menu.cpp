/*
 * Runs the character menu: it reads five save slots, shows their characters at the campfire stage,
 * and lets the player pick, create or delete one and enter the world. enter_tree builds the stage
 * and the overlay and fills the slot arrays; from then on input moves mode_ between selecting,
 * creating, confirming and leaving, and process feeds bodies to the stage and keeps the plaques on
 * their seats. chars_ and problems_ hold what was read from each slot, and selected_ is the slot
 * the buttons act on. Selection changes go through choose_slot_, which keeps the stage, notebook
 * and plaques in step. Entering loads the slot first and then waits for the world package if it is
 * still downloading.
 */
#include "game/menu/main_menu.h"

#include <algorithm>

#include "core/defs/appearance_def.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/menu/character_select_stage.h"
#include "game/services/cloud_saves.h"
#include "game/services/data_registry.h"
#include "game/services/debug_overlay.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/lang.h"
#include "game/ui/character_creator.h"
#include "game/ui/contact_window.h"
#include "game/ui/language_picker.h"
#include "game/style/ui_theme.h"
#include "game/net/version_check.h"
#include "game/ui/update_notice.h"
#include "game/world/world_pack.h"
#include "engine/audio/audio_source3d.h"
#include "engine/audio/audio_streams.h"
#include "engine/render/nodes.h"
#include "game/services/settings.h"

namespace virla {

namespace {

// Fills in the actions the menu listens for. An action that already exists keeps its own bindings,
// so calling this again adds no second event.
void register_actions() {
    InputMap& map = InputMap::instance();
    auto add = [&](const char* action, InputBinding b) {
        if (map.has_action(action)) return;
        map.add_action(action);
        map.action_add_event(action, b);
    };
    add("move_click", InputBinding::mouse(MouseButton::LEFT));
    add("ui_left", InputBinding::key(key::LEFT));
    add("ui_right", InputBinding::key(key::RIGHT));
    add("ui_accept", InputBinding::key(key::ENTER));
    add("ui_cancel", InputBinding::key(key::ESCAPE));
    add("zoom_in", InputBinding::mouse(MouseButton::WHEEL_UP));
    add("zoom_out", InputBinding::mouse(MouseButton::WHEEL_DOWN));
}

const AppearanceDef* looks() { return DataRegistry::instance ? DataRegistry::instance->appearance.get() : nullptr; }

}  // namespace

// One builder serves both names, so the menu opens by its scene constant or by its path. The
// actions are registered here, before a menu can be built through the registry.
void MainMenu::install(SceneRegistry& registry) {
    register_actions();
    auto build = [] { return std::unique_ptr<Node>(new MainMenu()); };
    registry.add(GameState::MENU, build);
    registry.add(PATH, build);
}

MainMenu::MainMenu() : Node("MainMenu") {}
MainMenu::~MainMenu() = default;

// Without a screen_size callback the menu lays itself out for 1280 x 720.
glm::vec2 MainMenu::screen_() const { return screen_size ? screen_size() : glm::vec2(1280.0f, 720.0f); }

void MainMenu::cue_(const char* cue) { UiTheme::play(cue); }

// Tries three sources in turn: the name of the "sex" option in the appearance data, the built-in
// appearance with the same id, and last the first built-in one. A character with an unknown
// appearance therefore still gets a name.
std::string MainMenu::look_name(const CharacterState& c) {
    if (const AppearanceDef* l = looks()) {
        const Json& sex = l->option("sex", c.appearance, c.sex);
        if (sex.is_object() && !sex.value("name", "").empty()) return I18n::t(sex.value("name", ""));
    }
    for (const auto& a : GameState::APPEARANCES)
        if (a.id == c.appearance) return I18n::t(std::string(a.name));
    return I18n::t(std::string(GameState::APPEARANCES[0].name));
}

// ---- start-up

void MainMenu::enter_tree() {
    // The set-up runs once per menu object; entering the tree again must not build a second stage
    // or connect the signals twice.
    if (started_) return;
    started_ = true;
    state_ = GameState::instance;
    // A callback set beforehand is kept; this default goes through the scene tree and only logs a
    // failed change.
    if (!change_scene)
        change_scene = [this](const std::string& path) {
            if (SceneTree* t = tree())
                if (std::string err = t->change_scene(path); !err.empty()) log::error("[menu] " + err);
        };
    // A sync that brought slots down from the cloud: the whole menu is built again, so
    // every slot is read anew.
    if (CloudSaves* cloud = CloudSaves::instance)
        cloud->synced.connect(this, [this](int downloaded) {
            // A sync that downloaded nothing leaves the menu alone, and so does one that ends
            // while the menu is outside the tree.
            if (downloaded > 0 && tree()) change_scene(GameState::MENU);
        });
    WorldPack::fetch(this);
    VersionCheck* check = VersionCheck::start(this);
    // The current value is stored before it is set to 0, because exit_tree puts msaa_ back for the
    // next scene.
    if (get_msaa) msaa_ = get_msaa();
    if (set_msaa) set_msaa(0);

    stage_ = add_child(std::make_unique<CharacterSelectStage>());
    stage_->set_viewport(screen_());
    // The widgets must exist before the fades below and before load_slots_, whose refresh writes
    // into the notebook and the plaques.
    build_ui_();
    // The first frames draw only the overlay, behind the opaque fade cover.
    stage_->hide();
    dark_frames_ = 0;

    // Opening fade, then the intro title.
    auto fade = create_tween();
    // Both fades run side by side; the loading text is gone after 0.4 s, the cover after 0.7 s.
    fade->set_parallel(true);
    fade->tween_float([this](float a) { fade_->set_opacity(a); }, 1.0f, 0.0f, 0.6).delay(0.1);
    fade->tween_float([this](float a) { loading_->set_opacity(a); }, 1.0f, 0.0f, 0.3).delay(0.1);
    intro_title_->set_opacity(0.0f);
    title_tween_ = create_tween();
    title_tween_->tween_float([this](float a) { intro_title_->set_opacity(a); }, 0.0f, 1.0f, 0.9).delay(0.4);

    // The selection panel stays hidden and transparent until intro_done_ fades it in.
    select_->hide();
    select_->set_opacity(0.0f);
    // Connected before the intro starts, so that its end can't pass unheard.
    stage_->intro_finished.connect(this, [this] { intro_done_(); });
    stage_->play_intro();

    // The performance overlay with its layer hidden: nothing of it shows here, while its
    // benchmark line and its developer keys stay live.
    auto overlay = std::make_unique<DebugOverlay>();
    overlay->hide();
    add_child(std::move(overlay));

    // The forest ambience rides with the stage's camera, so it sounds the same everywhere.
    if (Camera3D* cam = stage_->camera()) {
        auto forest = std::make_unique<AudioSource3D>("Forest");
        forest->stream = AudioStreams::load(AMBIENCE);
        forest->bus = Settings::BUS_AMBIENCE;
        forest->volume_db = -18.0f;
        forest->loop = true;
        forest->autoplay = true;
        cam->add_child(std::move(forest));
    }

    // A newer version found during an earlier visit shows at once.
    if (check) check->found.connect(this, [this] { show_update_(); });
    show_update_();

    // Comes after the stage and the widgets are ready, since it selects a slot and refreshes both.
    load_slots_();
    if (Lang::instance && !Lang::instance->chosen) LanguagePicker::open(root_, true);
    if (UiTheme::dev_arg("open") == "contacto") ContactWindow::open(root_);

    // The developer argument takes the slot counted from zero: "2" picks the third one. Entry is
    // only asked for here; process carries it out at the end of a frame, and enter_game_ still
    // refuses a slot without a character.
    const std::string arg = UiTheme::dev_arg("entrar");
    if (arg.size() == 1 && arg[0] >= '0' && arg[0] <= '4') {
        choose_slot_(arg[0] - '0');
        entering_asked_ = true;
    }
}

void MainMenu::exit_tree() {
    if (set_msaa) set_msaa(msaa_);
}

// ---- slots

void MainMenu::load_slots_() {
    // The queue holds the slots whose bodies are still to be shown; it is rebuilt together with
    // the two slot arrays.
    pending_.clear();
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> problems;
        chars_[i] = state_ ? state_->read_slot(i, problems) : nullptr;
        problems_[i] = problems.empty() ? "" : problems.front();
        // A slot that gave a character counts as taken even if reading it raised complaints, so
        // its problem text is dropped. Only a slot with a problem and no character is left with
        // one.
        if (chars_[i]) problems_[i].clear();
        if (chars_[i]) pending_.push_back(i);
    }
    const int first = first_selection_();
    choose_slot_(first);
    if (first >= 0) {
        // Moves the selected slot to the head of the queue so its body appears first. It is erased
        // before being pushed, or it would be shown twice: {0, 2, 3} with slot 2 selected becomes
        // {2, 0, 3}.
        pending_.erase(std::remove(pending_.begin(), pending_.end(), first), pending_.end());
        pending_.push_front(first);
    }
    log::info(strf("[menu] ranuras con personaje: %d de %d", {static_cast<int>(pending_.size()), 5}));
}

// Turns a stored problem into one short line for the notebook. "Heading:\nfirst\nsecond" gives
// "Heading: first", while "Broken\nmore" gives just "Broken".
std::string MainMenu::damage_reason_(const std::string& problem) {
    // The first line; a heading that ends in a colon ("El guardado tiene errores:") takes the
    // first of the lines it introduces, so the reader's first complaint shows.
    const size_t end = problem.find('\n');
    // With no line break, end is npos and the whole text is taken.
    std::string reason = problem.substr(0, end);
    if (end != std::string::npos && !reason.empty() && reason.back() == ':') {
        const size_t next = problem.find('\n', end + 1);
        reason += " " + problem.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    }
    // A damaged file may name a key of any length: the notebook shows its beginning.
    reason = utf8_escaped(reason);
    // The length is measured after escaping, which can lengthen the text, and in code points, so a
    // cut can't split a multi-byte character.
    if (utf8_code_points(reason) > DAMAGE_REASON_LIMIT) reason = utf8_prefix(reason, DAMAGE_REASON_LIMIT) + "…";
    return reason;
}

// Prefers the slot played last if its character was read, then the lowest slot with a character.
// Damaged slots have no character and are passed over; -1 means there is nothing to select.
int MainMenu::first_selection_() const {
    const int last = state_ ? state_->last_played_slot() : -1;
    if (last >= 0 && chars_[last]) return last;
    for (int i = 0; i < 5; ++i)
        if (chars_[i]) return i;
    return -1;
}

// ---- per frame

void MainMenu::process(double) {
    // Counts the first frames and shows the stage exactly once, when the count reaches
    // DARK_FRAMES; after that the first test stops the counting.
    if (dark_frames_ < DARK_FRAMES && ++dark_frames_ == DARK_FRAMES) stage_->show();
    // Kept current before place_plaques_, which asks the stage for screen points.
    stage_->set_viewport(screen_());
    // One body per frame, so the cost of building up to five characters is spread out instead of
    // landing in a single frame.
    if (!pending_.empty()) {
        const int i = pending_.front();
        pending_.pop_front();
        if (chars_[i]) stage_->show_slot(i, chars_[i].get());
    }
    place_plaques_();
    if (entering_asked_) {
        entering_asked_ = false;
        enter_game_();
    }
}

// ---- selection

void MainMenu::select_slot(int index) { choose_slot_(index); }

// An index outside 0 to 4 becomes -1, meaning no selection. The stage is told first, then the
// notebook, buttons and plaques are redrawn from selected_.
void MainMenu::choose_slot_(int index) {
    selected_ = index >= 0 && index < 5 ? index : -1;
    stage_->set_selected(selected_);
    refresh_();
}

// Moves the selection along the seats as they appear on screen, not by slot number, skipping free
// ones. With an order of {2, 0, 4} and slot 0 selected, +1 goes to slot 4; another +1 is clamped
// there and ends without a sound.
void MainMenu::step_(int direction) {
    std::vector<int> order;
    for (int i : stage_->slots_left_to_right())
        if (taken(i) || damaged(i)) order.push_back(i);
    if (order.empty()) return;
    auto it = std::find(order.begin(), order.end(), selected_);
    int next;
    // With nothing selected, or a selection that is not in the list, either direction starts at
    // the leftmost seat.
    if (it == order.end()) next = order.front();
    else {
        const int at = std::clamp(static_cast<int>(it - order.begin()) + direction, 0, static_cast<int>(order.size()) - 1);
        next = order[at];
    }
    if (next == selected_) return;
    cue_("click");
    choose_slot_(next);
}

void MainMenu::set_hovered_(int index) {
    // Mouse motion calls this constantly; leaving early avoids rewriting the plaques while the
    // pointer stays on one seat.
    if (index == hovered_) return;
    hovered_ = index;
    stage_->set_hovered(index);
    if (root_) root_->set_cursor_shape(index >= 0 ? CursorShape::POINTING_HAND : CursorShape::ARROW);
    refresh_plaques_();
}

// ---- input

void MainMenu::unhandled_input(InputEvent& ev) {
    // During the intro no event reaches the modes below. A fresh key press or a mouse button skips
    // it and is consumed, so the same press can't also pick a slot; key repeats are ignored.
    if (stage_->intro_running()) {
        const bool press = (ev.is_key() && ev.pressed && !ev.echo) || (ev.is_mouse_button() && ev.pressed);
        if (press) {
            skip_intro();
            ev.consumed = true;
        }
        return;
    }
    switch (mode_) {
        case Mode::SELECT:
            if (ev.is_mouse_motion()) {
                set_hovered_(stage_->slot_at(ev.position));
                return;
            }
            if (ev.is_action_pressed("move_click")) {
                const int at = stage_->slot_at(ev.position);
                if (at < 0) return;
                ev.consumed = true;
                // A free seat opens the creator at once. The first click of a double click selects
                // the seat, so the second finds it selected and enters the game; a single click on
                // the selected seat changes nothing.
                if (free(at)) open_creator_(at, nullptr);
                else if (ev.double_click && at == selected_) enter_game_();
                else if (at != selected_) {
                    cue_("click");
                    choose_slot_(at);
                }
                return;
            }
            if (ev.is_action_pressed("ui_left") || ev.is_action_pressed("ui_right")) {
                step_(ev.is_action_pressed("ui_left") ? -1 : 1);
                ev.consumed = true;
            } else if (ev.is_action_pressed("ui_accept")) {
                ev.consumed = true;
                enter_game_();
            }
            return;
        case Mode::CREATE:
            // The draft turns only while the left button is held, by the horizontal movement since
            // the last event.
            if (ev.is_mouse_motion() && (ev.button_mask & mouse_mask(MouseButton::LEFT))) {
                stage_->turn_draft(ev.relative.x * DRAG_SPEED);
                ev.consumed = true;
            } else if (ev.is_action_pressed("zoom_in")) {
                stage_->set_draft_zoom(stage_->draft_zoom() + ZOOM_STEP);
                ev.consumed = true;
            } else if (ev.is_action_pressed("zoom_out")) {
                stage_->set_draft_zoom(stage_->draft_zoom() - ZOOM_STEP);
                ev.consumed = true;
            } else if (ev.is_action_pressed("ui_cancel")) {
                close_creator_();
                ev.consumed = true;
            }
            return;
        case Mode::CONFIRM:
            if (ev.is_action_pressed("ui_cancel")) {
                hide_question_();
                ev.consumed = true;
            }
            return;
        case Mode::LEAVING:
            return;
    }
}

void MainMenu::skip_intro() { stage_->skip_intro(); }

void MainMenu::intro_done_() {
    // A skipped intro can end while the title is still fading in; that tween is stopped so the two
    // don't fight over the same opacity.
    if (title_tween_) title_tween_->kill();
    if (mode_ == Mode::SELECT) select_->show();
    auto t = create_tween();
    t->set_parallel(true);
    // Starts from the opacity the title has at that moment, so an early skip fades out without a
    // jump.
    t->tween_float([this] { return intro_title_->opacity(); }, [this](float a) { intro_title_->set_opacity(a); }, 0.0f, 0.5);
    t->tween_float([this] { return select_->opacity(); }, [this](float a) { select_->set_opacity(a); }, 1.0f, 0.5);
}

// ---- creating

std::vector<std::string> MainMenu::taken_names_() const {
    std::vector<std::string> out;
    for (const auto& c : chars_)
        if (c) out.push_back(c->name);
    return out;
}

void MainMenu::open_creator(int index, const CharacterState* preset) { open_creator_(index, preset); }

// A negative index asks the game state for a free slot. A slot that is out of range or in use ends
// in the status message, with the mode unchanged.
void MainMenu::open_creator_(int index, const CharacterState* preset) {
    int target = index;
    if (target < 0) target = state_ ? state_->free_slot() : -1;
    if (target < 0 || target >= 5 || !free(target)) {
        say_(strf(I18n::t("Las %d ranuras están ocupadas: borrá un personaje para crear otro."), {5}));
        cue_("error");
        return;
    }
    // Remembered until created_ saves the finished draft into this slot.
    target_ = target;
    mode_ = Mode::CREATE;
    // Clears the highlight and the hand cursor, since motion in the creator no longer updates the
    // hover.
    set_hovered_(-1);
    select_->hide();
    stage_->set_creating(true);
    stage_->reset_draft_turn();
    creator_->open(CharacterCreator::START_BODY, taken_names_(), preset);
}

void MainMenu::created_(const CharacterState& draft) {
    auto made = std::make_shared<CharacterState>(draft);
    // On a failed save the creator stays open with mode_ unchanged, so the player keeps the draft
    // and can try again.
    if (!state_ || !state_->create_in_slot(target_, made)) {
        say_(I18n::t("No se pudo guardar el personaje."));
        cue_("error");
        return;
    }
    log::info(strf("[menu] creado %s (%s) en la ranura %d", {made->name, made->appearance, target_ + 1}));
    chars_[target_] = made;
    problems_[target_].clear();
    const int slot = target_;
    close_creator_();
    // Shown directly and not through pending_, so the new character takes its seat as the creator
    // closes.
    stage_->show_slot(slot, made.get());
    choose_slot_(slot);
    cue_("level_up");
}

void MainMenu::close_creator_() {
    mode_ = Mode::SELECT;
    creator_->hide();
    stage_->set_creating(false);
    select_->show();
    // Set outright because intro_done_ may not have faded the panel in, or may have done so only
    // in part.
    select_->set_opacity(1.0f);
    refresh_();
}

// ---- deleting

void MainMenu::ask_delete() {
    // Works on taken and damaged slots alike, but only from the selection mode, so a second
    // request can't replace an open question.
    if (mode_ != Mode::SELECT || selected_ < 0 || free(selected_)) return;
    if (taken(selected_)) {
        const CharacterState& c = *chars_[selected_];
        question_title_->set_text(strf(I18n::t("¿Borrar a %s?"), {c.name}));
        question_text_->set_text(
            strf(I18n::t("%s, nivel %d. Se borra para siempre, con su bolsa y su baúl."), {look_name(c), static_cast<long long>(c.level)}));
    } else {
        question_title_->set_text(I18n::t("¿Borrar la partida dañada?"));
        question_text_->set_text(strf(I18n::t("La ranura %d queda libre para un personaje nuevo."), {selected_ + 1}));
    }
    mode_ = Mode::CONFIRM;
    set_hovered_(-1);
    question_->show();
}

void MainMenu::hide_question_() {
    question_->hide();
    mode_ = Mode::SELECT;
}

void MainMenu::remove_slot_() {
    // The question closes first, which brings mode_ back to SELECT even when the deletion fails.
    hide_question_();
    const int slot = selected_;
    if (slot < 0) return;
    if (!state_ || !state_->delete_slot(slot)) {
        say_(strf(I18n::t("No se pudo borrar la ranura %d."), {slot + 1}));
        return;
    }
    chars_[slot].reset();
    problems_[slot].clear();
    // The slot may still be waiting for its body; it leaves the queue along with its data.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), slot), pending_.end());
    stage_->show_slot(slot, nullptr);
    // The selection moves to the last played or first remaining character, or to none after the
    // last one is deleted.
    choose_slot_(first_selection_());
    cue_("drop");
}

// ---- entering the world

void MainMenu::enter_game_() {
    // Also blocks a second entry: once mode_ is LEAVING, further requests end here.
    if (mode_ != Mode::SELECT || selected_ < 0 || !taken(selected_) || !state_) return;
    // Loading comes before any change of mode or fade, so on an error the player is still in a
    // working menu with the reason on screen.
    if (std::string err = state_->load_slot(selected_); !err.empty()) {
        say_(err);
        return;
    }
    state_->playing = true;
    mode_ = Mode::LEAVING;
    cue_("click");
    // The cover takes the mouse from here on, so no button beneath it can be pressed during the
    // fade.
    fade_->set_mouse_filter(MouseFilter::STOP);
    loading_->set_text(I18n::t("Entrando a la aldea…"));
    auto t = create_tween();
    t->set_parallel(true);
    t->tween_float([this] { return fade_->opacity(); }, [this](float a) { fade_->set_opacity(a); }, 1.0f, 0.35);
    t->tween_float([this] { return loading_->opacity(); }, [this](float a) { loading_->set_opacity(a); }, 1.0f, 0.35);
    // Ends the parallel group, so the scene change waits until the cover and the loading text are
    // fully in.
    t->chain();
    t->tween_interval(0.1);
    t->tween_callback([this] { go_to_world_(); });
}

void MainMenu::go_to_world_() {
    // Without a downloader there is nothing to wait for and the world opens at once.
    WorldPack* pack = WorldPack::fetch(this);
    if (!pack) {
        change_scene(GameState::REGION);
        return;
    }
    // One pair of handlers at a time: a second entry after a failed download takes over from
    // the first, and a finished download lets go of them.
    stop_waiting_for_pack_();
    waited_pack_ = pack;
    pack_progress_id_ = pack->progressed.connect(this, [this](std::int64_t done, std::int64_t total) {
        // The percentage is held at 99 until the finished signal arrives: 500 of 1000 bytes shows
        // 50, and 1000 of 1000 still shows 99. With an unknown total it shows whole megabytes, so
        // 25,400,000 bytes reads 25.
        if (total > 0)
            loading_->set_text(strf(I18n::t("Bajando el mundo… %d %%"),
                                    {static_cast<long long>(std::min<std::int64_t>(99, done * 100 / total))}));
        else loading_->set_text(strf(I18n::t("Bajando el mundo… %d MB"), {static_cast<long long>(done / 1000000)}));
    });
    pack_finished_id_ = pack->finished.connect(this, [this](bool ok) {
        stop_waiting_for_pack_();
        if (ok) {
            loading_->set_text(I18n::t("Entrando a la aldea…"));
            change_scene(GameState::REGION);
            return;
        }
        // A failed download undoes what enter_game_ set: the playing flag, the mode and the
        // mouse-blocking cover. The player can then choose again.
        if (state_) state_->playing = false;
        mode_ = Mode::SELECT;
        fade_->set_mouse_filter(MouseFilter::IGNORE);
        auto t = create_tween();
        t->set_parallel(true);
        t->tween_float([this] { return fade_->opacity(); }, [this](float a) { fade_->set_opacity(a); }, 0.0f, 0.3);
        t->tween_float([this] { return loading_->opacity(); }, [this](float a) { loading_->set_opacity(a); }, 0.0f, 0.3);
        say_(I18n::t("No se pudo bajar el mundo: revisá la conexión y probá de nuevo"));
    });
    // A restarted downloader may have mounted its package at once, before anyone listened.
    if (WorldPack::available()) {
        stop_waiting_for_pack_();
        loading_->set_text(I18n::t("Entrando a la aldea…"));
        change_scene(GameState::REGION);
    }
}

// Can be called with no wait in progress: a null handle skips the disconnects, and clearing the
// ids again changes nothing.
void MainMenu::stop_waiting_for_pack_() {
    if (WorldPack* p = waited_pack_.get()) {
        p->progressed.disconnect(pack_progress_id_);
        p->finished.disconnect(pack_finished_id_);
    }
    waited_pack_ = nullptr;
    pack_progress_id_ = pack_finished_id_ = 0;
}

// ---- the version notice

void MainMenu::show_update_() {
    // Called at start-up and again when the check finds something, so an existing card must not be
    // doubled. Dismissal is kept on the class, and a menu built later in the same run respects it
    // too.
    if (notice_.get() || VersionCheck::dismissed) return;
    const VersionInfo info = VersionCheck::newer(Lang::instance ? Lang::instance->current() : "es");
    if (info.empty()) return;
    std::unique_ptr<UpdateNotice> card = UpdateNotice::create(info);
    // 12 px under the top row, whose buttons are taller in touch mode.
    const float row = top_row_ ? std::max(top_row_->size().y, top_row_->combined_minimum_size().y) : 36.0f;
    card->set_position(glm::vec2(16.0f, 16.0f + row + 12.0f));
    card->mouse_entered.connect(this, [this] { set_hovered_(-1); });
    card->closed.connect(this, [] { VersionCheck::dismissed = true; });
    notice_ = select_->add_child(std::move(card));
}

// ---- the status line

void MainMenu::say_(const std::string& text) {
    status_->set_text(text);
    status_->set_opacity(1.0f);
    // An earlier message's fade would otherwise go on and dim the new text too soon. Each message
    // stays for 4 s and then fades over 0.6 s.
    if (status_tween_) status_tween_->kill();
    status_tween_ = create_tween();
    status_tween_->tween_float([this](float a) { status_->set_opacity(a); }, 1.0f, 0.0f, 0.6).delay(4.0);
}

// ---- the notebook and the plaques

void MainMenu::refresh_() {
    const ProgressionConfig* cfg = DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
    // Hidden first, and shown again only for a slot with a character.
    xp_->hide();
    if (selected_ >= 0 && taken(selected_)) {
        const CharacterState& c = *chars_[selected_];
        info_name_->set_text(c.name);
        info_line_->set_text(strf(I18n::t("%s · Nivel %d"), {look_name(c), static_cast<long long>(c.level)}));
        const bool top = cfg && c.level >= cfg->max_level;
        const int64_t need = cfg && !top ? Formulas::xp_next(*cfg, c.level) : 0;
        xp_->show();
        // At the top level need is 0, so the maximum becomes 1 and the value is set to it, which
        // draws a full bar without a zero range.
        xp_->set_max(static_cast<double>(std::max<int64_t>(need, 1)));
        xp_->set_value(top ? xp_->max_value() : static_cast<double>(c.xp));
        std::string weapon = I18n::t("Sin arma");
        if (ItemPtr w = c.inventory.equipped_item("weapon"); w && w->def) weapon = I18n::t(w->def->name);
        std::string xp_text = I18n::t("nivel máximo");
        if (!top) {
            xp_text = strf(I18n::t("XP %d / %d"), {static_cast<long long>(c.xp), static_cast<long long>(need)});
            // Swaps each space for a non-breaking one, so a text like "XP 120 / 300" is not split
            // when the line wraps.
            for (size_t at = xp_text.find(' '); at != std::string::npos; at = xp_text.find(' ', at))
                xp_text.replace(at, 1, "\u00a0");
        }
        info_detail_->set_text(strf(I18n::t("%s · %d de oro · %s"), {weapon, static_cast<long long>(c.gold), xp_text}));
    } else if (selected_ >= 0 && damaged(selected_)) {
        info_name_->set_text(I18n::t("Partida dañada"));
        info_line_->set_text(strf(I18n::t("Ranura %d"), {selected_ + 1}));
        info_detail_->set_text(strf(I18n::t("%s. Borrala para usar la ranura."), {damage_reason_(problems_[selected_])}));
    } else {
        info_name_->set_text(I18n::t("Todavía no hay virlistas"));
        info_line_->set_text(I18n::t("Creá tu primer personaje para empezar."));
        info_detail_->set_text(strf(I18n::t("Hasta %d personajes, cada uno con su propia partida."), {5}));
    }
    bool any_free = false, any_taken = false;
    for (int i = 0; i < 5; ++i) {
        any_free = any_free || free(i);
        any_taken = any_taken || taken(i);
    }
    enter_->set_disabled(!(selected_ >= 0 && taken(selected_)));
    delete_->set_disabled(!(selected_ >= 0 && (taken(selected_) || damaged(selected_))));
    create_->set_disabled(!any_free);
    create_->tooltip_text = any_free ? "" : strf(I18n::t("Las %d ranuras están ocupadas"), {5});
    // Earlier styling is cleared on each refresh, so the button stands out only while there is no
    // character and a slot is free.
    create_->remove_theme_overrides();
    create_->set_custom_minimum_size(glm::vec2(0.0f, create_->custom_minimum_size().y));
    if (!any_taken && any_free) CharacterCreator::primary(*create_);
    refresh_plaques_();
}

void MainMenu::refresh_plaques_() {
    // Only the lowest free seat carries the quiet invitation; the other free ones show a plaque
    // just while hovered.
    int first_free = -1;
    for (int i = 0; i < 5 && first_free < 0; ++i)
        if (free(i)) first_free = i;
    for (int i = 0; i < 5; ++i) {
        Plaque& p = plaques_[i];
        if (!p.panel) continue;
        // Undoes the dimming and hiding that the free branch may have applied on an earlier pass.
        p.panel->set_opacity(1.0f);
        p.panel->show();
        std::string line;
        if (taken(i)) {
            const CharacterState& c = *chars_[i];
            p.title->set_text(c.name);
            line = strf(I18n::t("Nivel %d · %s"), {static_cast<long long>(c.level), look_name(c)});
            p.title->set_font_color(i == selected_ ? UiTheme::GOLD : UiTheme::PARCHMENT);
            p.title->set_font_size(i == selected_ ? 17 : 15);
        } else if (damaged(i)) {
            p.title->set_text(I18n::t("Partida dañada"));
            line = strf(I18n::t("Ranura %d"), {i + 1});
            p.title->set_font_color(DAMAGED);
            p.title->set_font_size(14);
        } else {
            p.title->set_font_color(UiTheme::PARCHMENT);
            p.title->set_font_size(13);
            if (i == hovered_) p.title->set_text(I18n::t("+ Crear personaje"));
            else {
                p.title->set_text(I18n::t("Alguien podría acampar acá"));
                p.panel->set_opacity(0.75f);
                p.panel->set_visible(i == first_free);
            }
        }
        p.line->set_text(line);
        p.line->set_visible(!line.empty());
        // Drops the size left from the previous text, so a shorter name doesn't keep a wide panel;
        // place_plaques_ then sets the fitting size.
        p.panel->set_size(glm::vec2(0.0f));
    }
}

// Runs every frame because the camera and the screen size can change. The panel's bottom centre
// sits on the label point: a 120 x 40 panel for the point (600, 300) goes to (540, 260).
void MainMenu::place_plaques_() {
    for (int i = 0; i < 5; ++i) {
        Plaque& p = plaques_[i];
        if (!p.panel) continue;
        const glm::vec2 at = stage_->label_point(i);
        const glm::vec2 size = p.panel->combined_minimum_size();
        p.panel->set_size(size);
        p.panel->set_position(glm::vec2(at.x - size.x * 0.5f, at.y - size.y));
    }
}

}  // namespace virla
