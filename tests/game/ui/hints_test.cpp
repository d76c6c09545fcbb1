// Which first-steps hint shows when, and that a shown hint stays shown across runs.
#include <gtest/gtest.h>

#include <functional>

#include "engine/io/config_file.h"
#include "engine/scene/node3d.h"
#include "engine/ui/rich_text.h"
#include "game/services/event_bus.h"
#include "game/ui/character_window.h"
#include "game/ui/hints.h"
#include "game/ui/talent_window.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// Runs the first-steps hints against a settings file of the test's own and a bare body standing in
// for the player. start_hints() sets both up, run() moves time on in small frames, and on_disk()
// tells what was really written, so tests can compare the toast, the queue and the file.
class HintsTest : public test::TalentFixture {
protected:
    void SetUp() override {
        TalentFixture::SetUp();
        path = (dir_ / "hints_settings.cfg").string();
        body = scene->make_child<Node3D>("Player");
        body->set_position(glm::vec3(0.0f, 0.0f, 5.0f));  // in the village
    }
    FirstSteps* start_hints() {
        auto* h = scene->add_child(std::make_unique<FirstSteps>());
        // File and body are set before the first frame and before start(), so the hints never
        // begin with other values.
        h->settings_path = path;
        h->player = body;
        frame();
        h->start();
        return h;
    }
    void run(double seconds) {
        // The small margin absorbs the rounding of repeated 0.05 steps; without it a run could
        // take one frame too many.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.05) frame(0.05);
    }
    // What a later run of the game reads from the file on disk.
    std::set<std::string> on_disk() const {
        // A new object rather than the shared one, so a value that is set in memory but not saved
        // does not count.
        ConfigFile fresh(path);
        fresh.load();
        auto keys = fresh.keys(FirstSteps::SECTION);
        return {keys.begin(), keys.end()};
    }
    std::string path;
    Node3D* body = nullptr;
};

TEST_F(HintsTest, AFreshProfileGetsWelcomeThenPathOneToastLater) {
    FirstSteps* h = start_hints();
    // Nothing at 1.4 s and a toast at 1.6 s: together the two runs pin the delay before the first
    // hint.
    run(1.4);
    EXPECT_FALSE(h->showing());
    run(0.2);
    EXPECT_EQ(h->current(), "welcome");
    EXPECT_TRUE(logged("[ui] pista: welcome"));
    EXPECT_NE(strip_rich_tags(h->toast_text()->text()).find("La guía se abre con"), std::string::npos);
    // The toast is at most 0.2 s old here, so this run ends just before its time is up and the
    // next 0.4 s passes it.
    run(FirstSteps::TOAST_SECONDS - 0.3);
    EXPECT_EQ(h->current(), "welcome");
    run(0.4);
    EXPECT_EQ(h->current(), "path");
    EXPECT_EQ(h->topic(), "personaje");
    // "path" is already stored while its toast is still up, so quitting at this moment does not
    // bring it back.
    EXPECT_EQ(on_disk(), (std::set<std::string>{"path", "welcome"}));
}

// The level hint points to the character and talent windows: opened, each lies over the
// toast where they meet, and a click there goes to the window, not to the guide.
TEST_F(HintsTest, TheToastLiesUnderTheWindowsItTalksAbout) {
    FirstSteps* h = start_hints();
    auto* talents = scene->add_child(std::make_unique<TalentWindow>());
    auto* sheet = scene->add_child(std::make_unique<CharacterWindow>());
    frame();
    std::vector<std::string> opened;
    bus.guide_opened.connect([&](const std::string& topic) { opened.push_back(topic); });
    h->fire("level");
    run(0.5);
    ASSERT_TRUE(h->toast()->is_visible());
    const struct {
        const char* name;
        std::function<void()> open, close;
        std::function<Control*()> panel;
    } windows[] = {
        {"talentos", [&] { talents->open(); }, [&] { talents->close(); }, [&] { return talents->panel(); }},
        {"personaje", [&] { sheet->open(); }, [&] { sheet->close(); }, [&] { return sheet->panel(); }},
    };
    int overlapping = 0;
    for (const auto& w : windows) {
        w.open();
        frame();
        // The window has just opened, so the layout is forced before the rectangles are read.
        gui.layout(true);
        const Rect2 toast = h->toast()->global_rect(), panel = w.panel()->global_rect();
        // The overlap runs from the larger of the two starts to the smaller of the two ends: 100
        // to 300 and 200 to 500 share 200 to 300. Edges that merely touch give no area and do not
        // count.
        const glm::vec2 lo = glm::max(toast.position, panel.position);
        const glm::vec2 hi = glm::min(toast.position + toast.size, panel.position + panel.size);
        if (lo.x < hi.x && lo.y < hi.y) {
            ++overlapping;
            // Rectangles are in interface units and events in screen pixels, so the middle of the
            // overlap is scaled: 250 at scale 2 becomes 500.
            const glm::vec2 p = (lo + hi) * 0.5f * gui.scale();
            send(InputEvent::mouse_motion(p, glm::vec2(0.0f)));
            send(InputEvent::mouse_button(MouseButton::LEFT, true, p));
            send(InputEvent::mouse_button(MouseButton::LEFT, false, p, 0));
            EXPECT_TRUE(opened.empty()) << w.name << ": the click reached the toast through the window";
        }
        // Closed before the next round, so each window is tried against the toast alone.
        w.close();
        frame();
    }
    EXPECT_GE(overlapping, 1) << "neither window meets the toast: the check says nothing";
    // With the windows closed the toast takes its click again.
    click(h->toast());
    // Exactly one entry: the clicks on the windows added none, and the toast is still there to
    // take this one.
    EXPECT_EQ(opened, std::vector<std::string>{h->topic()});
}

