// Trading between two players, as a table of protocol steps: asking, offers, a change after
// acceptance, acceptance toggles, both done, lost and late messages, a partner leaving and
// an offer that no longer fits; and each side applying its own half only.
#include "game/ui/trade_window.h"

#include "core/rules/character_state.h"
#include "core/rules/trade.h"
#include "engine/ui/button.h"
#include "engine/ui/number_field.h"
#include "game/net/peer_fixture.h"
#include "game/services/event_bus.h"
#include "support/shipped_data.h"

namespace virla::test {
namespace {

// Plays both ends of a trade in one process: two TradeWindows, one for Ana and one for Bo, talk
// through a PeerBus that holds messages until a test delivers or loses them. A step is a window
// call followed by bus.deliver(), and what the other side shows may be checked only after that.
// Each window reads its own character from chars and reports a finished trade by raising its
// counter in saves. Tests begin with open(), except the one about asking, which walks through the
// request by hand. Both characters start with 500 gold and an empty bag, so the expected totals
// follow from the trade alone.
class Trades : public ::testing::Test {
protected:
    void SetUp() override {
        registry = test_support::shipped_data();
        DataRegistry::instance = registry;
        EventBus::instance = &events;
        scene = tree.root()->add_child(std::make_unique<Node>("World"));
        tree.set_current_scene(scene);
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"ana", "Ana"}, {"bo", "Bo"}}) {
            Peer& p = bus.add(id, name);
            chars[id] = CharacterState::create(*registry->progression, name);
            chars[id]->gold = 500;
            auto* w = scene->add_child(std::make_unique<TradeWindow>(p.session()));
            w->set_name("Trade-" + id);
            // The init capture gives the lambda its own copy of the id, which outlives this loop.
            // The character is looked up in chars at call time, so the window sees whatever the
            // map holds then.
            w->character = [this, id = id] { return chars[id].get(); };
            w->applied = [this, id = id] { ++saves[id]; };
            // Connects the bus to the window: a delivered message ends in on_net with its sender's
            // id, the same entry the tests call directly for messages no real window would send.
            p.receive = [w](const std::string& e, const Json& d, const std::string& from) { w->on_net(e, d, from); };
            win[id] = w;
        }
        for (auto& [id, c] : chars)
            for (auto& cell : c->inventory.bag) cell = nullptr;
    }
    void TearDown() override {
        // The event bus is a member of this fixture, so the global pointer is cleared before the
        // object it names is destroyed.
        EventBus::instance = nullptr;
        DataRegistry::instance = nullptr;
    }
    ItemPtr gear(const std::string& rarity = "common") {
        // Takes the first plain gear in the registry's own order, so repeated calls give new
        // instances of one definition and differ only in rarity.
        for (const auto& [id, def] : registry->items)
            if (def->is_gear() && !def->is_technique() && !def->is_jewel()) return ItemInstance::make(def, rarity, 1, 0);
        return nullptr;
    }
    // The count is passed on without a limit, which lets a test build a stack of 100000 that the
    // window has to refuse.
    ItemPtr potion(int64_t count) { return ItemInstance::make(registry->items.get("potion_hp_sap"), "common", count, 0); }
    // Ana asks Bo and Bo accepts.
    void open() {
        win["ana"]->ask("bo", "Bo");
        bus.deliver();
        win["bo"]->on_net("trade_ask", Json{{"to", "bo"}}, "ana");  // a repeat while asking is refused
        // Drops the refusal that Bo's window has just queued. If it were delivered, Ana would read
        // it as an answer to her own request and the trade would not open.
        bus.lose();
        // Bo's yes is put on the queue by hand in the order event, data, sender; open_trade() then
        // opens his own side.
        bus.queue.push_back({"trade_yes", Json{{"to", "ana"}}, "bo"});
        win["bo"]->open_trade();
        bus.deliver();
        // A failed ASSERT here leaves only this helper; the calling test goes on, and its later
        // checks then fail as well.
        ASSERT_EQ(win["ana"]->state(), "open");
        ASSERT_EQ(win["bo"]->state(), "open");
    }
    // Ana's acceptance reaches Bo before he accepts, so his click is the second one. With equal
    // keys the trade completes within the last deliver(). These are toggles: a side that has
    // already accepted would take it back here.
    void both_accept() {
        win["ana"]->toggle_accept();
        bus.deliver();
        win["bo"]->toggle_accept();
        bus.deliver();
    }
    int64_t count(const std::string& id, const std::string& item) { return chars[id]->inventory.count_of(item); }
    // Counts occupied cells, while count() adds up units: a single stack of 3 potions is 1 here
    // and 3 there.
    int filled(const std::string& id) {
        int n = 0;
        for (const auto& c : chars[id]->inventory.bag) n += c != nullptr;
        return n;
    }
    DataRegistry* registry = nullptr;
    // Declared before the tree and therefore destroyed after it, so the windows in the tree go
    // first.
    EventBus events;
    SceneTree tree;
    Node* scene = nullptr;
    PeerBus bus;
    std::map<std::string, CharacterPtr> chars;
    // Borrowed pointers: the scene owns the windows, and they live as long as the tree.
    std::map<std::string, TradeWindow*> win;
    std::map<std::string, int> saves;
};

