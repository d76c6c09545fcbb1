#pragma once
// The game's look in one place: the parchment-and-wood palette, the rarity tables,
// the window theme, framed panels, painted item slots, title plates, hint labels,
// key badges for rich text, floating 3D labels, and the developer launch arguments.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/types.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "engine/ui/window.h"

namespace virla {

class Label;
class Label3D;

class UiTheme {
public:
    UiTheme() = delete;

    // ---- palette
    static inline const Color PARCHMENT{0.969f, 0.933f, 0.839f, 0.94f};
    static inline const Color PARCHMENT_DARK{0.9f, 0.84f, 0.7f, 0.96f};
    static inline const Color WOOD{0.69f, 0.553f, 0.353f, 1.0f};
    static inline const Color WOOD_DARK{0.36f, 0.25f, 0.16f, 1.0f};
    static inline const Color INK{0.29f, 0.22f, 0.149f, 1.0f};
    static inline const Color INK_SOFT{0.45f, 0.37f, 0.28f, 1.0f};
    static inline const Color GOLD{0.95f, 0.78f, 0.38f, 1.0f};
    static inline const Color MINT{0.56f, 1.0f, 0.88f, 1.0f};
    static inline const Color HUD_TEXT{1.0f, 0.97f, 0.9f, 1.0f};
    static inline const Color HUD_OUTLINE{0.16f, 0.1f, 0.06f, 1.0f};
    static inline const Color HP{0.86f, 0.27f, 0.24f, 1.0f};
    static inline const Color MP{0.3f, 0.52f, 0.95f, 1.0f};
    static inline const Color XP{0.98f, 0.82f, 0.32f, 1.0f};
    static inline const Color TEXT_GOOD{0.22f, 0.5f, 0.16f, 1.0f};
    static inline const Color TEXT_BAD{0.76f, 0.2f, 0.14f, 1.0f};
    static inline const Color TEXT_MUTED{0.56f, 0.48f, 0.37f, 1.0f};
    static inline const Color TEXT_STAT{0.16f, 0.38f, 0.74f, 1.0f};
    static inline const Color TEXT_QUALITY{0.04f, 0.46f, 0.42f, 1.0f};
    static inline const Color TEXT_GOLD{0.62f, 0.43f, 0.08f, 1.0f};
    static inline const Color SLOT_TOP{0.99f, 0.96f, 0.88f, 1.0f};
    static inline const Color SLOT_BOTTOM{0.85f, 0.76f, 0.6f, 1.0f};
    static inline const Color SLOT_WARN_TOP{1.0f, 0.86f, 0.8f, 1.0f};
    static inline const Color SLOT_WARN_BOTTOM{0.93f, 0.58f, 0.5f, 1.0f};
    static inline const Color TITLE_TEXT{1.0f, 0.9f, 0.62f, 1.0f};
    static inline const Color KEY_PAPER{0.91f, 0.83f, 0.64f, 1.0f};

    // ---- rarity tables (ids common, magic, rare, legendary)
    static const std::map<std::string, Color> RARITY;
    static const std::map<std::string, Color> RARITY_BORDER;
    // Only the legendary entry; callers take 2 for the others.
    static const std::map<std::string, int> RARITY_BORDER_WIDTH;
    // Spanish source texts, translated where shown.
    static const std::map<std::string, std::string> RARITY_NAMES;

    // ---- colour arithmetic
    static Color darkened(const Color& c, float f) { return color_darkened(c, f); }
    static Color lightened(const Color& c, float f) { return color_lightened(c, f); }
    static Color at_alpha(const Color& c, float a) { return Color(c.r, c.g, c.b, a); }
    static Color mix(const Color& a, const Color& b, float t) { return color_lerp(a, b, t); }

    // ---- builders
    // A flat box: fill, border and rounded corners, a soft drop shadow (black at 0.25,
    // size 6, 3 down) and a content margin of 12 on every side.
    static StyleBoxPtr panel(Color bg = PARCHMENT, Color border = WOOD, float radius = 10.0f, float border_width = 3.0f);
    // A new window theme; each window applies it to its root once.
    static ThemePtr theme();
    // HUD text: the size, HUD_TEXT and a HUD_OUTLINE outline of 5.
    static void hud_label(Label& label, int size = 16);
    // The painted nine-patch of an item or talent slot, shared per (border, width, warn).
    static StyleBoxPtr slot(Color border = Color(0.58f, 0.45f, 0.29f, 1.0f), int border_width = 2, bool warn = false);
    // A title plate: "Title" label, optional key hint, optional close button "×";
    // dragging the plate moves the window that holds it.
    static std::unique_ptr<TitleBar> title_bar(const std::string& title, const std::string& key_hint,
                                               std::function<void()> on_close);
    // The panel of a window: the kit's theme on `root`, under it a panel named "Panel" at
    // `at`, at least `width` wide, that stops the mouse.
    static PanelContainer* window_panel(Control& root, glm::vec2 at, float width);
    // Muted, word-wrapped explanation text of size 12.
    static std::unique_ptr<Label> hint_label(const std::string& text, float min_width = 0.0f);
    // Rich-text markup that draws a key name as a little paper badge.
    static std::string key_badge(const std::string& key_name);
    // A camera-facing 3D text, `height` metres above its parent's origin.
    static std::unique_ptr<Label3D> world_label(const std::string& text, Color color, float height);

    // ---- developer launch arguments
    // The value of the first user argument (after "--") that starts with "key=", or "".
    static std::string dev_arg(const std::string& key);
    // The whole command line, program name included (read from the system when never set).
    static void set_command_line(std::vector<std::string> args);
    // The arguments after the first "--".
    static std::vector<std::string> user_args();

    // Plays a sound cue of the windows through the sound service (when it runs);
    // `cue_played` hears every cue asked for.
    static void play(const std::string& cue);
    static inline std::function<void(const std::string&)> cue_played;

    // "rrggbb" of a colour, each component × 255 rounded.
    static std::string hex(const Color& c);
    // The text in that colour, in the rich-text markup.
    static std::string coloured(const Color& c, const std::string& text);
};

}  // namespace virla
