/*
 * Feeds finger events into the input singleton and records what TouchInput makes of them: a right
 * click from a long press, zoom and pan from two fingers, and nothing while a third finger is
 * down. The made events reach the recorder during a later tree frame, so a test runs frames before
 * it reads the list. Launch arguments and input state are global to the process, so start sets
 * both anew and TearDown clears the arguments. The remaining tests cover the choice of touch mode
 * by launch argument and by browser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/launch_args.h"
#include "engine/scene/scene_tree.h"
#include "game/services/touch_input.h"
#include "game/ui/touch_controls.h"

namespace virla {
namespace {

// What the rest of the game would receive from the gestures.
struct Sent {
    std::string what;
    glm::vec2 at{0.0f};
    // Holds the zoom factor of a magnify or the horizontal part of a pan; it stays 0 for buttons.
    float value = 0.0f;
    int mask = 0;
};

class Recorder : public Node {
public:
    std::vector<Sent> sent;

protected:
    void unhandled_input(InputEvent& e) override {
        if (e.emulated) return;  // the platform's own left button of finger 0
        if (e.is_mouse_button()) {
            // Any other button is recorded as "?", so it shows up as a mismatch in the list of
            // names instead of being lost.
            std::string name = e.button == MouseButton::LEFT ? "left" : e.button == MouseButton::RIGHT ? "right" : "?";
            sent.push_back({name + (e.pressed ? " down" : " up"), e.position, 0.0f, e.button_mask});
            EXPECT_EQ(e.position, e.global_position);
        } else if (e.type == InputEventType::MAGNIFY) {
            sent.push_back({"magnify", e.position, e.factor, 0});
        } else if (e.type == InputEventType::PAN) {
            // Pans must be purely horizontal; checking it here covers every pan that any test
            // produces.
            EXPECT_EQ(e.delta.y, 0.0f);
            sent.push_back({"pan", e.position, e.delta.x, 0});
        }
    }
};

class TouchInputTest : public ::testing::Test {
protected:
    void SetUp() override { start({"touch=1"}); }
    void TearDown() override { LaunchArgs::set(std::vector<std::string>{}); }

    // The arguments and the input reset come before the nodes are made, because TouchInput's
    // processing depends on the arguments and no finger may carry over from an earlier test. The
    // tree owns both nodes; rec and touch are plain pointers that become invalid when it is
    // replaced, so they are set again here.
    void start(const std::vector<std::string>& args) {
        LaunchArgs::set(args);
        Input::instance().reset();
        tree = std::make_unique<SceneTree>();
        rec = tree->root()->make_child<Recorder>();
        touch = tree->root()->make_child<TouchInput>();
    }
    void down(int i, glm::vec2 p) { Input::instance().parse_input_event(InputEvent::touch(i, true, p)); }
    void up(int i, glm::vec2 p) { Input::instance().parse_input_event(InputEvent::touch(i, false, p)); }
    // The relative movement is always passed as zero, so the gestures have to work from the
    // positions of successive events.
    void move(int i, glm::vec2 p) { Input::instance().parse_input_event(InputEvent::drag(i, p, glm::vec2(0.0f))); }
    void frames(double seconds, double dt = 0.05) {
        // Rounding keeps the step count right when the division lands just under a whole number;
        // truncating could lose a frame, and the long press tests depend on single frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) tree->frame(dt);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : rec->sent) out.push_back(s.what);
        return out;
    }

    std::unique_ptr<SceneTree> tree;
    Recorder* rec = nullptr;
    TouchInput* touch = nullptr;
};

TEST_F(TouchInputTest, LongPressBecomesOneRightClickAtTheStartPoint) {
    down(0, {100, 100});
    frames(0.40);
    // The drift is sqrt(10² + 5²), about 11.2 px, which is still accepted; the next test cancels
    // with 15 px.
    move(0, {110, 105});  // drift within the slack
    frames(0.05);
    EXPECT_TRUE(rec->sent.empty());
    frames(0.05);  // 0.45 s reached; the events reach the game in the next input pass
    // The extra second shows that holding on does not produce a second click.
    frames(1.0);
    ASSERT_EQ(names(), (std::vector<std::string>{"left up", "right down", "right up"}));
    // The finger rests at (110, 105) by now, yet all three events must carry the point where it
    // first touched.
    for (const auto& s : rec->sent) EXPECT_EQ(s.at, glm::vec2(100, 100));
    // The mask describes the state after the event: the right button is set on its press and gone
    // on its release.
    EXPECT_EQ(rec->sent[1].mask, mouse_mask(MouseButton::RIGHT));
    EXPECT_EQ(rec->sent[2].mask, 0);
    EXPECT_FALSE(touch->long_press_running());
}

TEST_F(TouchInputTest, LiftingEarlyOrDriftingTooFarGivesNoRightClick) {
    down(0, {100, 100});
    frames(0.40);
    up(0, {100, 100});
    frames(1.0);
    EXPECT_TRUE(rec->sent.empty());

    // 15 px cancels it for good; coming back does not restart it.
    down(0, {100, 100});
    frames(0.1);
    move(0, {115, 100});
    frames(0.1);
    move(0, {100, 100});
    frames(1.0);
    EXPECT_TRUE(rec->sent.empty());
    EXPECT_FALSE(touch->long_press_running());
}

TEST_F(TouchInputTest, SecondFingerCancelsTheLongPressAndReleasesTheLeftButton) {
    down(0, {100, 100});
    frames(0.2);
    down(1, {200, 100});
    frames(1.0);
    ASSERT_EQ(names(), (std::vector<std::string>{"left up"}));
    // The release is placed at the second finger, not at the point where the press began.
    EXPECT_EQ(rec->sent[0].at, glm::vec2(200, 100));
    EXPECT_FLOAT_EQ(touch->spread(), 100.0f);
}

TEST_F(TouchInputTest, PinchSendsMagnifyFactorsThatMultiplyToTheSpreadRatio) {
    down(0, {100, 100});
    down(1, {200, 100});
    frames(0.05);
    // Discards the left release caused by the second finger, so that only pinch events are judged.
    rec->sent.clear();
    // Vertical movement of both, in steps that keep the spread within 1 px: nothing.
    for (float y = 110; y <= 130; y += 10) {
        move(0, {100, y});
        move(1, {200, y});
    }
    frames(0.05);
    EXPECT_TRUE(rec->sent.empty());

    for (float x = 210; x <= 250; x += 10) move(1, {x, 130});
    frames(0.05);
    double product = 1.0;
    int pans = 0;
    for (const auto& s : rec->sent) {
        if (s.what == "magnify") product *= s.value;
        if (s.what == "pan") {
            ++pans;
            // The pan follows the midpoint: 10 px by one finger move it 5 px, and the sign is
            // opposite to the movement.
            EXPECT_FLOAT_EQ(s.value, -10.0f * 0.5f * TouchInput::PAN_PER_PIXEL);  // half of the finger's movement
        }
    }
    // Each factor is new spread over old, so the steps cancel out: 110/100 · 120/110 · … · 150/140
    // = 1.5.
    EXPECT_NEAR(product, 1.5, 1e-5);
    EXPECT_EQ(pans, 5);

    // A 1 px step sends no zoom and is lost: the next reference is the new spread.
    rec->sent.clear();
    move(1, {251, 130});
    move(1, {253, 130});
    frames(0.05);
    std::vector<float> zooms;
    for (const auto& s : rec->sent)
        if (s.what == "magnify") zooms.push_back(s.value);
    ASSERT_EQ(zooms.size(), 1u);
    // With the reference left at 150 the factor would be 1.02; from 151 it is about 1.013, and the
    // tolerance is tight enough to tell them apart.
    EXPECT_NEAR(zooms[0], 153.0f / 151.0f, 1e-6);
}

TEST_F(TouchInputTest, AThirdFingerStopsTheGesturesUntilTwoRemain) {
    down(0, {100, 100});
    down(1, {200, 100});
    down(2, {300, 300});
    frames(0.05);
    EXPECT_FLOAT_EQ(touch->spread(), 0.0f);
    rec->sent.clear();
    // Sends nothing, but the new position still counts: once the third finger lifts, the spread
    // starts from 140. An outdated 100 would make the factor below 1.8 instead of about 1.286.
    move(1, {240, 100});
    frames(0.05);
    EXPECT_TRUE(rec->sent.empty());
    up(2, {300, 300});
    move(1, {280, 100});  // spread 140 → 180 from the spread when the third finger left
    frames(0.05);
    ASSERT_GE(rec->sent.size(), 1u);
    EXPECT_EQ(rec->sent[0].what, "magnify");
    EXPECT_NEAR(rec->sent[0].value, 180.0f / 140.0f, 1e-6);
}

TEST_F(TouchInputTest, NothingRunsOnADesktopWithoutTheArgument) {
    // Replaces the tree that SetUp built with touch=1, this time without any argument.
    start({});
    EXPECT_FALSE(TouchControls::wanted());
    EXPECT_FALSE(touch->is_processing());
    EXPECT_FALSE(touch->is_processing_unhandled_input());
    down(0, {100, 100});
    down(1, {200, 100});
    move(1, {260, 100});
    frames(1.0);
    EXPECT_TRUE(rec->sent.empty());
}

TEST(TouchControlsTest, WantedFollowsTheLaunchArgument) {
    LaunchArgs::set(std::vector<std::string>{"touch=1"});
    EXPECT_TRUE(TouchControls::wanted());
    LaunchArgs::set(std::vector<std::string>{"touch=0"});
    EXPECT_FALSE(TouchControls::wanted());
    // A bare flag is not enough; of the forms tried here only touch=1 switches touch play on.
    LaunchArgs::set(std::vector<std::string>{"--touch"});
    EXPECT_FALSE(TouchControls::wanted());
    // Also leaves the global arguments empty for later tests, since no fixture does so here.
    LaunchArgs::set(std::vector<std::string>{});
    EXPECT_FALSE(TouchControls::wanted());
}

// The web build asks the browser: phones and tablets get touch play, desktops do not.
TEST(TouchControlsTest, PhoneBrowsersAreToldFromTheirUserAgent) {
    struct Case {
        const char* agent;
        int touch_points;
        const char* tag;
    };
    // An iPad can present itself as a Macintosh, so for that agent the number of touch points
    // decides: 0 and 1 mean desktop, 2 and 5 mean web_ios. Touch points alone prove nothing, as
    // the Windows row with 10 stays a desktop, and an empty agent gives an empty tag.
    const Case cases[] = {
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36", 5, "web_android"},
        {"Mozilla/5.0 (Android 13; Mobile; rv:121.0) Gecko/121.0 Firefox/121.0", 5, "web_android"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Mobile/15E148 Safari/604.1", 5, "web_ios"},
        {"Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Mobile/15E148 Safari/604.1", 5, "web_ios"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15", 5, "web_ios"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15", 0, ""},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15", 1, ""},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15", 2, "web_ios"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36", 10, ""},
        {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TouchInput::phone_browser(c.agent, c.touch_points), c.tag) << c.agent;
}

}  // namespace
}  // namespace virla
