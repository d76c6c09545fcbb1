/*
 * Shows a debug panel over the game in one of three modes: hidden, folded to a small FPS chip, or
 * expanded with a card of render statistics, mob counts and named values. The values live in one
 * table shared by the whole program, which any code can fill and the card lists in order of first
 * use. Mode changes go through set_mode, which shows or hides the controls, resets the cached
 * display state and can save the choice. On each frame process measures first, then refreshes what
 * the current mode shows.
 */
#include "game/services/debug_overlay.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/util/log.h"
#include "engine/io/config_file.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/services/game_state.h"
#include "game/services/touch_input.h"

namespace virla {

// ---- the value table

std::vector<std::pair<std::string, std::string>>& DebugOverlay::table_() {
    // Created on first use, so a value can be stored before any overlay exists and regardless of
    // the order in which static objects are initialised.
    static std::vector<std::pair<std::string, std::string>> table;
    return table;
}

void DebugOverlay::store_(const std::string& name, const std::string& text) {
    // A known name is overwritten in place and a new one appended, which keeps the rows of the
    // card from changing places between frames.
    for (auto& entry : table_())
        if (entry.first == name) {
            entry.second = text;
            return;
        }
    table_().emplace_back(name, text);
}

std::string DebugOverlay::value(const std::string& name) {
    for (const auto& entry : table_())
        if (entry.first == name) return entry.second;
    // An unknown name and a value stored as empty text give the same answer.
    return "";
}

const std::vector<std::pair<std::string, std::string>>& DebugOverlay::values() { return table_(); }

void DebugOverlay::clear_values() { table_().clear(); }

// A negative gpu_ms means that no measurement exists and is written as a dash. Example: 60, 812,
// 1500000 and 3.456 give "[bench] fps=60 draw_calls=812 tris=1500000 gpu_ms=3.46".
std::string DebugOverlay::bench_line(int fps, int draw_calls, int64_t primitives, double gpu_ms) {
    char gpu[32];
    if (gpu_ms < 0.0)
        std::snprintf(gpu, sizeof gpu, "%s", "—");
    else
        std::snprintf(gpu, sizeof gpu, "%.2f", gpu_ms);
    char line[160];
    std::snprintf(line, sizeof line, "[bench] fps=%d draw_calls=%d tris=%lld gpu_ms=%s", fps, draw_calls,
                  static_cast<long long>(primitives), gpu);
    return line;
}

std::string DebugOverlay::PATH() {
    return (std::filesystem::path(platform::user_data_dir()) / FILE_NAME).string();
}

// ---- the overlay

namespace {

// The translucent dark brown card with a faint gold border of chip and card.
StyleBoxPtr card_box(float side, float top_bottom) {
    auto box = StyleBox::flat(Color(0.16f, 0.1f, 0.06f, 0.72f));
    box->border_color = Color(DebugOverlay::GOLD.r, DebugOverlay::GOLD.g, DebugOverlay::GOLD.b, 0.35f);
    box->set_border_width_all(1.0f);
    box->set_corner_radius_all(6.0f);
    box->content_margin = {side, top_bottom, side, top_bottom};
    return box;
}

}  // namespace

DebugOverlay::DebugOverlay(std::string name) : CanvasLayer(std::move(name), LAYER) {
    add_to_group(GROUP);
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    // The root covers the whole screen, so it has to ignore the mouse or it would take the clicks
    // meant for the game beneath it. The card and its label do the same.
    root->set_mouse_filter(MouseFilter::IGNORE);
    root_ = add_child(std::move(root));

    auto chip = std::make_unique<Button>("Chip", "+ 0 FPS");
    // Without focus the chip cannot catch key presses meant for the game after it has been
    // clicked.
    chip->set_focus_mode(FocusMode::NONE);
    chip->set_position({12.0f, 10.0f});
    chip->set_font_size(14);
    chip->add_theme_color_override("font_color", TEXT);
    chip->add_theme_color_override("font_hover_color", GOLD);
    chip->add_theme_color_override("font_pressed_color", GOLD);
    chip->add_theme_color_override("font_hover_pressed_color", GOLD);
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed"})
        chip->add_theme_stylebox_override(state, card_box(10.0f, 5.0f));
    chip->tooltip_text = "Clic o F3: plegar / expandir el panel de debug";
    chip_ = root_->add_child(std::move(chip));
    // A click switches between folded and expanded; hiding is left to the toggle action, since a
    // hidden chip could not be clicked to bring it back.
    chip_->pressed.connect(this, [this] {
        set_mode(mode_ == Mode::EXPANDED ? Mode::FOLDED : Mode::EXPANDED);
    });

    auto card = std::make_unique<PanelContainer>("Card");
    card->add_theme_stylebox_override("panel", card_box(8.0f, 8.0f));
    card->set_position({12.0f, 108.0f});
    card->set_custom_minimum_size({BODY_WIDTH, 0.0f});
    card->set_mouse_filter(MouseFilter::IGNORE);
    auto label = std::make_unique<Label>("Text");
    label->set_font_size(14);
    label->set_font_color(TEXT);
    label->add_theme_constant_override("line_spacing", 0);
    label->set_mouse_filter(MouseFilter::IGNORE);
    card_label_ = card->add_child(std::move(label));
    card_ = root_->add_child(std::move(card));
    card_->hide();
}

// Order of precedence: touch play hides the overlay whatever was saved, then a valid saved mode
// counts, then the default for development or normal runs.
DebugOverlay::Mode DebugOverlay::start_mode() const {
    if (TouchInput::wanted()) return Mode::HIDDEN;
    ConfigFile file(path.empty() ? PATH() : path);
    if (file.load().empty()) {
        // load returns an error text, so empty means success. A value that is not an integer
        // becomes -1, and the range test then rejects it like any other number outside 0 to 2
        // before the cast to Mode.
        const int64_t saved = config_integer(file.get("overlay", "mode", std::int64_t{1}), -1);
        if (saved >= 0 && saved <= 2) return static_cast<Mode>(saved);
    }
    return development ? Mode::FOLDED : Mode::HIDDEN;
}

// Applied without saving, so that a mode forced by touch play or taken from the default does not
// replace the stored choice.
void DebugOverlay::ready() { set_mode(start_mode(), false); }

void DebugOverlay::set_mode(Mode mode, bool save) {
    mode_ = mode;
    chip_->set_visible(mode != Mode::HIDDEN);
    card_->set_visible(mode == Mode::EXPANDED);
    // No measured rate is -1, so the chip is rewritten on the next visible frame even if the rate
    // is unchanged; its sign differs between folded and expanded. The zero below likewise forces a
    // fresh mob count.
    shown_fps_ = -1;
    mob_count_in_ = 0.0;
    if (save) save_();
}

void DebugOverlay::save_() {
    ConfigFile file(path.empty() ? PATH() : path);
    file.set("overlay", "mode", static_cast<std::int64_t>(mode_));
    if (!file.save().empty()) log::warning("[debug] no se pudo guardar el estado del overlay");
}

void DebugOverlay::unhandled_input(InputEvent& event) {
    if (event.is_action_pressed(TOGGLE_ACTION)) {
        // The action cycles hidden, folded, expanded and back to hidden.
        const Mode next = mode_ == Mode::HIDDEN ? Mode::FOLDED : mode_ == Mode::FOLDED ? Mode::EXPANDED : Mode::HIDDEN;
        set_mode(next);
    } else if (event.is_action_pressed(SWITCH_ACTION)) {
        switch_scene_();
    }
}

void DebugOverlay::switch_scene_() {
    SceneTree* t = tree();
    if (!t) return;
    // Any scene other than the showroom counts as the world side, so the switch leads to the
    // showroom from there and to the region from the showroom.
    const bool in_showroom = t->current_scene_path() == SHOWROOM;
    const std::string to = in_showroom ? GameState::REGION : SHOWROOM;
    // Leaving the world saves first, as leaving to the menu does; a failed save stays.
    if (!in_showroom)
        if (GameState* state = GameState::instance; state && state->playing && !state->save_before_quit()) return;
    // The values describe the scene being left and would otherwise linger on the card of the next
    // one.
    clear_values();
    if (std::string err = t->change_scene(to); !err.empty()) log::warning("[debug] " + err);
}

void DebugOverlay::measure_fps_(double delta) {
    ++fps_frames_;
    fps_time_ += delta;
    if (fps_time_ >= 1.0) {
        // Average over at least one second: 50 frames in 1.02 s give 49.02, shown as 49. Until the
        // first average exists, the branch below estimates from a single frame, so 0.02 s gives
        // 50.
        fps_ = static_cast<int>(std::lround(fps_frames_ / fps_time_));
        fps_frames_ = 0;
        fps_time_ = 0.0;
    } else if (fps_ == 0 && delta > 0.0) {
        fps_ = static_cast<int>(std::lround(1.0 / delta));  // until the first whole second
    }
}

void DebugOverlay::benchmark_(double delta) {
    if (!LaunchArgs::flag("--benchmark")) return;
    Renderer* renderer = Renderer::main;
    // Set on each call because the renderer may appear after the overlay.
    if (renderer) renderer->measure_gpu = true;
    const double gpu = renderer ? renderer->stats().gpu_ms : -1.0;
    // Frames without a GPU reading are left out of the average instead of lowering it; if none had
    // one, the line gets -1 and so the dash.
    if (gpu >= 0.0) {
        bench_gpu_ += gpu;
        ++bench_gpu_frames_;
    }
    bench_time_ += delta;
    ++bench_frames_;
    if (bench_time_ < 1.0) return;
    const int fps = static_cast<int>(std::lround(bench_frames_ / bench_time_));
    // Draw calls and triangles are those of the current frame, while fps and GPU time are averages
    // over the interval.
    const int calls = renderer ? renderer->stats().draw_calls : 0;
    const int64_t tris = renderer ? renderer->stats().primitives : 0;
    const std::string line = bench_line(fps, calls, tris, bench_gpu_frames_ ? bench_gpu_ / bench_gpu_frames_ : -1.0);
    if (print) {
        print(line);
    } else {
        std::printf("%s\n", line.c_str());
        // Flushed so that a program reading the output through a pipe gets the line at once.
        std::fflush(stdout);
    }
    bench_time_ = bench_gpu_ = 0.0;
    bench_frames_ = bench_gpu_frames_ = 0;
}

void DebugOverlay::count_mobs_() {
    int all = 0, awake = 0;
    if (SceneTree* t = tree())
        for (Node* n : t->group_members("mobs")) {
            ++all;
            // A supplied mob_awake decides what counts as active; otherwise a mob is active when
            // it can process and has processing switched on.
            const bool on = mob_awake ? mob_awake(*n) : n->can_process() && n->is_processing();
            if (on) ++awake;
        }
    mob_line_ = strf("Enemigos: %d activos de %d", {awake, all});
}

void DebugOverlay::process(double delta) {
    // Both measurements come before the hidden test, so the benchmark prints without a visible
    // overlay and the rate is current when the chip appears.
    measure_fps_(delta);
    benchmark_(delta);
    if (mode_ == Mode::HIDDEN) return;
    if (mode_ == Mode::FOLDED) {
        if (fps_ != shown_fps_) {
            chip_->set_text(strf("+ %d FPS", {fps_}));
            shown_fps_ = fps_;
        }
        return;
    }
    chip_->set_text(strf("\u2212 %d FPS", {fps_}));
    shown_fps_ = fps_;
    mob_count_in_ -= delta;
    // Walking the whole mob group is limited to once per MOB_COUNT_EVERY; the line is reused in
    // between.
    if (mob_count_in_ <= 0.0 || mob_line_.empty()) {
        count_mobs_();
        mob_count_in_ = MOB_COUNT_EVERY;
    }
    const Renderer* renderer = Renderer::main;
    const RenderStats stats = renderer ? renderer->stats() : RenderStats{};
    std::string text = strf("Draw calls: %d", {stats.draw_calls}) + "\n" +
                       strf("Triángulos: %d", {stats.primitives}) + "\n" + strf("Objetos: %d", {stats.objects}) +
                       "\n" + mob_line_;
    for (const auto& [name, value] : values()) text += "\n" + name + ": " + value;
    // The text is built on each frame but handed to the label only when it differs, which spares
    // needless label updates.
    if (card_label_->text() != text) card_label_->set_text(text);
}

}  // namespace virla
