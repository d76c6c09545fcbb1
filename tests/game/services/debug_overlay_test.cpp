// The performance overlay: its modes and their file, the chip and the card's lines, the
// benchmark line once a second and the scene switch.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/io/config_file.h"
#include "engine/platform/launch_args.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/services/debug_overlay.h"
#include "game/services/game_state.h"
#include "support/temp_dir.h"

namespace virla {
namespace {

using Mode = DebugOverlay::Mode;

// The overlay's switches, hooks and values are static, and LaunchArgs, InputMap and Input are
// shared by the whole process, so SetUp puts each into a known state before the tree exists. Each
// test gets its own temporary folder and thus its own mode file.
class PerformanceOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        LaunchArgs::set(std::vector<std::string>{});
        DebugOverlay::clear_values();
        DebugOverlay::development = true;
        DebugOverlay::mob_awake = nullptr;
        // The hook captures this fixture, so TearDown has to take it out again before the fixture
        // dies.
        DebugOverlay::print = [this](const std::string& line) { printed.push_back(line); };
        InputMap& map = InputMap::instance();
        map.clear();
        map.add_action("toggle_debug_overlay");
        map.action_add_event("toggle_debug_overlay", InputBinding::key(key::F3));
        map.add_action("debug_switch_scene");
        map.action_add_event("debug_switch_scene", InputBinding::key(key::F6));
        Input::instance().reset();
        tree = std::make_unique<SceneTree>();
        path = (dir.path() / "debug_overlay.cfg").string();
    }
    void TearDown() override {
        // The tree goes first, so the overlays it owns are destroyed while the hook still points
        // to a living fixture.
        tree.reset();
        DebugOverlay::print = nullptr;
        DebugOverlay::clear_values();
        LaunchArgs::set(std::vector<std::string>{});
        InputMap::instance().clear();
        Input::instance().reset();
    }
    // The tree owns the overlay; the returned pointer is good until free_now, a scene change or
    // TearDown. The path must be set before add_child, since the start reads its mode from there.
    // Without a parent the overlay goes under the root.
    DebugOverlay* add(Node* parent = nullptr) {
        auto o = std::make_unique<DebugOverlay>();
        o->path = path;
        DebugOverlay* out = (parent ? parent : tree->root())->add_child(std::move(o));
        tree->frame(1.0 / 60.0);
        return out;
    }
    void write(const std::string& text) { std::ofstream(path) << text; }
    // Gives -1 when the file doesn't load or has no mode, which can't be mistaken for a real one:
    // the modes are saved as 0 hidden, 1 folded and 2 expanded.
    int saved_mode() {
        ConfigFile f(path);
        if (!f.load().empty()) return -1;
        return static_cast<int>(config_integer(f.get("overlay", "mode", std::int64_t{-1})));
    }
    // Sends the press and then the release, so a second call counts as a new press and not as a
    // held key.
    void key(KeyCode k) {
        for (bool down : {true, false}) {
            InputEvent e = InputEvent::key(k, down);
            tree->dispatch_input(e);
        }
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) tree->frame(dt);
    }

    test_support::TempDir dir{"overlay"};
    std::string path;
    std::unique_ptr<SceneTree> tree;
    std::vector<std::string> printed;
};