TEST_F(Trades, AnItemForGoldChangesHandsOnBothSides) {
    ItemPtr sword = gear("rare");
    chars["ana"]->inventory.bag[3] = sword;
    open();
    EXPECT_EQ(win["bo"]->partner_name, "Ana");
    win["ana"]->toggle_cell(3);
    bus.deliver();
    EXPECT_EQ(win["bo"]->theirs().size(), 1u);
    win["bo"]->set_gold(120);
    bus.deliver();
    EXPECT_EQ(win["ana"]->their_gold(), 120);
    // Both compute one key, lower user id first.
    EXPECT_EQ(win["ana"]->current_key(), win["bo"]->current_key());
    // "ana" sorts before "bo", so her items and her gold come first in each pair: the sword
    // against an empty list, then 0 against 120. Both windows must use this order whichever side
    // they are on, or their keys would never match.
    EXPECT_EQ(win["ana"]->current_key(), Trade::key(Json::array({sword->to_dict()}), Json::array(), 0, 120));
    win["ana"]->toggle_accept();
    bus.deliver();
    EXPECT_TRUE(win["bo"]->their_ok());
    EXPECT_EQ(win["ana"]->accept_button()->text(), "Aceptado: esperando");
    win["bo"]->toggle_accept();
    bus.deliver();
    EXPECT_EQ(win["ana"]->state(), "");
    EXPECT_EQ(win["bo"]->state(), "");
    // Each side books only its own half: Ana goes from 500 to 500 + 120 = 620, Bo from 500 to 500
    // - 120 = 380.
    EXPECT_EQ(chars["ana"]->gold, 620);
    EXPECT_EQ(chars["bo"]->gold, 380);
    EXPECT_EQ(chars["ana"]->inventory.bag[3], nullptr);
    EXPECT_EQ(count("bo", sword->def->id), 1);
    // One call per side: a second would mean that the trade had been applied twice.
    EXPECT_EQ(saves["ana"], 1);
    EXPECT_EQ(saves["bo"], 1);
    EXPECT_EQ(bus.peers["ana"]->last_message(), "Comercio hecho con Bo");
    EXPECT_EQ(bus.peers["bo"]->last_message(), "Comercio hecho con Ana");
    // A late done changes nothing.
    win["bo"]->on_net("trade_done", Json{{"to", "bo"}, {"key", 5}}, "ana");
    // Bo's window has no trade open any more, so the message finds nothing to apply and his gold
    // stays at 380.
    EXPECT_EQ(chars["bo"]->gold, 380);
}

