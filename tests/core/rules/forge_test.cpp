/*
 * Checks the forge rules in two stages: check names the reason an upgrade is refused, and apply
 * goes through the same refusals before it compares a roll with the success chance. Only an "ok"
 * result raises the item's upgrade; a failed roll or a refusal leaves it as it was. The result
 * code then goes to consumes, which tells whether the attempt uses something up.
 */
#include "core/rules/forge.h"

#include <gtest/gtest.h>

#include "core/defs/item_def.h"
#include "core/rules/item_instance.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

class ForgeTest : public ::testing::Test {
protected:
    ProgressionConfig cfg = fx::config();  // max 3; success 0.9, 0.7, 0.5; req add 0, 1, 2, 4
    std::shared_ptr<ItemDef> sword = fx::item(
        R"({"id": "sword", "slot": "weapon", "tree": "blade", "req_level": 10,
            "values": {"dmg_min": 4, "dmg_max": 6}})");
    std::shared_ptr<ItemDef> potion = fx::potion();
    std::shared_ptr<ItemDef> jewel = fx::item(
        R"({"id": "jewel", "slot": "jewel", "stack_max": 10, "values": {"upgrade_from": 0, "upgrade_to": 3}})");
    std::shared_ptr<ItemDef> high_jewel = fx::item(
        R"({"id": "high_jewel", "slot": "jewel", "stack_max": 10, "values": {"upgrade_from": 2, "upgrade_to": 3}})");
};

TEST_F(ForgeTest, CheckCodesInOrder) {
    // A level of -1 stands for no wearer, so the level rule is skipped.
    struct Case {
        std::shared_ptr<ItemDef> item;
        int64_t upgrade;
        std::shared_ptr<ItemDef> jewel;
        int64_t level;
        const char* want;
    };
    // When several rules are broken, the first in the order equippable, maximum, jewel, level
    // decides the code. The level is compared with the requirement of the upgrade being made: from
    // +2 to +3 the sword asks 10 + 4, so 11 is refused and exactly 14 passes.
    const Case cases[] = {
        {nullptr, 0, jewel, -1, "not_equippable"},
        {potion, 0, jewel, -1, "not_equippable"},
        {sword, 3, nullptr, -1, "max"},  // the maximum comes before the jewel
        {sword, 0, nullptr, -1, "wrong_jewel"},
        {sword, 0, potion, -1, "wrong_jewel"},
        {sword, 1, high_jewel, -1, "wrong_jewel"},  // below upgrade_from
        {sword, 0, jewel, -1, ""},
        {sword, 1, jewel, -1, ""},
        {sword, 2, jewel, -1, ""},
        {sword, 2, high_jewel, 11, "level_too_high"},  // +3 asks 10 + 4
        {sword, 2, high_jewel, 14, ""},
        {sword, 0, jewel, 10, "level_too_high"},       // +1 asks 10 + 1
        {sword, 0, jewel, 11, ""},
    };
    for (const auto& k : cases) {
        std::unique_ptr<ItemInstance> inst;
        // For the row without an item inst stays null, and check has to answer that with a code.
        if (k.item) inst = std::make_unique<ItemInstance>(k.item, "common", 1, k.upgrade);
        EXPECT_EQ(Forge::check(inst.get(), k.jewel.get(), cfg, k.level), k.want)
            << (k.item ? k.item->id : "none") << " +" << k.upgrade << " level " << k.level;
    }
    // Lifting the maximum to 5 stops "max" from answering first. It shows that upgrade_from is
    // included in a jewel's range and upgrade_to is not: high_jewel works at +2, but jewel no
    // longer works at +3.
    cfg.upgrade_max = 5;
    ItemInstance at3(sword, "common", 1, 3);
    EXPECT_EQ(Forge::check(&at3, jewel.get(), cfg), "wrong_jewel");  // at upgrade_to
}

TEST_F(ForgeTest, ApplyDecidesByTheRoll) {
    ItemInstance item(sword, "common", 1, 1);  // +1 -> +2 succeeds below 0.7
    EXPECT_EQ(Forge::apply(&item, jewel.get(), cfg, 0.7), "fail");
    EXPECT_EQ(item.upgrade, 1);
    EXPECT_EQ(Forge::apply(&item, jewel.get(), cfg, 0.69), "ok");
    EXPECT_EQ(item.upgrade, 2);
    ItemInstance worn(sword, "common", 1, 2);
    // The roll of 0.0 would succeed, so only the level rule can stop this one: 11 is below 14.
    EXPECT_EQ(Forge::apply(&worn, jewel.get(), cfg, 0.0, 11), "level_too_high");
    EXPECT_EQ(worn.upgrade, 2);
    EXPECT_EQ(Forge::apply(&worn, jewel.get(), cfg, 0.0), "ok");  // in the bag it forges
    EXPECT_EQ(worn.upgrade, 3);
    // The previous step brought the item to +3, the configured maximum.
    EXPECT_EQ(Forge::apply(&worn, jewel.get(), cfg, 0.0), "max");
    ItemInstance p(potion);
    EXPECT_EQ(Forge::apply(&p, jewel.get(), cfg, 0.0), "not_equippable");
    EXPECT_EQ(p.upgrade, 0);
}

TEST_F(ForgeTest, Consumes) {
    EXPECT_TRUE(Forge::consumes(Forge::OK));
    EXPECT_TRUE(Forge::consumes(Forge::FAIL));
    // A refusal happens before the roll, so nothing is used up.
    for (const char* c : {Forge::MAX, Forge::WRONG_JEWEL, Forge::NOT_EQUIPPABLE, Forge::LEVEL_TOO_HIGH, ""})
        EXPECT_FALSE(Forge::consumes(c)) << c;
}

}  // namespace
}  // namespace virla