TEST_F(PerformanceOverlayTest, TheStartModeComesFromTheFileOrTheRun) {
    struct Case {
        const char* file;  // null: no file
        bool development;
        Mode mode;
    };
    // A readable mode from 0 to 2 wins over the kind of run. With no file, or with a mode out of
    // range such as 7, the run decides: folded in development, hidden otherwise.
    const Case cases[] = {
        {nullptr, true, Mode::FOLDED},
        {nullptr, false, Mode::HIDDEN},
        {"[overlay]\nmode=2\n", false, Mode::EXPANDED},
        {"[overlay]\nmode=0\n", true, Mode::HIDDEN},
        {"[overlay]\nmode=7\n", true, Mode::FOLDED},
        {"[overlay]\nmode=7\n", false, Mode::HIDDEN},
        {"not a file at all [", true, Mode::FOLDED},
        {"[overlay]\n", false, Mode::FOLDED},  // a file without its mode reads as folded
    };
    for (const Case& c : cases) {
        // Takes away the file of the case before, or a case without one would read it.
        std::filesystem::remove(path);
        if (c.file) write(c.file);
        DebugOverlay::development = c.development;
        DebugOverlay* o = add();
        EXPECT_EQ(o->mode(), c.mode) << (c.file ? c.file : "(none)") << " " << c.development;
        EXPECT_EQ(o->chip()->is_visible(), c.mode != Mode::HIDDEN);
        EXPECT_EQ(o->card()->is_visible(), c.mode == Mode::EXPANDED);
        EXPECT_EQ(tree->first_node_in_group("debug_overlay"), o);
        // Frees the overlay at once, so the group lookup of the next case finds the new one and
        // not this one.
        o->free_now();
    }
    // The start applies its mode without saving it.
    std::filesystem::remove(path);
    add();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PerformanceOverlayTest, TouchStartsHiddenButTheKeyStillCyclesAndSaves) {
    write("[overlay]\nmode=2\n");
    // Must come before add, because the start looks at it: the file asks for expanded, yet the
    // overlay comes up hidden.
    LaunchArgs::set(std::vector<std::string>{"touch=1"});
    DebugOverlay* o = add();
    EXPECT_EQ(o->mode(), Mode::HIDDEN);
    // The fourth step shows the wrap: 0 to 1, 2, back to 0 and on to 1, each written to the file.
    const Mode cycle[] = {Mode::FOLDED, Mode::EXPANDED, Mode::HIDDEN, Mode::FOLDED};
    for (Mode m : cycle) {
        key(key::F3);
        EXPECT_EQ(o->mode(), m);
        EXPECT_EQ(saved_mode(), static_cast<int>(m));
    }
}

TEST_F(PerformanceOverlayTest, TheChipFoldsAndUnfoldsAndKeepsItInTheFile) {
    DebugOverlay* o = add();
    ASSERT_EQ(o->mode(), Mode::FOLDED);
    EXPECT_EQ(o->chip()->name(), "Chip");
    // Chip and card sit in the top-left corner, the card under the chip.
    EXPECT_EQ(o->chip()->position(), glm::vec2(12.0f, 10.0f));
    EXPECT_EQ(o->card()->position(), glm::vec2(12.0f, 108.0f));
    // The chip goes between folded and expanded only; unlike the key it never passes through
    // hidden.
    o->chip()->press();
    EXPECT_EQ(o->mode(), Mode::EXPANDED);
    EXPECT_EQ(saved_mode(), 2);
    EXPECT_TRUE(o->card()->is_visible());
    o->chip()->press();
    EXPECT_EQ(o->mode(), Mode::FOLDED);
    EXPECT_EQ(saved_mode(), 1);
    // A new overlay starts as it was left.
    o->chip()->press();
    // With the old overlay gone, the file is what carries the mode over to the next one.
    o->free_now();
    EXPECT_EQ(add()->mode(), Mode::EXPANDED);
}

