// Drops shared between the players of a session: received drops, the owner granting each
// drop once, contested and partial pick-ups, forged drops, and players leaving.
#include "game/world/world_fixture.h"

namespace virla::test {
namespace {

// Helpers for building, sending and counting drops. The tests call the static LootDrop handlers
// directly as if a message had arrived, and read outgoing messages from `sent` as pairs of event
// name and payload. "me" acts as the local player's id.
class SharedDrops : public WorldTest {
protected:
    // The player's height is replaced by 0, so the offset starts at ground level however high the
    // player stands.
    glm::vec3 beside(float dx) const { return player->global_position() * glm::vec3(1, 0, 1) + glm::vec3(dx, 0, 0); }
    Json drop_event(const std::string& id, const ItemPtr& it, const glm::vec3& at) const {
        return Json{{"d", id}, {"i", it->to_dict()}, {"p", Json::array({at.x, at.y, at.z})}};
    }
    // A removed drop is only queued for deletion and can still be found in the tree. No frame runs
    // between a grant and these checks, so queued drops have to be filtered out here.
    std::vector<world::LootDrop*> shared() const {
        std::vector<world::LootDrop*> out;
        for (Node* n : tree.nodes_in_group("net_drops"))
            if (auto* d = dynamic_cast<world::LootDrop*>(n); d && !d->is_queued_for_deletion()) out.push_back(d);
        return out;
    }
    // Adds up the stack counts, not the occupied cells: a cell with 5 potions adds 5. Empty cells
    // are null and are skipped.
    int64_t bag_count(const std::string& id) const {
        int64_t n = 0;
        for (const auto& c : state->character->inventory.bag)
            if (c && c->def->id == id) n += c->count;
        return n;
    }
    // Fills the bag but for one cell.
    void one_free_cell() {
        // Overwriting each cell also removes whatever the character started with, so later potion
        // counts begin at zero.
        auto& bag = character().inventory.bag;
        for (auto& cell : bag) cell = item(gear_id());
        bag[0] = nullptr;
    }
};

TEST_F(SharedDrops, AReceivedDropLiesBesideThePlayerAsTheSendersOwn) {
    world::LootDrop* d = world::LootDrop::on_drop(&tree, drop_event("anaruiz1-4", item(gear_id(), "rare"), beside(2.0f)),
                                                  "anaruiz1-long-id");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->net_id, "anaruiz1-4");
    EXPECT_EQ(d->net_owner, "anaruiz1-long-id");
    EXPECT_EQ(d->parent(), player->parent());
    EXPECT_NEAR(glm::length(d->global_position() - beside(2.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(d->item->rarity, "rare");
    // The lookup needs both id and owner to match. An empty id finds nothing, which matters
    // because unshared drops carry an empty net_id.
    EXPECT_EQ(world::LootDrop::net_drop(&tree, "anaruiz1-4", "anaruiz1-long-id"), d);
    EXPECT_EQ(world::LootDrop::net_drop(&tree, "anaruiz1-4", "someone-else"), nullptr);
    EXPECT_EQ(world::LootDrop::net_drop(&tree, "", "anaruiz1-long-id"), nullptr);
}

TEST_F(SharedDrops, ForgedOrBrokenDropsAreIgnored) {
    const std::string ana = "anaruiz1-long-id";
    // This valid drop has to come first: it makes the "already there" case below a real duplicate,
    // and it is the one drop left at the end.
    ASSERT_TRUE(world::LootDrop::on_drop(&tree, drop_event("anaruiz1-1", item(gear_id()), beside(2.0f)), ana));
    // Each broken event starts from a valid one with its own unused id and has one thing spoiled,
    // so a refusal can't come from a duplicate id.
    Json bad_item = drop_event("anaruiz1-6", item(gear_id()), beside(2.0f));
    bad_item["i"]["id"] = "no_such_item";
    Json huge_count = drop_event("anaruiz1-7", item("potion_hp_sap"), beside(2.0f));
    huge_count["i"]["count"] = 1000000;
    Json short_point = drop_event("anaruiz1-8", item(gear_id()), beside(2.0f));
    short_point["p"] = Json::array({1.0, 2.0});
    Json text_point = drop_event("anaruiz1-9", item(gear_id()), beside(2.0f));
    text_point["p"][1] = "up";
    Json far_point = drop_event("anaruiz1-10", item(gear_id()), beside(2.0f));
    far_point["p"][0] = 1e9;
    struct Case {
        const char* why;
        Json data;
        std::string sender;
    } cases[] = {
        {"another player's id prefix", drop_event("bobbybob-1", item(gear_id()), beside(2.0f)), ana},
        {"no prefix at all", drop_event("1", item(gear_id()), beside(2.0f)), ana},
        {"an id already there", drop_event("anaruiz1-1", item(gear_id()), beside(3.0f)), ana},
        {"an item that does not read", bad_item, ana},
        {"more than a stack", huge_count, ana},
        {"two numbers", short_point, ana},
        {"a text in the point", text_point, ana},
        {"outside the world", far_point, ana},
        {"no id", Json{{"i", item(gear_id())->to_dict()}, {"p", Json::array({0, 0, 0})}}, ana},
        {"not an object", Json::array({1, 2}), ana},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A refusal is a null return without a throw, even where the data is an array or lacks its
        // id.
        EXPECT_EQ(world::LootDrop::on_drop(&tree, c.data, c.sender), nullptr);
    }
    EXPECT_EQ(shared().size(), 1u);
}

TEST_F(SharedDrops, TheOwnerGrantsADropOnceSoTheFirstAskerWins) {
    auto* mine = world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.0f), "me-3", "me");
    // Both requests arrive before any frame runs. The first queues the drop for deletion and sends
    // the grant; the second must find nothing left to grant, so one message goes out, naming the
    // first asker.
    world::LootDrop::on_pick(&tree, Json{{"d", "me-3"}}, "ana");
    world::LootDrop::on_pick(&tree, Json{{"d", "me-3"}}, "bob");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "picked");
    EXPECT_EQ(sent[0].second, (Json{{"d", "me-3"}, {"to", "ana"}}));
    EXPECT_TRUE(mine->is_queued_for_deletion());
    EXPECT_TRUE(shared().empty());
    // Somebody else's drop is not ours to grant.
    world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.0f), "anaruiz1-2", "anaruiz1-long-id");
    // The local player isn't the owner, so the request gets no answer and the drop stays on the
    // ground.
    world::LootDrop::on_pick(&tree, Json{{"d", "anaruiz1-2"}}, "bob");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(shared().size(), 1u);
}

