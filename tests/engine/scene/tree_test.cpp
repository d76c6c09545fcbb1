/*
 * Runs a scene tree through its public calls and compares what happens with exact expected
 * results. Probe nodes push a line into a shared log from their callbacks; a test builds them,
 * runs a frame or dispatches an event, then takes the log. Taking empties it, so an expectation
 * covers what happened since the last take, and setup notices must be taken first. Frame lengths
 * matter: 0.001 s is too short for a fixed step of 1/60 s, so such a frame logs no physics. Where
 * a test asks whether a node is still alive, it uses a weak reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

using Log = std::vector<std::string>;

// Writes every notice it gets into a shared log.
class Probe : public Node {
public:
    Probe(std::string name, Log* log) : Node(std::move(name)), log_(log) {}
    bool consume_input = false;
    bool consume_unhandled = false;

protected:
    void enter_tree() override { log_->push_back("enter " + name()); }
    void ready() override { log_->push_back("ready " + name()); }
    void exit_tree() override { log_->push_back("exit " + name()); }
    void process(double) override { log_->push_back("process " + name()); }
    void physics_process(double) override { log_->push_back("physics " + name()); }
    void input(InputEvent& e) override {
        log_->push_back("input " + name());
        if (consume_input) e.consumed = true;
    }
    void unhandled_input(InputEvent&) override {
        log_->push_back("unhandled " + name());
        if (consume_unhandled) tree()->set_input_as_handled();
    }

private:
    Log* log_;
};

class SceneTreeTest : public ::testing::Test {
protected:
    // Input is one shared instance, so state left by an earlier test would otherwise carry over
    // into this one.
    void SetUp() override { Input::instance().reset(); }
    // a { b { c }, d }
    Probe* build() {
        // The four nodes are joined while detached, so nothing is logged until add_child on the
        // root brings the whole subtree in at once. The tree then owns them and the caller gets a
        // plain pointer.
        auto a = std::make_unique<Probe>("a", &log);
        auto* b = a->make_child<Probe>("b", &log);
        b->make_child<Probe>("c", &log);
        a->make_child<Probe>("d", &log);
        return tree.root()->add_child(std::move(a));
    }
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    Log log;  // outlives the tree, which logs exits when it goes
    // Members are destroyed in reverse order of declaration, so moving this above the log would
    // leave the probes writing to a dead vector.
    SceneTree tree;
};

TEST_F(SceneTreeTest, EnterIsParentFirstReadyIsChildrenFirstExitIsChildrenFirst) {
    Probe* a = build();
    // The whole subtree has entered before the first ready call. Ready then goes bottom up: c
    // before b, d after b's branch, and a last, so a parent finds its children ready.
    EXPECT_EQ(take(), (Log{"enter a", "enter b", "enter c", "enter d", "ready c", "ready b", "ready d", "ready a"}));

    auto held = tree.root()->remove_child(a);
    ASSERT_TRUE(held);
    EXPECT_EQ(take(), (Log{"exit d", "exit c", "exit b", "exit a"}));
    EXPECT_FALSE(held->is_inside_tree());
    EXPECT_FALSE(held->find_child("b")->is_inside_tree());

    // Entering again gives enter notices but no second ready.
    tree.root()->add_child(std::move(held));
    EXPECT_EQ(take(), (Log{"enter a", "enter b", "enter c", "enter d"}));
}

TEST_F(SceneTreeTest, ProcessRunsInTreeOrderAndPhysicsBeforeProcess) {
    build();
    take();
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(take(), (Log{"physics a", "physics b", "physics c", "physics d", "process a", "process b", "process c",
                           "process d"}));
}

TEST_F(SceneTreeTest, PathsAndNames) {
    Probe* a = build();
    Node* b = a->find_child("b");
    EXPECT_EQ(a->get_node("b/c")->name(), "c");
    // ".." climbs one level, so from b this reaches a and then its child d. A leading slash starts
    // at the root, whose own name must be the first part; /elsewhere/a therefore finds nothing.
    EXPECT_EQ(b->get_node("../d"), a->find_child("d"));
    EXPECT_EQ(b->get_node("c/.."), b);
    EXPECT_EQ(b->get_node("/root/a/d"), a->find_child("d"));
    EXPECT_EQ(a->get_node("b/x"), nullptr);
    EXPECT_EQ(a->get_node("/elsewhere/a"), nullptr);
    EXPECT_EQ(a->get_node("b/c")->path(), "/root/a/b/c");
    EXPECT_EQ(a->find_child("c"), nullptr);
    EXPECT_EQ(a->find_child("c", true)->name(), "c");

    // A taken name gets a number; renaming into a taken name too.
    Node* b2 = a->make_child<Node>("b");
    EXPECT_EQ(b2->name(), "b2");
    // The children are now b, d and b2. Both b and b2 are taken, so the next number, 3, is used.
    a->find_child("d")->set_name("b");
    EXPECT_EQ(a->child(1)->name(), "b3");  // d, renamed in its place
    EXPECT_EQ(a->child(2)->name(), "b2");
}

TEST_F(SceneTreeTest, GroupsFollowTheTree) {
    auto a = std::make_unique<Node>("a");
    a->add_to_group("mobs");
    Node* c = a->make_child<Node>("c");
    c->add_to_group("mobs");
    EXPECT_EQ(tree.group_size("mobs"), 0u);  // not in the tree yet

    Node* in = tree.root()->add_child(std::move(a));
    EXPECT_EQ(tree.nodes_in_group("mobs"), (std::vector<Node*>{in, c}));
    EXPECT_EQ(tree.first_node_in_group("mobs"), in);

    c->remove_from_group("mobs");
    EXPECT_EQ(tree.nodes_in_group("mobs"), (std::vector<Node*>{in}));
    c->add_to_group("loot");
    EXPECT_EQ(tree.group_size("loot"), 1u);

    auto out = tree.root()->remove_child(in);
    EXPECT_EQ(tree.group_size("mobs"), 0u);
    EXPECT_EQ(tree.group_size("loot"), 0u);
    EXPECT_TRUE(out->is_in_group("mobs"));  // membership stays with the node
}

TEST_F(SceneTreeTest, NodesQueuedForFreeingLeaveTheirGroupsAtOnce) {
    Node* stays = tree.root()->make_child<Node>("stays");
    Node* goes = tree.root()->make_child<Node>("goes");
    Node* under = goes->make_child<Node>("under");
    for (Node* n : {stays, goes, under}) n->add_to_group("mobs");
    under->add_to_group("loot");
    // Queuing the parent covers under as well: it is never queued itself, yet the loot group,
    // which holds just that node, counts as empty from here on.
    goes->queue_free();
    // Still alive this frame, yet neither it nor what it holds is handed out.
    EXPECT_EQ(tree.nodes_in_group("mobs"), (std::vector<Node*>{stays}));
    EXPECT_EQ(tree.group_members("mobs"), (std::vector<Node*>{stays}));
    EXPECT_EQ(tree.group_size("loot"), 0u);
    EXPECT_EQ(tree.first_node_in_group("loot"), nullptr);
    std::vector<Node*> called;
    tree.call_group("mobs", [&](Node* n) { called.push_back(n); });
    EXPECT_EQ(called, (std::vector<Node*>{stays}));
    under->add_to_group("chests");  // joining a group on the way out lists nothing
    EXPECT_EQ(tree.group_size("chests"), 0u);
    EXPECT_TRUE(under->is_in_group("loot"));
    tree.frame(0.016);
    EXPECT_EQ(tree.nodes_in_group("mobs"), (std::vector<Node*>{stays}));
    // The first in a group is the first that is not going.
    Node* next = tree.root()->make_child<Node>("next");
    next->add_to_group("mobs");
    stays->queue_free();
    EXPECT_EQ(tree.first_node_in_group("mobs"), next);
}

TEST_F(SceneTreeTest, QueueFreeWaitsForTheEndOfTheFrame) {
    Probe* a = build();
    WeakRef<Node> weak_a(a);
    WeakRef<Node> weak_c(a->get_node("b/c"));
    take();

    // Queued now, the subtree still runs this frame and goes at its end.
    a->queue_free();
    a->queue_free();  // twice is harmless
    EXPECT_TRUE(weak_a.valid());
    EXPECT_TRUE(a->is_queued_for_deletion());
    tree.frame(0.001);
    Log got = take();
    EXPECT_EQ(got, (Log{"process a", "process b", "process c", "process d", "exit d", "exit c", "exit b", "exit a"}));
    EXPECT_FALSE(weak_a.valid());
    EXPECT_FALSE(weak_c.valid());
    EXPECT_EQ(weak_a.get(), nullptr);
    EXPECT_EQ(tree.root()->child_count(), 0);
}

// Frees a sibling at once from its own update.
class Killer : public Node {
public:
    WeakRef<Node> victim;

protected:
    void process(double) override {
        if (victim) victim->free_now();
    }
};

TEST_F(SceneTreeTest, NodeFreedMidFrameIsNotProcessedLater) {
    // The killer has to be added first: updates run in tree order, so a victim placed before it
    // would log its update before being freed.
    auto* killer = tree.root()->make_child<Killer>();
    auto* victim = tree.root()->make_child<Probe>("victim", &log);
    killer->victim = victim;
    take();
    tree.frame(0.001);
    // The victim is not inside one of its own callbacks, so it goes at once. Its exit notice is
    // there, and the update pass skips its turn although the pass had already started.
    EXPECT_EQ(take(), (Log{"exit victim"}));
    EXPECT_EQ(tree.root()->child_count(), 1);
    EXPECT_EQ(tree.node_count(), 2u);
}

TEST_F(SceneTreeTest, DeferredCallsRunAfterTheUpdateInOrderAndSkipDeadNodes) {
    Probe* a = build();
    Node* d = a->find_child("d");
    take();
    tree.call_deferred([&] {
        log.push_back("deferred 1");
        // This one is appended behind the second, which is already waiting, hence the order 1, 2,
        // 3 and not 1, 3, 2.
        tree.call_deferred([&] { log.push_back("deferred 3"); });  // queued while running: same frame
    });
    a->call_deferred([&] { log.push_back("deferred 2"); });
    // Bound to d, which dies before the queue runs, so the call is dropped. A call made through
    // the tree has no node to depend on.
    d->call_deferred([&] { log.push_back("never"); });
    d->free_now();
    take();
    tree.frame(0.001);
    Log got = take();
    // Three updates from a, b and c come first, then the three deferred lines; d is gone and adds
    // none.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[3], "deferred 1");
    EXPECT_EQ(got[4], "deferred 2");
    EXPECT_EQ(got[5], "deferred 3");
}

struct PauseCase {
    ProcessMode parent;
    ProcessMode child;
    bool runs_unpaused;
    bool runs_paused;
};

TEST_F(SceneTreeTest, PauseModesWithInheritance) {
    // A chain of INHERIT up to the root ends as pausable. A child's own mode wins outright over
    // its parent's, so ALWAYS runs even under DISABLED.
    const PauseCase cases[] = {
        {ProcessMode::INHERIT, ProcessMode::INHERIT, true, false},
        {ProcessMode::PAUSABLE, ProcessMode::INHERIT, true, false},
        {ProcessMode::WHEN_PAUSED, ProcessMode::INHERIT, false, true},
        {ProcessMode::ALWAYS, ProcessMode::INHERIT, true, true},
        {ProcessMode::DISABLED, ProcessMode::INHERIT, false, false},
        {ProcessMode::ALWAYS, ProcessMode::PAUSABLE, true, false},
        {ProcessMode::DISABLED, ProcessMode::ALWAYS, true, true},
        {ProcessMode::INHERIT, ProcessMode::WHEN_PAUSED, false, true},
    };
    for (const auto& c : cases) {
        // Declared before its tree so that it is still there when the tree logs the probe's exit
        // at the end of the round.
        Log l;
        SceneTree t;
        auto* parent = t.root()->make_child<Node>("p");
        parent->set_process_mode(c.parent);
        auto* child = parent->make_child<Probe>("x", &l);
        child->set_process_mode(c.child);
        l.clear();
        t.frame(1.0 / 60.0);
        bool ran = std::find(l.begin(), l.end(), "process x") != l.end();
        bool stepped = std::find(l.begin(), l.end(), "physics x") != l.end();
        EXPECT_EQ(ran, c.runs_unpaused) << static_cast<int>(c.parent) << "/" << static_cast<int>(c.child);
        EXPECT_EQ(stepped, c.runs_unpaused);
        EXPECT_EQ(child->can_process(), c.runs_unpaused);
        l.clear();
        t.set_paused(true);
        t.frame(1.0 / 60.0);
        ran = std::find(l.begin(), l.end(), "process x") != l.end();
        EXPECT_EQ(ran, c.runs_paused) << static_cast<int>(c.parent) << "/" << static_cast<int>(c.child);
        EXPECT_EQ(child->can_process(), c.runs_paused);
    }
}

TEST_F(SceneTreeTest, ModeChangeTakesEffectOnTheNextPass) {
    auto* p = tree.root()->make_child<Probe>("p", &log);
    take();
    tree.set_paused(true);
    tree.frame(0.001);
    EXPECT_TRUE(take().empty());
    p->set_process_mode(ProcessMode::WHEN_PAUSED);
    tree.frame(0.001);
    EXPECT_EQ(take(), (Log{"process p"}));
}

// Counts its fixed steps.
class Stepper : public Node {
public:
    int steps = 0;
    double last = 0;

protected:
    void physics_process(double d) override {
        ++steps;
        last = d;
    }
};

TEST_F(SceneTreeTest, FixedStepsOverIrregularFrames) {
    auto* s = tree.root()->make_child<Stepper>();
    const double frames[] = {0.005, 0.02, 0.001, 0.05, 1.0 / 60.0, 0.0, 0.033, 0.012, 0.004, 0.1};
    double total = 0.0;
    for (double d : frames) {
        total += d;
        tree.frame(d);
        // The count must be the whole part of the total times 60. After the first four frames the
        // total is 0.076 s, or 4.56 steps, so four have run, three of them in the fourth frame.
        // The 1e-6 covers rounding when the total lands on a whole step.
        EXPECT_EQ(s->steps, static_cast<int>(total * 60.0 + 1e-6)) << "after " << total << " s";
        if (s->steps > 0) {
            EXPECT_DOUBLE_EQ(s->last, 1.0 / 60.0);
        }
    }
    EXPECT_EQ(tree.physics_frame_count(), static_cast<std::uint64_t>(s->steps));

    // Exact sixtieths give one step a frame.
    SceneTree t;
    auto* one = t.root()->make_child<Stepper>();
    // Catches drift: a sixtieth has no exact binary form, and if the error built up, some frame
    // would run no step, or two.
    for (int i = 0; i < 600; ++i) t.frame(1.0 / 60.0);
    EXPECT_EQ(one->steps, 600);
}

TEST_F(SceneTreeTest, LongFrameIsCappedAndTheBacklogDropped) {
    auto* s = tree.root()->make_child<Stepper>();
    // One second is worth 60 steps, so the cap limits this frame. The time beyond it is thrown
    // away instead of being worked off later: less than one step is left over, and the next frame
    // may add two steps at the most.
    tree.frame(1.0);
    EXPECT_EQ(s->steps, SceneTree::MAX_PHYSICS_STEPS_PER_FRAME);
    EXPECT_LT(tree.physics_interpolation_fraction(), 1.0);
    tree.frame(1.0 / 60.0);
    EXPECT_LE(s->steps, SceneTree::MAX_PHYSICS_STEPS_PER_FRAME + 2);
}

TEST_F(SceneTreeTest, InputPassIsLastChildFirstAndStopsWhenConsumed) {
    build();
    take();
    InputEvent e = InputEvent::key(key::E, true);
    tree.dispatch_input(e);
    EXPECT_EQ(take(), (Log{"input d", "input c", "input b", "input a", "unhandled d", "unhandled c", "unhandled b",
                           "unhandled a"}));

    // c takes it in the unhandled pass: b and a never see it there.
    static_cast<Probe*>(tree.root()->get_node("a/b/c"))->consume_unhandled = true;
    InputEvent e2 = InputEvent::key(key::E, true);
    tree.dispatch_input(e2);
    EXPECT_EQ(take(), (Log{"input d", "input c", "input b", "input a", "unhandled d", "unhandled c"}));
    EXPECT_TRUE(e2.consumed);

    // d takes it in the raw pass: nothing else runs, not even the interface hook.
    bool gui = false;
    tree.set_gui_input_handler([&](InputEvent&) { gui = true; });
    static_cast<Probe*>(tree.root()->get_node("a/d"))->consume_input = true;
    InputEvent e3 = InputEvent::key(key::E, true);
    tree.dispatch_input(e3);
    EXPECT_EQ(take(), (Log{"input d"}));
    EXPECT_FALSE(gui);
}

TEST_F(SceneTreeTest, InterfaceHookRunsBetweenThePassesAndCanConsume) {
    build();
    take();
    tree.set_gui_input_handler([&](InputEvent& e) {
        log.push_back("gui");
        e.consumed = e.is_key_pressed(key::Q);
    });
    InputEvent pass = InputEvent::key(key::E, true);
    tree.dispatch_input(pass);
    Log got = take();
    // Four input notices, the hook, then four unhandled ones, which puts the hook at index 4.
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[4], "gui");
    InputEvent stop = InputEvent::key(key::Q, true);
    tree.dispatch_input(stop);
    EXPECT_EQ(take().back(), "gui");
}

TEST_F(SceneTreeTest, ChangeSceneSwapsAtTheEndOfTheFrame) {
    auto first = std::make_unique<Probe>("menu", &log);
    tree.change_scene(std::move(first));
    tree.frame(0.001);
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene()->name(), "menu");
    take();
    tree.change_scene(std::make_unique<Probe>("world", &log));
    // The request alone changes nothing. The old scene still gets its update in the coming frame,
    // then leaves before the new one enters.
    EXPECT_EQ(tree.current_scene()->name(), "menu");
    tree.frame(0.001);
    EXPECT_EQ(take(), (Log{"process menu", "exit menu", "enter world", "ready world"}));
    EXPECT_EQ(tree.current_scene()->name(), "world");
    EXPECT_EQ(tree.root()->child_count(), 1);
}

TEST_F(SceneTreeTest, ReparentRunsExitAndEnterAndKeepsTheNode) {
    Probe* a = build();
    Node* c = a->get_node("b/c");
    WeakRef<Node> w(c);
    take();
    c->reparent(a->find_child("d"));
    EXPECT_EQ(take(), (Log{"exit c", "enter c"}));
    EXPECT_TRUE(w.valid());
    EXPECT_EQ(a->get_node("d/c"), c);
    // A node cannot go under its own child.
    a->reparent(a->find_child("d"));
    // The refused move leaves a where it was; carrying it out would cut a loop of a and d off from
    // the root.
    EXPECT_EQ(a->parent(), tree.root());
}

TEST_F(SceneTreeTest, TreeDestructionRunsExitNotices) {
    Log l;
    {
        SceneTree t;
        t.root()->make_child<Probe>("x", &l);
    }
    EXPECT_EQ(l.back(), "exit x");
}

TEST_F(SceneTreeTest, BrokenDeltasDoNotStopThePhysicsSteps) {
    auto* s = tree.root()->make_child<Stepper>();
    // A NaN added to the stored step time would stay there and make later comparisons false, so no
    // step would run again; infinity would leave an endless backlog.
    for (double bad : {std::nan(""), -1.0, std::numeric_limits<double>::infinity()}) {
        tree.frame(bad);
        EXPECT_LE(s->steps, SceneTree::MAX_PHYSICS_STEPS_PER_FRAME);
    }
    const int before = s->steps;
    tree.frame(1.0 / 60.0);
    // Exactly one step shows that the bad deltas left neither a backlog nor a debt; -1 s taken
    // literally would have swallowed the next sixty steps.
    EXPECT_EQ(s->steps, before + 1);
    EXPECT_TRUE(std::isfinite(tree.time()));
}

// Frees itself (or its parent) from inside one of its own callbacks, and notes whether
// it was still there for the rest of the call.
class SelfFreer : public Node {
public:
    enum class When { PROCESS, INPUT, READY, DEFERRED };
    SelfFreer(When when, bool parent, int* alive_after) : Node("Freer"), when_(when), parent_(parent), alive_(alive_after) {}

protected:
    void ready() override {
        if (when_ == When::READY) go_();
        if (when_ == When::DEFERRED) call_deferred([this] { go_(); });
    }
    void process(double) override {
        if (when_ == When::PROCESS) go_();
    }
    void input(InputEvent&) override {
        if (when_ == When::INPUT) go_();
    }

private:
    void go_() {
        WeakRef<Node> self(this);
        (parent_ ? parent() : this)->free_now();
        // The weak reference is taken before the free, because afterwards this object may be gone
        // and reading alive_ would touch dead memory.
        if (self.valid()) ++*alive_;
    }
    When when_;
    bool parent_;
    int* alive_;
};

TEST_F(SceneTreeTest, FreeNowInsideItsOwnCallbackWaitsForTheEndOfTheFrame) {
    using When = SelfFreer::When;
    for (When when : {When::PROCESS, When::INPUT, When::READY, When::DEFERRED}) {
        for (bool parent : {false, true}) {
            SCOPED_TRACE(static_cast<int>(when) * 2 + parent);
            int alive_after = 0;
            auto* holder = tree.root()->make_child<Node>("Holder");
            // make_child puts the node in the tree at once, so in the READY case the free is
            // requested before this call returns. The returned pointer can still be used for the
            // weak reference because the free waits.
            WeakRef<Node> wf(holder->make_child<SelfFreer>(when, parent, &alive_after)), wh(holder);
            InputEvent e = InputEvent::key(key::Q, true);
            tree.dispatch_input(e);
            // A zero-length frame still runs the update pass, which the PROCESS case needs. The
            // second frame would run that callback again and raise the count to 2 if the node had
            // survived the first.
            tree.frame(0.0);
            tree.frame(0.0);
            EXPECT_EQ(alive_after, 1);
            EXPECT_FALSE(wf.valid());
            EXPECT_EQ(wh.valid(), !parent);
            // Without the parent flag just the freer dies, so the holder is removed by hand and
            // the next round starts with an empty root.
            if (wh.valid()) holder->free_now();
        }
    }
}

TEST_F(SceneTreeTest, FreeNowOutsideCallbacksIsImmediate) {
    auto* n = tree.root()->make_child<Node>("Gone");
    WeakRef<Node> w(n);
    n->free_now();
    EXPECT_FALSE(w.valid());
}

TEST_F(SceneTreeTest, ManySameNamedChildrenGetDistinctNames) {
    Node* parent = tree.root()->make_child<Node>("Parent");
    constexpr int N = 10000;
    for (int i = 0; i < N; ++i) parent->make_child<Node>("Mob");
    ASSERT_EQ(parent->child_count(), N);
    EXPECT_EQ(parent->child(0)->name(), "Mob");
    EXPECT_EQ(parent->child(1)->name(), "Mob2");
    EXPECT_EQ(parent->child(N - 1)->name(), "Mob" + std::to_string(N));
    EXPECT_EQ(parent->find_child("Mob500"), parent->child(499));

    // A freed name is given out again; renames keep the names unique.
    parent->find_child("Mob3")->free_now();
    EXPECT_EQ(parent->find_child("Mob3"), nullptr);
    // The smallest free number is reused rather than 10001, but the node goes to the end of the
    // list, which is why the last child below is the new Mob3.
    EXPECT_EQ(parent->make_child<Node>("Mob")->name(), "Mob3");
    Node* last = parent->child(parent->child_count() - 1);
    last->set_name("Mob2");  // taken: it becomes "Mob2" with a free number after it
    // The number is appended to the whole of "Mob2". Numbers 2 to 999 give names from Mob22 to
    // Mob2999, all taken by the ten thousand, and 1000 gives Mob21000, the first free one.
    EXPECT_EQ(last->name(), "Mob21000");
    EXPECT_EQ(parent->find_child("Mob21000"), last);
    EXPECT_EQ(parent->find_child("Mob3"), nullptr);  // its old name is free again
    EXPECT_EQ(parent->make_child<Node>("Mob")->name(), "Mob3");
    parent->child(0)->set_name("Boss");
    EXPECT_EQ(parent->find_child("Boss"), parent->child(0));
    EXPECT_EQ(parent->find_child("Mob"), nullptr);
    // The bare name is tried before any number, and it became free when child 0 turned into Boss.
    EXPECT_EQ(parent->make_child<Node>("Mob")->name(), "Mob");
}

TEST_F(SceneTreeTest, MetadataMarks) {
    Node n("Rock");
    EXPECT_FALSE(n.has_meta("visual"));
    EXPECT_EQ(n.get_meta("visual", "none"), "none");
    n.set_meta("visual");
    n.set_meta("no_minimap", "1");
    // Overwrites the first mark instead of adding one, so the size below is 2, not 3.
    n.set_meta("visual", "Model");
    EXPECT_EQ(n.get_meta("visual"), "Model");
    EXPECT_EQ(n.meta().size(), 2u);
    n.remove_meta("visual");
    EXPECT_FALSE(n.has_meta("visual"));
    EXPECT_TRUE(n.has_meta("no_minimap"));
}

}  // namespace
}  // namespace virla
