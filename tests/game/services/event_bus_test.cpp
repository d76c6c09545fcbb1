/*
 * Pins down how the event bus delivers. An emit calls the handlers directly, in the order they
 * were connected, and returns when the last is done, so an emit made inside a handler finishes
 * before that handler goes on. A handler connected with an owner node is dropped once the node
 * dies; one without an owner stays connected. Each test builds its own bus, so no subscription
 * carries over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "game/services/event_bus.h"

using namespace virla;

TEST(EventBusTest, HandlersRunInSubscriptionOrderBeforeEmitReturns) {
    EventBus bus;
    std::vector<std::string> calls;
    bus.level_up.connect([&](int64_t level) { calls.push_back("a" + std::to_string(level)); });
    bus.level_up.connect([&](int64_t level) { calls.push_back("b" + std::to_string(level)); });
    bus.level_up.connect([&](int64_t level) { calls.push_back("c" + std::to_string(level)); });
    bus.level_up.emit(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7", "c7"}));
}

TEST(EventBusTest, NestedEmitRunsInsideTheFirst) {
    EventBus bus;
    std::vector<std::string> calls;
    // The first handler emits a second signal halfway. A queued delivery would put "changed" at
    // the end of the list instead of between the two entries of this handler.
    bus.level_up.connect([&](int64_t) {
        calls.push_back("level:first");
        bus.character_changed.emit();
        calls.push_back("level:after-nested");
    });
    bus.character_changed.connect([&] { calls.push_back("changed"); });
    bus.level_up.connect([&](int64_t) { calls.push_back("level:second"); });
    bus.level_up.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"level:first", "changed", "level:after-nested", "level:second"}));
}

TEST(EventBusTest, HandlerOfADeadOwnerIsDropped) {
    EventBus bus;
    std::vector<std::string> calls;
    auto owner = std::make_unique<Node>("Window");
    bus.inventory_changed.connect(owner.get(), [&] { calls.push_back("window"); });
    bus.inventory_changed.connect([&] { calls.push_back("service"); });
    bus.inventory_changed.emit();
    // The second emit reaches the service alone, and the dead window's connection no longer
    // counts.
    owner.reset();
    bus.inventory_changed.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"window", "service", "service"}));
    EXPECT_EQ(bus.inventory_changed.connection_count(), 1u);
}

TEST(EventBusTest, OwnerFreedByAnEarlierHandlerIsSkippedInTheSameEmit) {
    EventBus bus;
    auto owner = std::make_unique<Node>("Frame");
    int late_calls = 0;
    // The owner dies while the emit is already under way, so its life has to be checked right
    // before each call and not once at the start.
    bus.player_died.connect([&] { owner.reset(); });
    bus.player_died.connect(owner.get(), [&] { ++late_calls; });
    bus.player_died.emit();
    EXPECT_EQ(late_calls, 0);
}

TEST(EventBusTest, ArgumentsArriveAsEmitted) {
    EventBus bus;
    bus.goose_event_started.emit();  // no subscriber: nothing happens
    Node mob("Mob");
    Node* hit = nullptr;
    int64_t amount = 0;
    bool crit = false;
    bus.damage_dealt.connect([&](Node* target, int64_t a, bool c) {
        hit = target;
        amount = a;
        crit = c;
    });
    bus.damage_dealt.emit(&mob, 42, true);
    EXPECT_EQ(hit, &mob);
    EXPECT_EQ(amount, 42);
    EXPECT_TRUE(crit);

    std::vector<std::pair<int64_t, bool>> picks;
    // Notes only whether an item came along: gold alone arrives with a null item, and an item can
    // come with 0 gold.
    bus.loot_picked.connect([&](int64_t gold, ItemPtr item) { picks.emplace_back(gold, item != nullptr); });
    bus.loot_picked.emit(15, nullptr);
    bus.loot_picked.emit(0, std::make_shared<ItemInstance>());
    EXPECT_EQ(picks, (std::vector<std::pair<int64_t, bool>>{{15, false}, {0, true}}));

    // Starts from a text that is never emitted, so an empty topic at the end proves that the
    // handler ran.
    std::string topic = "unset";
    bus.guide_opened.connect([&](const std::string& t) { topic = t; });
    bus.guide_opened.emit("");
    EXPECT_EQ(topic, "");
}