TEST_F(SharedDrops, PickedIsHeardOnlyFromTheOwnerAndGoesToTheNamedPlayer) {
    const std::string ana = "anaruiz1-long-id";
    const std::string gear = gear_id();
    // Counts are compared with this starting value because the bag may already hold the same gear.
    const int64_t before = bag_count(gear);
    world::LootDrop* a = world::LootDrop::on_drop(&tree, drop_event("anaruiz1-1", item(gear), beside(1.0f)), ana);
    world::LootDrop* b = world::LootDrop::on_drop(&tree, drop_event("anaruiz1-2", item(gear), beside(1.5f)), ana);
    ASSERT_TRUE(a && b);
    // Asking sends "pick" and changes nothing yet.
    EXPECT_FALSE(a->pick_up());
    EXPECT_EQ(sent.back().first, "pick");
    // The item enters the bag only when the owner's grant arrives. Taking it at the request could
    // give two players the same item.
    EXPECT_EQ(bag_count(gear), before);
    // A forged grant from a third player does nothing.
    world::LootDrop::on_picked(&tree, Json{{"d", "anaruiz1-1"}, {"to", "me"}}, "bobbybob-id");
    // The payload is the same as in the real grant below; only the sender differs, so the refusal
    // rests on the sender not being the drop's owner.
    EXPECT_FALSE(a->is_queued_for_deletion());
    EXPECT_EQ(bag_count(gear), before);
    // The owner's grant to us: into the bag, and no "picked" of our own follows.
    const size_t sends = sent.size();
    world::LootDrop::on_picked(&tree, Json{{"d", "anaruiz1-1"}, {"to", "me"}}, ana);
    EXPECT_TRUE(a->is_queued_for_deletion());
    EXPECT_EQ(bag_count(gear), before + 1);
    // The owner has already announced the grant, so the taker must not announce it again.
    EXPECT_EQ(sent.size(), sends);
    // Granted to somebody else: our copy goes.
    world::LootDrop::on_picked(&tree, Json{{"d", "anaruiz1-2"}, {"to", "bobbybob-id"}}, ana);
    EXPECT_TRUE(b->is_queued_for_deletion());
    // The count stays at one more than before: a grant naming another player removes the drop
    // without filling our bag.
    EXPECT_EQ(bag_count(gear), before + 1);
    EXPECT_TRUE(shared().empty());
}

