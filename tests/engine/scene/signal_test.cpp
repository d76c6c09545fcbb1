/*
 * Checks signals, which call their connected handlers in order, and weak references, which tell
 * whether an object still lives. A connection may be tied to an owner node and goes away with it.
 * Much of the checking is about changes made while an emission is under way: connecting,
 * disconnecting, or destroying the signal itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/signal.h"

namespace virla {
namespace {

// Records what it receives in order, so a test can see exactly which emissions reached it.
class Receiver : public Node {
public:
    std::vector<int> got;
    void on_value(int v) { got.push_back(v); }
};

TEST(Signal, HandlersRunInOrderWithTheirArguments) {
    Signal<int, const std::string&> s;
    std::vector<std::string> log;
    s.connect([&](int n, const std::string& t) { log.push_back("a" + std::to_string(n) + t); });
    s.connect([&](int n, const std::string& t) { log.push_back("b" + std::to_string(n) + t); });
    s.emit(1, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"a1x", "b1x"}));
    EXPECT_EQ(s.connection_count(), 2u);
}

TEST(Signal, ConnectionsOfADeadOwnerAreDropped) {
    SceneTree tree;
    Signal<int> s;
    auto* r = tree.root()->make_child<Receiver>();
    auto* other = tree.root()->make_child<Receiver>();
    s.connect(r, &Receiver::on_value);
    std::vector<int> lambda_got;
    // The lambda is tied to r as well. Its log is outside the node, so it can still be read once r
    // is gone.
    s.connect(r, [&](int v) { lambda_got.push_back(v); });
    s.connect(other, &Receiver::on_value);
    s.emit(1);
    EXPECT_EQ(r->got, (std::vector<int>{1}));
    EXPECT_EQ(s.connection_count(), 3u);

    r->queue_free();
    s.emit(2);  // still alive until the frame ends
    tree.frame(0.01);
    // The frame destroyed r, and both of its connections went without another emission. From here
    // on r dangles, so only lambda_got and other are checked.
    EXPECT_EQ(s.connection_count(), 1u);
    s.emit(3);
    EXPECT_EQ(lambda_got, (std::vector<int>{1, 2}));
    EXPECT_EQ(other->got, (std::vector<int>{1, 2, 3}));
}

TEST(Signal, DisconnectDuringEmitAndConnectDuringEmit) {
    Signal<> s;
    std::vector<std::string> log;
    // Declared ahead of the first handler, which captures it by reference; the real id is filled
    // in by the later connect.
    ConnectionId second = 0;
    s.connect([&] {
        log.push_back("first");
        s.disconnect(second);                                // a later handler: skipped now
        s.connect([&] { log.push_back("late"); });           // waits for the next emission
    });
    second = s.connect([&] { log.push_back("second"); });
    s.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    s.emit();
    // There is one "late" only: the handler added in the first emission runs now, and the one
    // added in this emission waits in turn.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
    EXPECT_FALSE(s.is_connected(second));
}

TEST(Signal, ConnectOnceAndDisconnectAllOfOwner) {
    Signal<int> s;
    Receiver r;
    int once = 0;
    // A null owner ties the handler to no node.
    s.connect_once(nullptr, [&](int) { ++once; });
    s.connect(&r, &Receiver::on_value);
    s.emit(5);
    s.emit(6);
    EXPECT_EQ(once, 1);
    s.disconnect_all(&r);
    s.emit(7);
    EXPECT_EQ(r.got, (std::vector<int>{5, 6}));
    // The one-time connection removed itself after its first call and disconnect_all took the
    // other, so none is left.
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(Signal, AHandlerMayDestroyTheSignal) {
    auto owner = std::make_unique<Signal<>>();
    int later = 0;
    // The reset destroys the signal while its emit is still running, together with the handlers it
    // stores. emit must not touch its members after this call, and the second handler must not
    // run.
    owner->connect([&] { owner.reset(); });
    owner->connect([&] { ++later; });
    owner->emit();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 0);
}

TEST(WeakRefTest, AnswersWhetherTheObjectLives) {
    WeakRef<Receiver> none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.get(), nullptr);
    auto r = std::make_unique<Receiver>();
    WeakRef<Receiver> w(r.get());
    // A reference through the base class follows the same object and expires with it.
    WeakRef<Node> as_node(r.get());
    EXPECT_TRUE(w);
    EXPECT_EQ(w.get(), r.get());
    r.reset();
    EXPECT_FALSE(w.valid());
    EXPECT_FALSE(as_node.valid());
}

}  // namespace
}  // namespace virla
