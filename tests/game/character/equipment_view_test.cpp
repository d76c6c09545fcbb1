/*
 * Dresses a kitten body through EquipmentView::refresh and reads back what appeared: skinned
 * pieces under the skeleton, holders under the hands, trails, upgrade aura and set fireflies. The
 * fixture puts one body in a small scene tree and records the slots reported by the event bus and
 * the number of refreshed signals. A typical test fills a CharacterState, refreshes, changes the
 * equipped map and refreshes again, so both putting on and taking off are covered. The static
 * tests at the end need no fixture and look at the weapon model helpers and at a view that has no
 * controller.
 */
#include "game/character/equipment_view.h"

#include <gtest/gtest.h>

#include "dress_fixture.h"
#include "game/character/cape_model.h"
#include "game/services/event_bus.h"
#include "game/vfx/target_ring.h"

namespace virla {
namespace {

using test::Body;
using test::geared;
using test::live_children;
using test::wear;

class EquipmentViewTest : public ::testing::Test {
protected:
    // The bus is installed before the body exists, so it is in place for whatever the nodes do
    // while they are built. The refreshed signal is connected after the first frame, so the
    // counter sees the refreshes a test asks for and not the setup.
    void SetUp() override {
        test::shipped_data();
        EventBus::instance = &bus_;
        bus_.item_equipped.connect([this](const std::string& slot) { equipped_.push_back(slot); });
        body_ = test::make_body(tree_.root());
        tree_.frame(1.0 / 60.0);
        body_.view->refreshed().connect([this] { ++refreshed_; });
    }
    // The global pointer refers to a member of this fixture, so it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { EventBus::instance = nullptr; }

    // Looks at direct children only, by type rather than by name; a trail nested deeper would not
    // be counted.
    int trails_under(Node3D* holder) const {
        int n = 0;
        for (const auto& c : holder->children()) n += dynamic_cast<WeaponTrail*>(c.get()) ? 1 : 0;
        return n;
    }
    // Runs one frame after the refresh so that nodes queued for deletion by it can be dealt with
    // before a test looks at the tree.
    void refresh(const CharacterState& c) {
        body_.view->refresh(c);
        tree_.frame(1.0 / 60.0);
    }