TEST_F(SharedDrops, AGrantThatDoesNotFitStaysForTheTakerAlone) {
    one_free_cell();
    const std::string ana = "anaruiz1-long-id";
    world::LootDrop* d = world::LootDrop::on_drop(&tree, drop_event("anaruiz1-5", item("potion_hp_sap", "common", 5), beside(1.0f)), ana);
    ASSERT_NE(d, nullptr);
    const int64_t stack = d->item->def->stack_max;
    // The count is raised only after the drop exists, because on_drop refuses an item with more
    // than a full stack.
    d->item->count = stack + 2;
    world::LootDrop::on_picked(&tree, Json{{"d", "anaruiz1-5"}, {"to", "me"}}, ana);
    // The single free cell takes one full stack, so of stack + 2 potions exactly 2 stay on the
    // ground.
    EXPECT_EQ(bag_count("potion_hp_sap"), stack);
    EXPECT_FALSE(d->is_queued_for_deletion());
    EXPECT_EQ(d->item->count, 2);
    // Without an id and outside the group, the remainder can't be asked for or granted again. The
    // grant already settled whose it is.
    EXPECT_TRUE(d->net_id.empty());
    EXPECT_FALSE(d->is_in_group("net_drops"));
    // Ours now: taking the rest asks nobody.
    const size_t sends = sent.size();
    // Frees a second cell, since the first now holds a full stack.
    character().inventory.bag[1] = nullptr;
    EXPECT_TRUE(d->pick_up());
    EXPECT_EQ(sent.size(), sends);
}

TEST_F(SharedDrops, APartialPickUpOfOnesOwnSharedDropTellsTheOthersAndKeepsTheRestLocal) {
    one_free_cell();
    auto it = item("potion_hp_sap", "common", 1);
    it->count = it->def->stack_max + 3;
    auto* d = world::LootDrop::spawn_dropped(world, it, beside(1.0f), "me-7", "me");
    // False means something is still on the ground, not that nothing was taken: a full stack went
    // into the bag and 3 potions remain.
    EXPECT_FALSE(d->pick_up());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "picked");
    // An owner needs no permission, but the others must still hear of it, so the grant names the
    // owner as the taker.
    EXPECT_EQ(sent[0].second, (Json{{"d", "me-7"}, {"to", "me"}}));
    EXPECT_EQ(d->item->count, 3);
    EXPECT_TRUE(d->net_id.empty());
    EXPECT_TRUE(shared().empty());
    // Nothing fits: the shared drop stays shared and nobody is told.
    auto* full = world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.5f), "me-8", "me");
    // The potions filled the last cell, so the gear has no room. Announcing a pick-up here would
    // remove the drop for the others though nobody took it.
    EXPECT_FALSE(full->pick_up());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(full->net_id, "me-8");
}

TEST_F(SharedDrops, LeavingPlayersTakeTheirDropsAlong) {
    const std::string ana = "anaruiz1-long-id", bob = "bobbybob-id";
    auto* from_ana = world::LootDrop::on_drop(&tree, drop_event("anaruiz1-1", item(gear_id()), beside(1.0f)), ana);
    auto* from_bob = world::LootDrop::on_drop(&tree, drop_event("bobbybob-1", item(gear_id()), beside(1.0f)), bob);
    auto* mine = world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.0f), "me-9", "me");
    auto* plain = drop_at(item(gear_id()), beside(2.0f));
    // Removes only the drops of the player who left; the other player's drop must survive until
    // sharing ends.
    world::LootDrop::forget_owner(&tree, ana);
    EXPECT_TRUE(from_ana->is_queued_for_deletion());
    EXPECT_FALSE(from_bob->is_queued_for_deletion());
    // Other players' drops go, while our own stays on the ground and loses its id. A drop that was
    // never shared is left alone.
    world::LootDrop::end_sharing(&tree);
    EXPECT_TRUE(from_bob->is_queued_for_deletion());
    EXPECT_FALSE(mine->is_queued_for_deletion());
    EXPECT_TRUE(mine->net_id.empty());
    EXPECT_FALSE(plain->is_queued_for_deletion());
    EXPECT_TRUE(shared().empty());
    // Our former shared drop is an ordinary one now.
    EXPECT_TRUE(mine->pick_up());
    // Neither the clean-up nor this pick-up sends anything, as the drop no longer has an id to
    // announce.
    EXPECT_TRUE(sent.empty());
}

TEST_F(SharedDrops, OfflineTheOwnIdIsNeverEmpty) {
    // With an empty local id, a drop whose owner is "" would compare equal to it and be taken
    // without asking.
    world::LootDrop::local_user_id = Online::LOCAL_ID;
    // A drop that names nobody as owner is not taken for one's own.
    auto* d = world::LootDrop::spawn_dropped(world, item(gear_id()), beside(1.0f), "x-1", "");
    EXPECT_FALSE(d->pick_up());
    // The drop is treated as someone else's, so picking it up sends a request instead of filling
    // the bag.
    EXPECT_EQ(sent.back().first, "pick");
}

}  // namespace
}  // namespace virla::test