TEST_F(Trades, TheProtocolStepByStep) {
    chars["ana"]->inventory.bag[0] = potion(3);
    chars["ana"]->inventory.bag[1] = gear();
    chars["bo"]->inventory.bag[0] = gear("rare");
    // One row is an action and what must hold once its messages have arrived. An empty ana_state
    // means that the trade is over, and it also selects the gold expected of Ana.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool ana_ok, bo_ok;
        bool bo_warned;
        std::string ana_state;
    };
    open();
    // The rows build on each other and can't be reordered. bo_warned is true in just one row,
    // where Ana changes her offer while Bo's acceptance stands; his next acceptance clears the
    // warning.
    std::vector<Step> steps = {
        {"ana offers a potion", [&] { win["ana"]->toggle_cell(0); }, false, false, false, "open"},
        {"bo offers gear", [&] { win["bo"]->toggle_cell(0); }, false, false, false, "open"},
        {"bo accepts", [&] { win["bo"]->toggle_accept(); }, false, true, false, "open"},
        {"ana changes her offer after bo accepted", [&] { win["ana"]->toggle_cell(1); }, false, false, true, "open"},
        {"bo accepts again", [&] { win["bo"]->toggle_accept(); }, false, true, false, "open"},
        {"bo takes it back", [&] { win["bo"]->toggle_accept(); }, false, false, false, "open"},
        {"ana accepts", [&] { win["ana"]->toggle_accept(); }, true, false, false, "open"},
        {"bo changes gold: both acceptances clear", [&] { win["bo"]->set_gold(10); }, false, false, false, "open"},
        {"ana accepts", [&] { win["ana"]->toggle_accept(); }, true, false, false, "open"},
        {"bo accepts: done", [&] { win["bo"]->toggle_accept(); }, false, false, false, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        bus.deliver();
        EXPECT_EQ(win["ana"]->accepted(), s.ana_ok);
        EXPECT_EQ(win["bo"]->accepted(), s.bo_ok);
        EXPECT_EQ(win["bo"]->changed(), s.bo_warned);
        EXPECT_EQ(win["ana"]->state(), s.ana_state);
        // Gold must not move while the trade is open. Only the last row, with the empty state,
        // expects 500 + 10 = 510.
        EXPECT_EQ(chars["ana"]->gold, s.ana_state.empty() ? 510 : 500);
    }
    EXPECT_EQ(count("bo", "potion_hp_sap"), 3);
    // Ana gave away two cells, the potions and her gear, and got one item back; Bo gave one and
    // received two.
    EXPECT_EQ(filled("ana"), 1);
    EXPECT_EQ(filled("bo"), 2);
    EXPECT_EQ(chars["bo"]->gold, 490);
}

TEST_F(Trades, LostAndForgedMessagesApplyNothing) {
    chars["ana"]->inventory.bag[0] = gear();
    open();
    win["ana"]->toggle_cell(0);
    bus.lose();  // Bo never hears of the offer
    // Ana's key includes the gear and Bo's does not, so both acceptances arrive but neither
    // matches the other side's view of the table.
    both_accept();
    // The keys differ: nobody announces a done key and nothing moves.
    EXPECT_EQ(win["ana"]->state(), "open");
    EXPECT_EQ(bus.peers["ana"]->sent_count("trade_done") + bus.peers["bo"]->sent_count("trade_done"), 0);
    EXPECT_NE(chars["ana"]->inventory.bag[0], nullptr);
    // A done key from a stranger or with a wrong key is ignored.
    win["bo"]->on_net("trade_done", Json{{"to", "bo"}, {"key", win["bo"]->current_key()}}, "cy");
    win["bo"]->on_net("trade_done", Json{{"to", "bo"}, {"key", "x"}}, "ana");
    EXPECT_EQ(win["bo"]->state(), "open");
    // The offer sent again reaches Bo; both accept and the trade completes.
    win["ana"]->toggle_cell(0);
    // The first toggle takes the cell off the table and this one puts it back, so the last offer
    // Bo gets contains the gear. Changing the offer also clears the earlier acceptances; otherwise
    // both_accept() would withdraw them.
    win["ana"]->toggle_cell(0);
    bus.deliver();
    both_accept();
    EXPECT_EQ(win["ana"]->state(), "");
    EXPECT_EQ(filled("bo"), 1);
}