    // Declared before the tree, hence destroyed after it: the bus outlives every node. The
    // pointers in body_ are borrowed from the tree, which owns the nodes.
    EventBus bus_;
    SceneTree tree_;
    Body body_;
    std::vector<std::string> equipped_;
    int refreshed_ = 0;
};

TEST_F(EquipmentViewTest, FullGearDressesEverySlot) {
    auto c = geared("t3_bastion", "cape_t1_sentinel", "sword_t3_diamond", "shield_t3_bastion", 3);
    // Calls the view directly with no frame afterwards, so everything checked below must be in
    // place as soon as refresh returns.
    body_.view->refresh(*c);
    Skeleton3D* sk = body_.skeleton();
    for (const char* name : {"Head_Pieces", "Chest_Pieces", "Legs_Pieces", "Hands_Pieces", "Feet_Pieces"}) {
        auto* m = dynamic_cast<SkinnedMesh3D*>(sk->find_child(name));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_FALSE(m->cast_shadow);
        EXPECT_NE(m->material_overlay, nullptr) << name << " carries the +3 glow";
    }
    auto* cape = dynamic_cast<CapeModel*>(sk->find_child("Cape"));
    ASSERT_NE(cape, nullptr);
    EXPECT_EQ(cape->meshes.front()->mesh->surface_count(), 5);
    // The cape is upgraded to +3 like the rest of the gear, yet it gets no glow overlay.
    EXPECT_EQ(cape->meshes.front()->material_overlay, nullptr);
    ASSERT_NE(body_.view->weapon_holder(), nullptr);
    EXPECT_EQ(body_.view->weapon_holder()->parent(), body_.model->hand());
    EXPECT_EQ(trails_under(body_.view->weapon_holder()), 1);
    ASSERT_NE(body_.view->shield_holder(), nullptr);
    EXPECT_EQ(trails_under(body_.view->shield_holder()), 0);
    EXPECT_EQ(body_.model->weapon(), "sword");
    EXPECT_TRUE(body_.model->has_shield());
    EXPECT_FALSE(body_.model->gloves());
    // Slots are reported in dressing order with the cape last. The held sword and shield add no
    // entry, since they hang from holders instead of going through the controller as pieces.
    EXPECT_EQ(equipped_, (std::vector<std::string>{"head", "chest", "legs", "hands", "feet", "back"}));
    EXPECT_EQ(refreshed_, 1);
}

// live_children matches by prefix and leaves out nodes queued for deletion. A duplicate that the
// tree had renamed with a suffix would therefore still be counted, while an old piece waiting to
// be freed would not.
TEST_F(EquipmentViewTest, RefreshingTwiceShowsOneOfEach) {
    auto c = geared("t3_moon", "cape_t3_moon", "sword_t2_sun", "shield_t2_gold", 9);
    refresh(*c);
    refresh(*c);
    Skeleton3D* sk = body_.skeleton();
    for (const char* name : {"Head_Pieces", "Chest_Pieces", "Legs_Pieces", "Hands_Pieces", "Feet_Pieces", "Cape"})
        EXPECT_EQ(live_children(sk, name), 1) << name;
    EXPECT_EQ(live_children(body_.model->hand(), "WeaponHolder"), 1);
    EXPECT_EQ(live_children(body_.model->shield_holder(), "OffHandHolder"), 1);
    EXPECT_EQ(live_children(body_.root, "UpgradeAura"), 1);
    for (const char* slot : {"head", "back"}) EXPECT_EQ(body_.equipment->pieces(slot).size(), 1u) << slot;
}

// Gloves are skinned pieces in the weapon slot: they go through the controller, which is why
// "weapon" is reported here and not for a sword. No holder is made, and the model takes the
// "staff" kind.
TEST_F(EquipmentViewTest, GlovesHangOnTheSkeletonAndLeaveTheHandEmpty) {
    auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
    wear(*c, "weapon", "gloves_t1_ember", "magic", 4);
    refresh(*c);
    auto pieces = body_.equipment->pieces("weapon");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->name(), "Weapon_Pieces");
    EXPECT_EQ(pieces[0]->parent(), body_.skeleton());
    EXPECT_NE(pieces[0]->material_overlay, nullptr);
    EXPECT_TRUE(body_.model->gloves());
    EXPECT_EQ(body_.model->weapon(), "staff");
    EXPECT_EQ(body_.view->weapon_holder(), nullptr);
    EXPECT_EQ(live_children(body_.model->hand(), "WeaponHolder"), 0);
    EXPECT_EQ(equipped_, (std::vector<std::string>{"weapon"}));
}

TEST_F(EquipmentViewTest, TakingOffTheWeaponKeepsTheKind) {
    auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
    wear(*c, "weapon", "bow_t1_yew");
    refresh(*c);
    ASSERT_NE(body_.view->weapon_holder(), nullptr);
    EXPECT_EQ(trails_under(body_.view->weapon_holder()), 0) << "a bow has no trail";
    // With the slot empty the holder must go, but the model keeps the last kind, so it still says
    // "bow" after the second refresh.
    c->inventory.equipped.erase("weapon");
    refresh(*c);
    EXPECT_EQ(body_.view->weapon_holder(), nullptr);
    EXPECT_EQ(live_children(body_.model->hand(), "WeaponHolder"), 0);
    EXPECT_EQ(body_.model->weapon(), "bow");
    EXPECT_FALSE(body_.model->gloves());
}

// The off hand gives a trail to a weapon whatever the main hand holds: the staff has none, the
// sword beside it has one. A weapon there also makes the model dual instead of shielded.
TEST_F(EquipmentViewTest, OffHandWeaponAlwaysGetsATrail) {
    auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
    wear(*c, "weapon", "staff_t1_willow");
    wear(*c, "offhand", "sword_t1_guard");
    refresh(*c);
    ASSERT_NE(body_.view->shield_holder(), nullptr);
    EXPECT_EQ(trails_under(body_.view->shield_holder()), 1);
    EXPECT_EQ(trails_under(body_.view->weapon_holder()), 0) << "a staff has no trail";
    EXPECT_TRUE(body_.model->dual());
    EXPECT_FALSE(body_.model->has_shield());
}

TEST_F(EquipmentViewTest, AuraFollowsTheCountedSlots) {
    auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
    wear(*c, "back", "cape_t2_gold", "legendary", 9);
    refresh(*c);
    EXPECT_EQ(body_.view->aura(), nullptr) << "a +9 cape alone lights no aura";
    // A common leather helmet at +9 is enough, so the slot and the upgrade decide here, not the
    // rarity; the legendary cape counted for nothing.
    wear(*c, "head", "helm_t0_leather", "common", 9);
    refresh(*c);
    ASSERT_NE(body_.view->aura(), nullptr);
    EXPECT_EQ(body_.view->aura()->parent(), body_.root);
    c->inventory.equipped.erase("head");
    refresh(*c);
    EXPECT_EQ(body_.view->aura(), nullptr);
    EXPECT_EQ(live_children(body_.root, "UpgradeAura"), 0);
}

TEST_F(EquipmentViewTest, FirefliesNeedEveryPieceOfASetAtTheTop) {
    const int64_t top = test::shipped_data().progression->upgrade_max;
    auto c = geared("t2_gold", "", "", "", top, "common");
    EXPECT_TRUE(EquipmentView::full_set_maxed(*c));
    refresh(*c);
    ASSERT_NE(body_.view->fireflies(), nullptr);
    EXPECT_EQ(body_.view->fireflies()->name(), "SetFireflies");
    EXPECT_EQ(body_.view->fireflies()->system.amount, EquipmentView::SET_FIREFLIES);
    EXPECT_FALSE(body_.view->fireflies()->system.local_coords);

    // Changes the item in place, so the character sees it at once. One piece at top - 1 breaks the
    // maxed set, but passes when the required level is given as 0.
    c->inventory.equipped["legs"]->upgrade = top - 1;
    EXPECT_FALSE(EquipmentView::full_set_maxed(*c));
    EXPECT_TRUE(EquipmentView::full_set_maxed(*c, 0)) << "with a top of 0 every complete set lights them";
    refresh(*c);
    EXPECT_EQ(body_.view->fireflies(), nullptr);
    c->inventory.equipped.erase("legs");
    EXPECT_FALSE(EquipmentView::full_set_maxed(*c, 0)) << "an incomplete set never does";
}

TEST(EquipmentViewStatic, WeaponModelsAreScaledAndBaked) {
    auto def = test::shipped_data().items.get("sword_t1_guard");
    ASSERT_NE(def, nullptr);
    auto a = EquipmentView::weapon_model(*def);
    auto b = EquipmentView::weapon_model(*def);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->scale().x, EquipmentView::WEAPON_SCALE * def->model_scale, 1e-5);
    auto* ma = dynamic_cast<MeshInstance3D*>(a->find_child("Mesh", true));
    auto* mb = dynamic_cast<MeshInstance3D*>(b->find_child("Mesh", true));
    ASSERT_TRUE(ma && mb);
    // Compares pointers: two models of one definition must share the same mesh object instead of
    // each baking its own.
    EXPECT_EQ(ma->mesh, mb->mesh) << "one shown mesh per source mesh";
    EXPECT_GT(EquipmentView::model_height(*a), 0.0f);
    // A default definition names no model, and the answer is null rather than an empty node. The
    // two kinds below both fall under "sword".
    ItemDef none;
    EXPECT_EQ(EquipmentView::weapon_model(none), nullptr);
    EXPECT_EQ(EquipmentView::weapon_kind("blade"), "sword");
    EXPECT_EQ(EquipmentView::weapon_kind("claws"), "sword");
}

TEST(EquipmentViewStatic, BodyWithoutControllerStillHoldsItsWeapon) {
    test::shipped_data();
    SceneTree tree;
    Body b = test::make_body(tree.root());
    // Detached before the refresh, so armor and cape have nobody to build them. The weapon holder
    // and the aura must still appear, which shows that the view makes them itself from the
    // character state.
    b.view->equipment = nullptr;
    tree.frame(1.0 / 60.0);
    auto c = geared("t1_silver", "cape_t0_traveler", "axe_t1_woodcutter", "", 9);
    b.view->refresh(*c);
    EXPECT_EQ(b.skeleton()->find_child("Head_Pieces"), nullptr);
    EXPECT_EQ(b.skeleton()->find_child("Cape"), nullptr);
    ASSERT_NE(b.view->weapon_holder(), nullptr);
    EXPECT_EQ(b.model->weapon(), "axe");
    EXPECT_NE(b.view->aura(), nullptr);
}

}  // namespace
}  // namespace virla
