// The trade window in the middle of a trade, drawn under the offscreen driver: the partner's
// two items and gold, its lamp lit, the own offer of three cells with gold in the number
// field, the warning about a changed offer and the bag with the offered cells dimmed.
#include <gtest/gtest.h>

#include "core/rules/character_state.h"
#include "engine/ui/button.h"
#include "engine/ui/number_field.h"
#include "game/net/peer_fixture.h"
#include "game/ui/trade_window.h"
#include "render_kit.h"
#include "support/shipped_data.h"
#include "windows_fixture.h"

namespace virla {
namespace {

class TradeRender : public test::WindowsFixture {
protected:
    void SetUp() override {
        std::string why;
        if (!test::use_gl(&why)) GTEST_SKIP() << "no GL context: " << why;
        WindowsFixture::SetUp();
        test::add_meadow(scene);
        registry = test_support::shipped_data();
        DataRegistry::instance = registry;
    }
    void TearDown() override {
        DataRegistry::instance = nullptr;
        WindowsFixture::TearDown();
    }
    ItemPtr first(bool (ItemDef::*is)() const, const std::string& rarity) {
        for (const auto& [id, def] : registry->items)
            if (((*def).*is)() && !def->is_technique() && !def->is_jewel()) return ItemInstance::make(def, rarity, 1, 0);
        return nullptr;
    }
    DataRegistry* registry = nullptr;
    test::GuiPicture picture_;
};

TEST_F(TradeRender, MidTrade) {
    test::PeerBus bus;
    test::Peer& me = bus.add("me", "Miso");
    bus.add("u-sol", "Sol");
    CharacterPtr c = CharacterState::create(*registry->progression, "Miso");
    c->gold = 840;
    for (auto& cell : c->inventory.bag) cell = nullptr;
    c->inventory.bag[0] = first(&ItemDef::is_gear, "rare");
    c->inventory.bag[1] = ItemInstance::make(registry->items.get("potion_hp_sap"), "common", 7, 0);
    c->inventory.bag[2] = first(&ItemDef::is_gear, "magic");
    c->inventory.bag[5] = first(&ItemDef::is_gear, "common");
    c->inventory.bag[9] = ItemInstance::make(registry->items.get("potion_hp_sap"), "common", 3, 0);
    auto* w = scene->add_child(std::make_unique<TradeWindow>(me.session()));
    w->character = [&c] { return c.get(); };
    w->applied = [] {};
    w->reset("u-sol", "Sol");
    w->open_trade();
    for (int cell : {0, 1, 5}) w->toggle_cell(cell);
    w->set_gold(150);
    w->toggle_accept();
    ItemPtr theirs = first(&ItemDef::is_gear, "legendary");
    ItemPtr potion = ItemInstance::make(registry->items.get("potion_hp_sap"), "common", 4, 0);
    w->on_net("trade_offer", Json{{"to", "me"}, {"items", Json::array({theirs->to_dict(), potion->to_dict()})}, {"gold", 60}},
              "u-sol");
    w->on_net("trade_ok", Json{{"to", "me"}, {"ok", true}, {"key", 1}}, "u-sol");
    EXPECT_TRUE(w->changed());
    frame();
    frame();
    gui.layout(true);
    ASSERT_EQ(picture_.take(gui, "trade_window.png"), "");
    // The partner's lamp is lit green, the accept button is still open.
    EXPECT_EQ(w->accept_button()->text(), "Aceptar");
    EXPECT_EQ(w->gold_field()->value(), 150.0);
    const Color lit = picture_.pixel(w->accept_button()->global_rect().position + glm::vec2(6.0f, 6.0f));
    EXPECT_GT(lit.r + lit.g + lit.b, 0.3f);
}

}  // namespace
}  // namespace virla