TEST_F(PerformanceOverlayTest, TheChipShowsTheFrameRateAndTheCardItsLines) {
    DebugOverlay* o = add();
    // 70 frames of 20 ms make 1.4 s, after which the 1/60 s frame run by add no longer shows in
    // the rate.
    frames(70, 1.0 / 50.0);
    EXPECT_EQ(o->chip()->text(), "+ 50 FPS");
    o->set_mode(Mode::EXPANDED, false);
    // Three mobs, one asleep and one dead by the layer's own test.
    for (int i = 0; i < 3; ++i) {
        Node* m = tree->root()->make_child<Node>("Mob");
        m->add_to_group("mobs");
        if (i == 0) m->set_process(false);
        if (i == 1) m->add_to_group("dead");
    }
    // Only the third mob passes: the first doesn't process and the second is in the dead group.
    // The total still counts the whole group, hence 1 of 3.
    DebugOverlay::mob_awake = [](const Node& n) { return n.is_processing() && !n.is_in_group("dead"); };
    DebugOverlay::set_value("Hora", "07.50 (×1)");
    DebugOverlay::set_value("Jugador", "idle");
    frames(1);
    // The sign tells what a press would do: plus while folded, the minus sign U+2212 while
    // expanded.
    EXPECT_EQ(o->chip()->text(), "\u2212 50 FPS");
    EXPECT_EQ(o->card_label()->text(),
              "Draw calls: 0\nTriángulos: 0\nObjetos: 0\nEnemigos: 1 activos de 3\nHora: 07.50 (×1)\nJugador: idle");
    // A known key changes its line in place; a number is stored as its text.
    DebugOverlay::set_value("Hora", 12);
    frames(1);
    EXPECT_NE(o->card_label()->text().find("Enemigos: 1 activos de 3\nHora: 12\nJugador: idle"), std::string::npos);
    // The mobs are counted again only every half second.
    tree->root()->make_child<Node>("Mob")->add_to_group("mobs");
    // Two frames are about 0.03 s, so the fourth mob isn't counted yet. The thirty after them
    // bring it to about 0.53 s, past the next count.
    frames(2);
    EXPECT_NE(o->card_label()->text().find("activos de 3"), std::string::npos);
    frames(30);
    EXPECT_NE(o->card_label()->text().find("Enemigos: 2 activos de 4"), std::string::npos);
}

TEST_F(PerformanceOverlayTest, TheBenchmarkLineComesOnceASecondInEveryMode) {
    DebugOverlay* o = add();
    // 200 frames at 1/60 s are over three seconds, time enough for a line if the argument weren't
    // needed.
    frames(200);
    EXPECT_TRUE(printed.empty());  // only with "--benchmark"
    // Set while the overlay is already running, so the argument has to be noticed after the start.
    LaunchArgs::set(std::vector<std::string>{"--benchmark"});
    o->set_mode(Mode::HIDDEN, false);
    auto* layer_parent = o;
    layer_parent->hide();  // the main menu hides the whole layer
    frames(1);
    // Drops whatever the first benchmark frame printed, so the count below starts from nothing.
    printed.clear();
    // 125 frames of 0.02 s give two full seconds, thus two lines of 50 frames each, and half a
    // second that prints nothing yet.
    frames(125, 1.0 / 50.0);  // 2.5 s
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "[bench] fps=50 draw_calls=0 tris=0 gpu_ms=—");
    // The line comes as soon as a whole second is summed.
    frames(1, 1.0);
    // The one-second frame has closed the open half second. The sum then starts from zero: a
    // carried rest of 0.5 s would bring a line after two of the next quarter-second frames, with a
    // rate other than 4.
    printed.clear();
    frames(4, 0.25);
    EXPECT_EQ(printed, std::vector<std::string>{"[bench] fps=4 draw_calls=0 tris=0 gpu_ms=—"});
    EXPECT_EQ(DebugOverlay::bench_line(144, 812, 1203456, 3.456), "[bench] fps=144 draw_calls=812 tris=1203456 gpu_ms=3.46");
}

TEST_F(PerformanceOverlayTest, TheSceneSwitchGoesToTheShowroomAndBackEmptyingTheValues) {
    SceneRegistry registry;
    registry.add(DebugOverlay::SHOWROOM, [] {
        auto n = std::make_unique<Node>("Showroom");
        n->add_child(std::make_unique<DebugOverlay>());
        return n;
    });
    registry.add(GameState::REGION, [] { return std::make_unique<Node>("Region"); });
    tree->set_scene_registry(&registry);
    Node* world = tree->root()->make_child<Node>("World");
    tree->set_current_scene(world);
    // The overlay hangs under the current scene and not the root, so it belongs to the world being
    // left. The second F6 is answered by the overlay that the showroom brings along.
    add(world);
    DebugOverlay::set_value("Jugador", "idle");
    key(key::F6);
    // The values are gone as soon as the key is dispatched, while the new scene is looked at after
    // a frame has run.
    EXPECT_TRUE(DebugOverlay::values().empty());
    frames(1);
    EXPECT_EQ(tree->current_scene_path(), DebugOverlay::SHOWROOM);
    key(key::F6);
    frames(1);
    EXPECT_EQ(tree->current_scene_path(), GameState::REGION);
}

}  // namespace
}  // namespace virla