TEST_F(Trades, ABagChangeOrAPartnerLeavingBeforeTheEnd) {
    chars["ana"]->inventory.bag[0] = potion(3);
    open();
    win["ana"]->toggle_cell(0);
    bus.deliver();
    win["bo"]->toggle_accept();
    bus.deliver();
    // Drinking one potion of the offered stack takes the cell out and clears acceptances.
    chars["ana"]->inventory.bag[0]->count = 2;
    // Writing to the count tells nobody. The window compares its offer with the bag when this
    // signal arrives, so without it the table would still show 3 potions.
    events.inventory_changed.emit();
    bus.deliver();
    EXPECT_TRUE(win["ana"]->offer().empty());
    // Taking the cell out sends a new offer, which is how Bo's view empties and his acceptance
    // falls.
    EXPECT_TRUE(win["bo"]->theirs().empty());
    EXPECT_FALSE(win["bo"]->accepted());
    // Ana has announced her done key when Bo leaves: nothing is applied on either side.
    win["ana"]->toggle_cell(0);
    bus.deliver();
    win["ana"]->toggle_accept();
    win["bo"]->toggle_accept();
    bus.lose();  // both "trade_ok" lost on the way
    win["ana"]->partner_left("bo");
    EXPECT_EQ(win["ana"]->state(), "");
    EXPECT_EQ(bus.peers["ana"]->last_message(), "Se canceló el comercio");
    // Putting a stack on the table does not take it from the bag, so a trade that ends early has
    // nothing to give back.
    EXPECT_EQ(chars["ana"]->inventory.bag[0]->count, 2);
    EXPECT_EQ(chars["ana"]->gold, 500);
}

