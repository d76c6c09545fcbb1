/*
 * Checks timers, easing curves and tweens by stepping a scene tree in fixed frames of 10 ms, with
 * no real clock involved. Timers and tweens advance only when the tree runs a frame, so elapsed
 * time is simply the number of frames. The tree also decides what stops while it is paused and
 * drops work bound to a node that has been freed. Tween steps run in sequence unless they are
 * joined into a group, and each group waits for its longest step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/timer.h"
#include "engine/scene/tween.h"

namespace virla {
namespace {

constexpr double DT = 0.01;

void run(SceneTree& t, double seconds) {
    // Rounding instead of truncating keeps a quotient that lands just under a whole number from
    // losing a frame: 0.49 s is 49 frames.
    int n = static_cast<int>(std::lround(seconds / DT));
    for (int i = 0; i < n; ++i) t.frame(DT);
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Input::instance().reset(); }
    SceneTree tree;
};

TEST_F(TimerTest, TreeTimerFiresOnceOnTheFrameThatCrossesItsTime) {
    int fired = 0;
    auto t = tree.create_timer(0.5);
    t->timeout.connect([&] { ++fired; });
    run(tree, 0.49);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(t->time_left(), 0.01, 1e-6);
    // The fiftieth frame reaches 0.5 s. The run of another second then shows that the timer does
    // not repeat.
    tree.frame(DT);
    EXPECT_EQ(fired, 1);
    run(tree, 1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t->is_done());
}

TEST_F(TimerTest, PauseAwareTimersWaitAndOwnedTimersDieWithTheOwner) {
    int always = 0, pausable = 0, owned = 0, dead = 0;
    // By default a tree timer runs on while the tree is paused; passing false makes it wait.
    tree.create_timer(0.1)->timeout.connect([&] { ++always; });
    tree.create_timer(0.1, false)->timeout.connect([&] { ++pausable; });
    auto* owner = tree.root()->make_child<Node>("owner");
    auto* doomed = tree.root()->make_child<Node>("doomed");
    tree.after(0.1, owner, [&] { ++owned; });
    tree.after(0.1, doomed, [&] { ++dead; });
    // Freed at the end of the first frame, long before 0.1 s have passed, so its callback must be
    // dropped.
    doomed->queue_free();
    tree.set_paused(true);
    run(tree, 0.2);
    EXPECT_EQ(always, 1);
    EXPECT_EQ(pausable, 0);
    EXPECT_EQ(owned, 0);  // the owner is pausable
    tree.set_paused(false);
    // Time spent paused does not count, so the waiting timers need their full 0.1 s from here.
    run(tree, 0.2);
    EXPECT_EQ(pausable, 1);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(dead, 0);
}

TEST_F(TimerTest, TimerNodeOneShotAndRepeating) {
    auto* once = tree.root()->make_child<Timer>("once", 0.25);
    // The last argument turns off one-shot, so the timer starts over after each timeout.
    auto* again = tree.root()->make_child<Timer>("again", 0.25, false);
    int a = 0, b = 0;
    once->timeout.connect([&] { ++a; });
    again->timeout.connect([&] { ++b; });
    once->start();
    again->start();
    run(tree, 1.0);
    EXPECT_EQ(a, 1);
    EXPECT_TRUE(once->is_stopped());
    // One second holds four periods of 0.25 s, with the last timeout on the hundredth frame.
    EXPECT_EQ(b, 4);
    again->stop();
    run(tree, 1.0);
    EXPECT_EQ(b, 4);

    // The raw pointer stays at hand for connecting, and ownership goes to the tree at add_child.
    // Autostart is set first because entering the tree is what starts the timer.
    auto* auto_timer = std::make_unique<Timer>("auto", 0.05).release();
    auto_timer->set_autostart(true);
    int c = 0;
    auto_timer->timeout.connect([&] { ++c; });
    tree.root()->add_child(std::unique_ptr<Timer>(auto_timer));
    run(tree, 0.1);
    // Two periods of 0.05 s have passed, but a timer is one-shot by default and fires once.
    EXPECT_EQ(c, 1);
}

// The curve, the progress along it and the expected eased value.
struct EaseCase {
    Ease ease;
    float t;
    float want;
};

TEST(EaseTest, ValuesAtKnownPoints) {
    // The values can be worked out by hand: OUT at 0.5 is 1 - 0.5 * 0.5 = 0.75, and SMOOTHSTEP at
    // 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625. OUT_BOUNCE already touches 1 at 1/2.75, well
    // before its end.
    const EaseCase cases[] = {
        {Ease::LINEAR, 0.25f, 0.25f},  {Ease::OUT, 0.5f, 0.75f},        {Ease::IN, 0.5f, 0.25f},
        {Ease::SMOOTHSTEP, 0.25f, 0.15625f}, {Ease::SMOOTHSTEP, 0.5f, 0.5f}, {Ease::OUT_CUBIC, 0.5f, 0.875f},
        {Ease::OUT_BACK, 0.5f, 1.0876975f},  {Ease::IN_OUT, 0.25f, 0.125f},
        {Ease::OUT_BOUNCE, 1.0f / 2.75f, 1.0f}, {Ease::OUT_BOUNCE, 0.5f, 0.765625f},
        {Ease::IN_OUT_SINE, 0.25f, 0.1464466f}, {Ease::IN_OUT_SINE, 0.5f, 0.5f},
    };
    for (const auto& c : cases) EXPECT_NEAR(ease_value(c.ease, c.t), c.want, 1e-5) << static_cast<int>(c.ease);
    for (Ease e : {Ease::LINEAR, Ease::IN, Ease::OUT, Ease::IN_OUT, Ease::OUT_CUBIC, Ease::OUT_BACK, Ease::SMOOTHSTEP,
                   Ease::OUT_BOUNCE, Ease::IN_OUT_SINE}) {
        // Each curve must start at 0 and end at 1, or a tween would jump at its start or miss its
        // target.
        EXPECT_NEAR(ease_value(e, 0.0f), 0.0f, 1e-6);
        EXPECT_NEAR(ease_value(e, 1.0f), 1.0f, 1e-6);
        EXPECT_NEAR(ease_value(e, 2.0f), 1.0f, 1e-6);  // clamped
    }
    // The overshoot goes above 1 before settling.
    EXPECT_GT(ease_value(Ease::OUT_BACK, 0.7f), 1.0f);
}

// Same fixture under its own suite name.
class TweenTest : public TimerTest {};

TEST_F(TweenTest, SequenceRunsStepsOneAfterAnother) {
    // -1 lies outside the ranges of both steps, so a step that has not run yet can be recognised.
    float a = -1, b = -1;
    std::vector<std::string> log;
    auto tw = tree.create_tween();
    tw->tween_float([&](float v) { a = v; }, 0.0f, 1.0f, 1.0);
    tw->tween_callback([&] { log.push_back("between"); });
    tw->tween_float([&](float v) { b = v; }, 10.0f, 20.0f, 1.0);
    tw->finished.connect([&] { log.push_back("finished"); });
    run(tree, 0.5);
    EXPECT_NEAR(a, 0.5f, 1e-4);
    EXPECT_EQ(b, -1.0f);
    run(tree, 1.0);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // At 1.5 s the second step is halfway, 10 + 10 * 0.5 = 15; the callback between them took no
    // time.
    EXPECT_NEAR(b, 15.0f, 1e-3);
    EXPECT_EQ(log, (std::vector<std::string>{"between"}));
    run(tree, 0.6);
    EXPECT_FLOAT_EQ(b, 20.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"between", "finished"}));
    EXPECT_FALSE(tw->is_valid());
    // A finished tween is also removed from the tree's list.
    EXPECT_EQ(tree.tween_count(), 0u);
}

TEST_F(TweenTest, ParallelStepsRunTogetherAndTheGroupEndsWithTheLongest) {
    float a = 0, b = 0, c = 0;
    auto tw = tree.create_tween();
    tw->tween_float([&](float v) { a = v; }, 0.0f, 1.0f, 1.0);
    // parallel() joins just this step to the one before it. The next plain call opens a new group.
    tw->parallel().tween_float([&](float v) { b = v; }, 0.0f, 1.0f, 0.5).ease(Ease::OUT);
    tw->tween_float([&](float v) { c = v; }, 0.0f, 1.0f, 0.5);
    run(tree, 0.25);
    EXPECT_NEAR(a, 0.25f, 1e-4);
    EXPECT_NEAR(b, 0.75f, 1e-4);  // out ease at half its time
    EXPECT_EQ(c, 0.0f);
    run(tree, 0.5);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_EQ(c, 0.0f);  // waits for the longer step of the group
    run(tree, 0.5);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // The first group lasts 1.0 s, so at 1.25 s this step is 0.25 s into its 0.5 s.
    EXPECT_NEAR(c, 0.5f, 1e-4);

    // set_parallel joins everything; a delay shifts one step.
    float x = 0, y = 0;
    auto all = tree.create_tween();
    all->set_parallel();
    all->tween_float([&](float v) { x = v; }, 0.0f, 1.0f, 1.0);
    // The delay counts within the group: y moves from 0.5 s to 1.0 s and is halfway at 0.75 s.
    all->tween_float([&](float v) { y = v; }, 0.0f, 1.0f, 0.5).delay(0.5);
    run(tree, 0.5);
    EXPECT_NEAR(x, 0.5f, 1e-4);
    EXPECT_NEAR(y, 0.0f, 1e-4);
    run(tree, 0.25);
    EXPECT_NEAR(y, 0.5f, 1e-4);
}

TEST_F(TweenTest, StartValueIsReadWhenTheStepBegins) {
    auto* n = tree.root()->make_child<Node3D>("n");
    auto tw = n->create_tween();
    tw->tween_interval(0.5);
    tw->tween_position(n, glm::vec3(10, 0, 0), 1.0);
    tw->parallel().tween_scale(n, glm::vec3(3.0f), 1.0).ease(Ease::SMOOTHSTEP);
    run(tree, 0.3);
    n->set_position(glm::vec3(4, 0, 0));  // moved before the step starts
    run(tree, 0.7);                       // half of the step
    // The step began at 0.5 s from x = 4, so halfway is 4 + (10 - 4) * 0.5 = 7. A start read when
    // the tween was built would give 5.
    EXPECT_NEAR(n->position().x, 7.0f, 1e-3);
    // Smoothstep is 0.5 at the halfway point, so the scale is 1 + (3 - 1) * 0.5 = 2.
    EXPECT_NEAR(n->scale().x, 2.0f, 1e-3);
    run(tree, 0.6);
    EXPECT_FLOAT_EQ(n->position().x, 10.0f);
    EXPECT_FLOAT_EQ(n->scale().y, 3.0f);
}

TEST_F(TweenTest, BoundTweenPausesWithItsNodeAndDiesWithIt) {
    auto* n = tree.root()->make_child<Node>("n");
    int calls = 0;
    float value = 0;
    // Created through the node, the tween is bound to it and follows its pausing and its lifetime.
    auto tw = n->create_tween();
    tw->tween_float([&](float v) {
        ++calls;
        value = v;
    },
                    0.0f, 1.0f, 1.0);
    run(tree, 0.2);
    tree.set_paused(true);
    run(tree, 0.5);
    // Still at the 0.2 s reached before the pause.
    EXPECT_NEAR(value, 0.2f, 1e-4);
    tree.set_paused(false);
    int before = calls;
    n->queue_free();
    run(tree, 0.5);
    EXPECT_EQ(calls, before + 1);  // the frame of the free still ran it
    EXPECT_FALSE(tw->is_valid());
    EXPECT_EQ(tree.tween_count(), 0u);

    // An unbound tween stops while paused unless told otherwise.
    float u = 0, always = 0;
    // The returned handles are dropped at once; the tree keeps the tweens alive while they run.
    tree.create_tween()->tween_float([&](float v) { u = v; }, 0.0f, 1.0f, 1.0);
    tree.create_tween()->set_process_always().tween_float([&](float v) { always = v; }, 0.0f, 1.0f, 1.0);
    tree.set_paused(true);
    run(tree, 0.5);
    EXPECT_EQ(u, 0.0f);
    EXPECT_NEAR(always, 0.5f, 1e-4);
}

TEST_F(TweenTest, LoopsAndKill) {
    int rounds = 0;
    float v = 0;
    auto tw = tree.create_tween();
    tw->set_loops(3);
    tw->tween_float([&](float x) { v = x; }, 0.0f, 1.0f, 0.2);
    tw->tween_callback([&] { ++rounds; });
    run(tree, 1.0);
    // Three rounds of 0.2 s take 0.6 s, so the rest of the second must add nothing.
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(tw->is_valid());

    int forever = 0;
    auto loop = tree.create_tween();
    // Zero means loop without end, so this tween stops only when killed.
    loop->set_loops(0);
    loop->tween_interval(0.1);
    loop->tween_callback([&] { ++forever; });
    run(tree, 1.0);
    // Each round takes 0.1 s, and the callback adds no time, so one second gives exactly ten.
    EXPECT_EQ(forever, 10);
    loop->kill();
    run(tree, 0.5);
    EXPECT_EQ(forever, 10);
}

}  // namespace
}  // namespace virla
