#pragma once
// The performance overlay: a chip with the frame rate in the top-left corner that unfolds
// into a card of renderer figures, the count of awake mobs and every named value the game
// publishes. The value table is class-wide and works with or without an overlay, so
// services, the player, the world and the scenery publish without looking for one. The
// overlay also prints one benchmark line a second under "--benchmark" and switches between
// the world and the showroom scene on its developer key.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/util/format.h"
#include "engine/render/types.h"
#include "engine/ui/control.h"

namespace virla {

class Button;
class Label;
class PanelContainer;

class DebugOverlay : public CanvasLayer {
public:
    enum class Mode { HIDDEN = 0, FOLDED = 1, EXPANDED = 2 };

    static constexpr int LAYER = 4;
    static constexpr const char* GROUP = "debug_overlay";
    static constexpr const char* FILE_NAME = "debug_overlay.cfg";
    static constexpr const char* SHOWROOM = "scenes/dev/showroom";
    static constexpr const char* TOGGLE_ACTION = "toggle_debug_overlay";
    static constexpr const char* SWITCH_ACTION = "debug_switch_scene";
    static constexpr float BODY_WIDTH = 234.0f;
    // Seconds between two counts of the mobs.
    static constexpr double MOB_COUNT_EVERY = 0.5;
    // The HUD's text colour, and gold while the chip is hovered or held.
    static inline const Color TEXT{1.0f, 0.97f, 0.9f, 1.0f};
    static inline const Color GOLD{0.95f, 0.78f, 0.38f, 1.0f};

    // ---- the value table
    // Stores the value's text form under the name; a known name is overwritten
    // in place (names keep the order they first came in).
    template <class T>
    static void set_value(const std::string& name, const T& value) {
        if constexpr (std::is_same_v<T, bool>)
            store_(name, value ? "true" : "false");
        else
            store_(name, FmtArg(value).text);
    }
    // The text stored under the name, "" when none.
    static std::string value(const std::string& name);
    // Every (name, text) pair, in first-publication order.
    static const std::vector<std::pair<std::string, std::string>>& values();
    static void clear_values();

    // ---- hooks of the run
    // A development run (FOLDED without a saved mode) or an exported build (HIDDEN).
#ifdef NDEBUG
    static inline bool development = false;
#else
    static inline bool development = true;
#endif
    // Where the benchmark line goes (standard output when unset).
    static inline std::function<void(const std::string&)> print;
    // Whether a node of the group "mobs" is awake: processing and alive. The layer that
    // knows mobs refines it; by default a node that processes counts.
    static inline std::function<bool(const Node&)> mob_awake;
    // "[bench] fps=%d draw_calls=%d tris=%d gpu_ms=%.2f"; "—" for an unknown GPU time.
    static std::string bench_line(int fps, int draw_calls, int64_t primitives, double gpu_ms);

    explicit DebugOverlay(std::string name = "DebugOverlay");

    // The file of the saved mode (the per-user data folder's when empty).
    std::string path;
    static std::string PATH();

    Mode mode() const { return mode_; }
    // Shows the chip unless HIDDEN and the card only when EXPANDED, renews chip and mob
    // count at the next frame, and saves the mode when asked.
    void set_mode(Mode mode, bool save = true);
    // The mode the overlay starts in: HIDDEN with touch controls, else the saved one, else
    // the default of the run.
    Mode start_mode() const;

    Button* chip() const { return chip_; }
    PanelContainer* card() const { return card_; }
    Label* card_label() const { return card_label_; }
    // The whole frames per second the chip shows.
    int fps() const { return fps_; }

protected:
    void ready() override;
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    static void store_(const std::string& name, const std::string& text);
    static std::vector<std::pair<std::string, std::string>>& table_();
    void save_();
    void measure_fps_(double delta);
    void benchmark_(double delta);
    void count_mobs_();
    void switch_scene_();

    Control* root_ = nullptr;
    Button* chip_ = nullptr;
    PanelContainer* card_ = nullptr;
    Label* card_label_ = nullptr;
    Mode mode_ = Mode::FOLDED;
    int shown_fps_ = -1;
    double mob_count_in_ = 0.0;
    std::string mob_line_;
    // Frame rate: frames and seconds of the second being counted.
    int fps_ = 0;
    int fps_frames_ = 0;
    double fps_time_ = 0.0;
    // Benchmark sums since the last line.
    double bench_time_ = 0.0;
    double bench_gpu_ = 0.0;
    int bench_gpu_frames_ = 0;
    int bench_frames_ = 0;
};

}  // namespace virla