TEST_F(HintsTest, AShownHintStaysShownAcrossARestart) {
    // An option in the same file, to show that storing and resetting hints leaves other sections
    // alone.
    ConfigFile::shared(path).set("options", "volume_master", 0.5);
    FirstSteps* h = start_hints();
    h->fire("level");
    // No frame has run since fire(), so the hint is stored when it is fired, not when its toast
    // appears.
    EXPECT_TRUE(on_disk().count("level"));
    h->free_now();
    // The next run: the hint does not come back, the options stay in the file.
    FirstSteps* again = start_hints();
    EXPECT_TRUE(again->shown().count("level"));
    again->fire("level");
    EXPECT_TRUE(again->queue().empty());
    EXPECT_NE(again->current(), "level");
    ConfigFile fresh(path);
    fresh.load();
    EXPECT_TRUE(fresh.has_key("options", "volume_master"));
    // The guide's reset forgets them all.
    again->reset();
    ConfigFile after(path);
    after.load();
    EXPECT_FALSE(after.has_section(FirstSteps::SECTION));
    EXPECT_TRUE(after.has_key("options", "volume_master"));
    EXPECT_TRUE(logged("[ui] pistas de primeros pasos reiniciadas"));
}

TEST_F(HintsTest, SituationsFireTheirHints) {
    FirstSteps* h = start_hints();
    // With a path already chosen the "path" hint does not queue up, which leaves the front free
    // for "forest".
    ch().path = "blade";
    run(1.6);
    EXPECT_EQ(h->current(), "welcome");
    // Leaving the village.
    body->set_position(glm::vec3(80.0f, 0.0f, 0.0f));
    run(0.5);
    EXPECT_EQ(h->queue().front(), "forest");
    // Dying fires nothing; the respawn after it fires "death".
    bus.player_died.emit();
    EXPECT_EQ(h->queue().size(), 1u);
    bus.player_respawned.emit();
    EXPECT_EQ(h->queue().back(), "death");
    bus.level_up.emit(2);
    EXPECT_EQ(h->queue().back(), "level");
    // Unknown ids and repeats fire nothing.
    h->fire("nonsense");
    h->fire("level");
    // The three are "forest", "death" and "level"; "welcome" is on screen and no longer in the
    // queue.
    EXPECT_EQ(h->queue().size(), 3u);
}

TEST_F(HintsTest, TheLaunchArgumentShowsOneHintAndStoresNothing) {
    // The command line is static state, so the last line of the test sets a plain one again for
    // the tests that follow.
    UiTheme::set_command_line({"virla", "--", "hint=level"});
    FirstSteps* h = start_hints();
    tree.flush_deferred();
    EXPECT_EQ(h->current(), "level");
    EXPECT_FALSE(h->active());
    // Longer than the usual start delay, so an ordinary hint would have appeared and been stored
    // by now.
    run(3.0);
    EXPECT_TRUE(on_disk().empty());
    UiTheme::set_command_line({"virla", "--", "hint=odd_one"});
    FirstSteps* other = start_hints();
    tree.flush_deferred();
    // An id without a text is shown as it is, with no topic to open.
    EXPECT_EQ(strip_rich_tags(other->toast_text()->text()), "odd_one");
    EXPECT_EQ(other->topic(), "");
    UiTheme::set_command_line({"virla"});
}

TEST_F(HintsTest, NoGameNoHints) {
    state->playing = false;
    FirstSteps* h = start_hints();
    // Past the moment at which "welcome" appears in a running game.
    run(2.0);
    EXPECT_FALSE(h->active());
    EXPECT_FALSE(h->showing());
}

}  // namespace
}  // namespace virla
