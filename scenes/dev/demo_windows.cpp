// The game's small windows over a stand-in meadow: the game menu with its shortcut
// bar, the options window and the language picker.
//   demo_windows                     opens the window (Esc toggles the menu)
//   demo_windows show=options        starts with the options window (show=picker: the language picker)
//   demo_windows capture=out.png     draws one frame to a PNG and ends (works under SDL_VIDEODRIVER=offscreen)

#include <cstdio>

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "game/services/lang.h"
#include "game/services/settings.h"
#include "game/ui/game_menu.h"
#include "game/ui/language_picker.h"
#include "game/ui/options_window.h"

using namespace virla;

namespace {

// Gives the demo the key actions its windows work with. An action that already exists is skipped
// whole, so its present bindings stay as they are.
void add_actions() {
    InputMap& map = InputMap::instance();
    const std::pair<const char*, KeyCode> keys[] = {
        {"move_forward", key::W}, {"move_back", key::S},        {"move_left", key::A},   {"move_right", key::D},
        {"run", key::LSHIFT},     {"dodge", key::SPACE},        {"skill_1", key::NUM_1}, {"skill_2", key::NUM_2},
        {"skill_3", key::NUM_3},  {"skill_4", key::NUM_4},      {"skill_5", key::NUM_5}, {"potion_hp", key::Q},
        {"potion_mp", key::E},    {"interact", key::F},         {"show_loot", key::LALT}, {"inventory", key::I},
        {"character_window", key::C}, {"talent_window", key::T}, {"toggle_skills", key::H}, {"quests", key::J},
        {"world_map", key::M},    {"toggle_guide", key::G},     {"chat", key::ENTER},    {"ui_cancel", key::ESCAPE},
    };
    for (const auto& [action, code] : keys) {
        if (map.has_action(action)) continue;
        map.add_action(action);
        map.action_add_event(action, InputBinding::key(code));
    }
    // Comes after the loop so that the saved defaults include the actions added above.
    map.save_as_defaults();
}

// Paints sky, grass and trees from the control's current size, so the picture follows a resize.
// The horizon lies at 55 % of the height, where the two gradients meet.
void draw_meadow(Control& c, Canvas& canvas) {
    const glm::vec2 s = c.size();
    const Color sky_top(0.55f, 0.75f, 0.9f, 1), sky_low(0.86f, 0.9f, 0.8f, 1);
    const Color grass_top(0.52f, 0.72f, 0.36f, 1), grass_low(0.36f, 0.56f, 0.26f, 1);
    canvas.draw_rect_colors(Rect2(0, 0, s.x, s.y * 0.55f), sky_top, sky_top, sky_low, sky_low);
    canvas.draw_rect_colors(Rect2(0, s.y * 0.55f, s.x, s.y * 0.45f), grass_top, grass_top, grass_low, grass_low);
    // Trees stand 190 px apart, and the extra 100 px carries the row past the right edge. A width
    // of 1280 gives i = 0 to 7, with x from 90 to 1420.
    for (int i = 0; i * 190.0f < s.x + 100.0f; ++i) {
        // Odd trees stand 18 px lower to break the line: at a height of 720, y is 396 or 414. The
        // trunk runs from y - 40 to y + 4 and the main crown reaches down to y - 24, so the two
        // overlap.
        float x = 90.0f + i * 190.0f, y = s.y * 0.55f + (i % 2) * 18.0f;
        canvas.draw_rect(Rect2(x - 6, y - 40, 12, 44), Color(0.45f, 0.3f, 0.18f, 1));
        canvas.draw_circle({x, y - 62}, 38.0f, Color(0.3f, 0.55f, 0.28f, 1));
        canvas.draw_circle({x - 22, y - 48}, 26.0f, Color(0.34f, 0.6f, 0.3f, 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));
    const std::string capture = LaunchArgs::value("capture");
    const std::string show = LaunchArgs::value("show", "menu");
    add_actions();

    Lang lang;
    // The instance points at a local of main. Both services are declared before the tree, so they
    // are destroyed after it; Lang is set up first and is already in place when the settings
    // start.
    Lang::instance = &lang;
    lang.start();
    Settings settings;
    Settings::instance = &settings;
    settings.start();

    WindowConfig cfg;
    cfg.title = "Virla: ventanas";
    cfg.width = 1280;
    cfg.height = 720;
    cfg.hidden = !capture.empty();
    std::string err;
    auto window = Window::open(cfg, &err);
    if (!window) {
        std::fprintf(stderr, "[ui] sin ventana: %s\n", err.c_str());
        return 1;
    }
    SceneTree tree;
    Gui gui(&tree);
    auto* scene = tree.root()->add_child(std::make_unique<Node>("World"));
    tree.set_current_scene(scene);
    auto* backdrop = scene->add_child(std::make_unique<CanvasLayer>("Meadow", 0));
    auto* meadow = backdrop->add_child(std::make_unique<Control>("Meadow"));
    meadow->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The backdrop fills the screen, so it must let the mouse pass.
    meadow->set_mouse_filter(MouseFilter::IGNORE);
    meadow->draw_callback = draw_meadow;
    auto* menu = scene->add_child(std::make_unique<GameMenu>());
    scene->move_child(menu, 0);
    // Replaces the scene reload with the removal of the node that asked for it, so the demo keeps
    // its meadow and menu. A null node is ignored.
    LanguagePicker::reload_scene = [](Node* from) {
        if (from) from->queue_free();
    };

    // Runs one frame with no time passing before any window is opened on the new nodes.
    tree.frame(0.0);
    // The menu opens in each case; a value other than "options" or "picker" adds nothing to it.
    if (show == "options") OptionsWindow::open(scene);
    else if (show == "picker") LanguagePicker::open(menu->root(), false);
    menu->open();
    // The picker hangs under the menu's root, so that root has to be visible for the picker to be
    // seen.
    if (show == "picker") menu->root()->show();

    GlCanvasRenderer renderer;
    if (std::string e = renderer.init(); !e.empty()) {
        std::fprintf(stderr, "[ui] %s\n", e.c_str());
        return 1;
    }
    const Color clear(0.23f, 0.33f, 0.27f, 1.0f);
    if (!capture.empty()) {
        // The capture path does not enter the window loop, so it advances the tree and updates the
        // interface at the real drawable size itself before drawing.
        tree.frame(1.0 / 60.0);
        gui.set_screen_size(glm::vec2(window->drawable_size()));
        gui.update(0.0);
        std::string e = render_gui_to_png(gui, renderer, window->drawable_size(), clear, capture);
        if (!e.empty()) std::fprintf(stderr, "[ui] %s\n", e.c_str());
        return e.empty() ? 0 : 1;
    }
    run_gui_window(*window, tree, gui, renderer, clear);
    // Cleared before main's locals go away, so that neither pointer is left aimed at a destroyed
    // object.
    Settings::instance = nullptr;
    Lang::instance = nullptr;
    return 0;
}