TEST_F(Trades, OffersThatCannotFit) {
    // A full bag cannot take the partner's item.
    for (auto& cell : chars["bo"]->inventory.bag) cell = gear();
    chars["ana"]->inventory.bag[0] = potion(1);
    open();
    win["ana"]->toggle_cell(0);
    bus.deliver();
    EXPECT_FALSE(win["bo"]->fits());
    EXPECT_EQ(win["bo"]->accept_button()->text(), "No te entra en la bolsa");
    // With no room for the partner's item the click is ignored, and the button's text gives the
    // reason.
    win["bo"]->toggle_accept();
    EXPECT_FALSE(win["bo"]->accepted());
    // An entry that is not an item, or more entries than the grid holds, never fit.
    chars["bo"]->inventory.bag[5] = nullptr;
    // Bo now has exactly one free cell, number 5, so one valid potion fits and the bad entries
    // fail on their own account. Something that is not a list counts as an empty offer, which
    // fits. 33 entries are one more than the 32 cells of the grid.
    struct Case {
        const char* why;
        Json items;
        bool fits;
    } cases[] = {
        {"one real item", Json::array({potion(1)->to_dict()}), true},
        {"an unknown id", Json::array({Json{{"id", "no_such"}, {"count", 1}}}), false},
        {"a stack above its maximum", Json::array({potion(100000)->to_dict()}), false},
        {"not a list", Json("x"), true},
        {"33 entries", Json(std::vector<Json>(33, Json::object())), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        win["bo"]->on_net("trade_offer", Json{{"to", "bo"}, {"items", c.items}, {"gold", 0}}, "ana");
        EXPECT_EQ(win["bo"]->fits(), c.fits);
    }
    // Gold beyond one's own is clamped; a negative offer from the partner reads as 0.
    win["bo"]->set_gold(100000);
    // The field asked for 100000, but Bo owns 500, so 500 is what he offers.
    EXPECT_EQ(win["bo"]->gold(), 500);
    win["bo"]->on_net("trade_offer", Json{{"to", "bo"}, {"items", Json::array()}, {"gold", -50}}, "ana");
    EXPECT_EQ(win["bo"]->their_gold(), 0);
    // Thirty-two cells at most go on the table.
    for (auto& cell : chars["ana"]->inventory.bag) cell = gear();
    // Cells 0 to 31 fill the table; the toggles for 32 and 33 leave the offer at 32.
    for (int i = 0; i < 34; ++i) win["ana"]->toggle_cell(i);
    EXPECT_EQ(win["ana"]->offer().size(), 32u);
    const int sent = bus.peers["ana"]->sent_count("trade_offer");
    // Cell 39 is inside the bag and holds an item, so this toggle still sends one offer message
    // although the table is full. Cells outside the bag or empty ones send none.
    win["ana"]->toggle_cell(39);
    EXPECT_EQ(bus.peers["ana"]->sent_count("trade_offer"), sent + 1);
}

TEST_F(Trades, APartnersCancelClosesAndCellsOutsideTheBagAreIgnored) {
    chars["ana"]->inventory.bag[0] = gear();
    open();
    // The window shows two offer grids of 8 x 4 and the bag's 40 cells.
    auto count_cells = [&](const char* grid) {
        Node* g = win["ana"]->root()->find_child(grid, true);
        // A missing grid gives -1, which matches no expected size, so the check fails without
        // following a null pointer.
        return g ? static_cast<int>(g->child_count()) : -1;
    };
    tree.frame(0.0);
    EXPECT_EQ(count_cells("TheirGrid"), TradeWindow::MAX_OFFER);
    EXPECT_EQ(count_cells("MyGrid"), TradeWindow::MAX_OFFER);
    EXPECT_EQ(count_cells("Bag"), Inventory::SIZE);
    const int sent = bus.peers["ana"]->sent_count("trade_offer");
    // The bag's cells run from 0 to 39, so -1 and 40 are the nearest values outside on either
    // side.
    for (int cell : {-1, 40, 1000, 3}) win["ana"]->toggle_cell(cell);  // 3 is an empty cell
    EXPECT_EQ(bus.peers["ana"]->sent_count("trade_offer"), sent);
    EXPECT_TRUE(win["ana"]->offer().empty());
    win["ana"]->toggle_cell(0);
    bus.deliver();
    win["bo"]->cancel();
    bus.deliver();
    EXPECT_EQ(win["ana"]->state(), "");
    EXPECT_EQ(bus.peers["ana"]->last_message(), "Se canceló el comercio");
    EXPECT_FALSE(win["ana"]->is_open());
    EXPECT_NE(chars["ana"]->inventory.bag[0], nullptr);
}

TEST_F(Trades, AskingDecliningAndBusyPlayers) {
    win["ana"]->ask("bo", "Bo");
    EXPECT_EQ(bus.peers["ana"]->last_message(), "Esperando a Bo…");
    bus.deliver();
    EXPECT_EQ(win["bo"]->state(), "asking");
    EXPECT_EQ(win["bo"]->text(), "Ana quiere comerciar con vos");
    // A third player is told no at once.
    win["bo"]->on_net("trade_ask", Json{{"to", "bo"}}, "cy");
    // Bo is still deciding about Ana's request. The newcomer is refused without touching it, and
    // the answer must go to "cy", not to Ana.
    EXPECT_EQ(bus.peers["bo"]->sent.back().first, "trade_no");
    EXPECT_EQ(bus.peers["bo"]->sent.back().second["to"], "cy");
    // Discards the refusal for "cy", who has no peer on this bus.
    bus.lose();
    win["bo"]->cancel();  // "No"
    bus.deliver();
    EXPECT_EQ(win["ana"]->state(), "");
    // Saying no to a request gives its own message; cancelling an open trade reports "Se canceló
    // el comercio" instead.
    EXPECT_EQ(bus.peers["ana"]->last_message(), "Bo no quiere comerciar ahora");
    // Asking while busy does nothing; outside a session neither.
    win["ana"]->ask("bo", "Bo");
    const size_t sent = bus.peers["ana"]->sent.size();
    win["ana"]->ask("cy", "Cy");
    EXPECT_EQ(bus.peers["ana"]->sent.size(), sent);
    bus.deliver();
    // Bo declines the second request, so Ana is idle again before she leaves the session. The
    // empty state at the end then shows that asking outside a session starts nothing.
    win["bo"]->cancel();
    bus.deliver();
    bus.peers["ana"]->joined = false;
    win["ana"]->ask("bo", "Bo");
    EXPECT_EQ(win["ana"]->state(), "");
}

}  // namespace
}  // namespace virla::test

