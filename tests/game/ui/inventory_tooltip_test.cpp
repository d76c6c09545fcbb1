// The item description lines of the tooltip, per item kind, on the shipped data.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/defs/item_def.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "game/ui/inventory_window.h"
#include "game/ui/item_tooltip.h"
#include "game/style/ui_theme.h"
#include "inventory_fixture.h"

namespace virla {
namespace {

// Compares whole lines, markup included, so a wrong colour fails like a wrong word. The character
// starts at level 1 with nothing worn, which is why unmet requirements and gains over an empty
// slot show up unless a test changes that.
class ItemTooltipTest : public test::InventoryFixture {
protected:
    // Set worn for a piece that is already equipped: the text then leaves out the comparison with
    // what is worn.
    std::vector<std::string> describe(const ItemPtr& item, bool worn = false) {
        return ItemTooltip::describe(*item, character(), worn);
    }
    static std::string in(const Color& c, const std::string& text) { return ItemTooltip::note(c, text); }
    // Looks for an exact line, not a part of one, so the expected text needs its colour tag as
    // well.
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::string dump(const std::vector<std::string>& lines) { return join(lines, "\n"); }
};

TEST_F(ItemTooltipTest, NumberFormats) {
    EXPECT_EQ(ItemTooltip::num(12.0), "12");
    // One decimal at most, rounded, with the comma of the Spanish text; a whole number like 12.0
    // drops the decimals.
    EXPECT_EQ(ItemTooltip::num(2.56), "2,6");
    // Multipliers keep at least one decimal and show a second only when it is needed: 1.0 gives
    // 1,0 and 1.25 gives 1,25, while 1.2 does not become 1,20.
    EXPECT_EQ(ItemTooltip::num_mult(1.0), "1,0");
    EXPECT_EQ(ItemTooltip::num_mult(1.5), "1,5");
    EXPECT_EQ(ItemTooltip::num_mult(1.25), "1,25");
    EXPECT_EQ(ItemTooltip::num_mult(1.2), "1,2");
    // The decimal mark follows the current language. It is switched back right after, so that
    // later checks meet the Spanish texts again.
    lang->set_language("en", false);
    EXPECT_EQ(ItemTooltip::num_mult(1.2), "1.2");
    lang->set_language("es", false);
    // Alpha is left out of the tag, and channels are rounded, not cut: 0.5 of 255 is 127.5, which
    // becomes 128, or 80 in hex.
    EXPECT_EQ(ItemTooltip::note(Color(1.0f, 0.0f, 0.5f, 0.3f), "x"), "[color=#ff0080]x[/color]");
}

TEST_F(ItemTooltipTest, WeaponLines) {
    auto lines = describe(make("sword_t1_guard"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], strf("[font_size=16][b][color=#%s]Espada de la guardia[/color][/b][/font_size]",
                             {UiTheme::hex(UiTheme::RARITY.at("common"))}));
    EXPECT_EQ(lines[1], in(UiTheme::TEXT_MUTED, "Común · Arma · T1"));
    EXPECT_EQ(lines[2], "Daño 13–18");
    // The percentage is built from the config, so tuning dual_mult does not break the line.
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_MUTED, strf("Dos espadas: en la mano izquierda suma el %d %% de su daño (con un punto en el camino Duelo)",
                                                         {round_to_int(cfg().dual_mult * 100.0)}))))
        << dump(lines);
    // The bonus uses the stat colour and the three requirements the bad one, since a new character
    // has neither the level, the attribute nor the talent points. The attribute line also tells
    // the current value.
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_STAT, "+2 ATQ"))) << dump(lines);
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_BAD, "Requiere nivel 8"))) << dump(lines);
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_BAD, strf("Requiere 20 de Ataque (tenés %d)", {character().attribute(cfg(), "str")}))));
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_BAD, "Requiere 4 puntos de talento")));
    // Nothing worn: the whole mean counts as a gain.
    EXPECT_EQ(lines.back(), in(UiTheme::TEXT_GOOD, "+15,5 daño promedio respecto de lo puesto"));
}

TEST_F(ItemTooltipTest, ArmourCompareAndWorn) {
    wear("chest", "chest_t1_silver");
    auto lines = describe(make("chest_t0_leather"));
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_GOOD, "Todas las virlas"))) << dump(lines);
    // Leather is weaker than silver, so the difference is negative and num() already brings the
    // minus sign; gains need the plus added by hand, as in the next test.
    const double diff = make("chest_t0_leather")->armor(cfg()) - make("chest_t1_silver")->armor(cfg());
    EXPECT_EQ(lines.back(), in(UiTheme::TEXT_BAD, ItemTooltip::num(diff) + " armadura respecto de lo puesto"));
    // The same piece described as worn shows its armour but no line may compare it with itself.
    auto worn = describe(character().inventory.equipped_item("chest"), true);
    EXPECT_TRUE(has(worn, "Armadura 10")) << dump(worn);
    for (const std::string& l : worn) EXPECT_EQ(l.find("respecto de lo puesto"), std::string::npos);
}

// The armour line tells what the character sheet gains: qualities of the piece (its
// armour share, strength) count as well as its own armour.
TEST_F(ItemTooltipTest, ArmourCompareCountsWhatTheSheetGains) {
    strong();
    wear("chest", "chest_t1_silver");
    ItemPtr better = make("chest_t1_silver", 1, "magic");
    // Both qualities act outside the piece's own armour value, so its armor() alone cannot tell
    // what the character gains.
    better->qualities = {{"armor_pct", 0.15}, {"str", 4.0}};
    const double before = character().armor(cfg());
    ItemPtr worn = character().inventory.equipped["chest"];
    // Works out the expected gain by hand: put the new piece on, read the sheet, and put the old
    // one back. The slot is written directly so that nothing else changes between the two
    // readings.
    character().inventory.equipped["chest"] = better;
    const double after = character().armor(cfg());
    character().inventory.equipped["chest"] = worn;
    const double raw = better->armor(cfg()) - worn->armor(cfg());
    // Guards the test itself. If the sheet's gain and the plain difference between the pieces were
    // nearly equal, the line would look the same either way and the check below would prove
    // nothing.
    ASSERT_GT(std::abs((after - before) - raw), 0.5) << "the qualities must matter for this case";
    auto lines = describe(better);
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_GOOD, "+" + ItemTooltip::num(after - before) + " armadura respecto de lo puesto")))
        << dump(lines);
    // The sheet is left as it was.
    EXPECT_DOUBLE_EQ(character().armor(cfg()), before);
    // Compares pointers: describing an item may try it on, but the very same instance has to be
    // back in the slot afterwards, not a copy.
    EXPECT_EQ(character().inventory.equipped_item("chest"), worn);
}

// An empty slot has nothing to be the same as: no comparison line when nothing changes;
// a gain over the empty slot still shows.
TEST_F(ItemTooltipTest, AnEmptySlotIsNeverTheSameAsWhatIsWorn) {
    auto pet = describe(make("companion_t0_chick"));
    for (const std::string& l : pet) {
        // The companion changes no compared value, and with nothing worn neither wording makes
        // sense, so both are ruled out.
        EXPECT_EQ(l.find("Igual que lo puesto"), std::string::npos) << dump(pet);
        EXPECT_EQ(l.find("respecto de lo puesto"), std::string::npos) << dump(pet);
    }
    auto cape = describe(make("cape_t1_grove"));
    // The first plus must come right after the bracket that closes the colour tag, so the visible
    // text starts with the sign. A line without a plus fails, since npos cannot equal that
    // position.
    EXPECT_EQ(cape.back().find("+"), cape.back().find("]") + 1) << dump(cape);
    EXPECT_NE(cape.back().find("armadura respecto de lo puesto"), std::string::npos) << dump(cape);
}

// One talent point reads in the singular.
TEST_F(ItemTooltipTest, OneTalentPointIsSingular) {
    // With tree requirements switched off the lines would be absent, so this stops with a clear
    // cause and not a confusing text mismatch.
    ASSERT_TRUE(cfg().tree_requirements_enabled);
    struct Case {
        int64_t points;
        const char* line;
    };
    for (const Case& c : {Case{1, "Requiere 1 punto de talento"}, Case{2, "Requiere 2 puntos de talento"}}) {
        // Changes a copy of the definition. The registry's own one is shared by later tests, and
        // the fixture restores only the progression config.
        auto def = std::make_shared<ItemDef>(*registry->items.get("sword_t1_guard"));
        def->req_tree_points = c.points;
        auto lines = describe(ItemInstance::make(def, "common", 1, 0));
        EXPECT_TRUE(has(lines, in(UiTheme::TEXT_BAD, c.line))) << dump(lines);
    }
}

TEST_F(ItemTooltipTest, ShieldCapeAndCompanion) {
    auto shield = describe(make("shield_t0_pine"));
    EXPECT_EQ(shield[1], in(UiTheme::TEXT_MUTED, "Común · Escudo · T0"));
    auto cape = describe(make("cape_t1_grove"));
    EXPECT_TRUE(has(cape, in(UiTheme::TEXT_GOOD, "Todas las virlas")));
    EXPECT_TRUE(has(cape, "Armadura 3"));
    EXPECT_TRUE(has(cape, in(UiTheme::TEXT_STAT, "+1 VID")));
    // A tier 1 companion is worn and a tier 0 one described. They are different items, yet nothing
    // compared differs, so the line says equal; with the slot empty the same chick gets no
    // comparison.
    wear("companion", "companion_t1_ferret");
    auto pet = describe(make("companion_t0_chick"));
    // The same kind of companion over a worn one: nothing changes.
    EXPECT_EQ(pet[1], in(UiTheme::TEXT_MUTED, "Común · Compañero · T0"));
    EXPECT_EQ(pet.back(), in(UiTheme::TEXT_MUTED, "Igual que lo puesto"));
}

TEST_F(ItemTooltipTest, PotionRespecAndAmmo) {
    auto potion = describe(make("potion_hp_sap", 3));
    EXPECT_EQ(potion[1], in(UiTheme::TEXT_MUTED, "Común · Consumible"));
    // A consumable ends with its effect and has no comparison line. The figure is for one use, so
    // the stack of three does not alter it.
    EXPECT_EQ(potion.back(), "Cura 70 de vida");
    auto tea = describe(make("tonic_respec"));
    EXPECT_TRUE(has(tea, "Te devuelve todos los puntos de talento y de atributo, y la virla, para repartirlos de nuevo."));
    EXPECT_EQ(tea.back(), in(UiTheme::TEXT_MUTED, "Lo que ya no puedas usar vuelve a la bolsa."));
    auto harpoon = describe(make("harpoon", 10));
    EXPECT_EQ(harpoon.back(), "Con un monstruo marino marcado que tu arma no alcanza, el gatito le tira uno.");
}

TEST_F(ItemTooltipTest, JewelChancesAreOneSoftLine) {
    auto lines = describe(make("jewel_spark"));
    EXPECT_EQ(lines[1], in(UiTheme::TEXT_MUTED, "Joya"));
    // Takes the last four lines as a block, which checks their order as well as their words. The
    // chances are those of the steps this jewel covers: entry 0 of upgrade_success is for +0 to
    // +1, and so on up to +3.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        in(UiTheme::TEXT_STAT, "Sube un arma o armadura de +0 a +3"),
                        in(UiTheme::INK_SOFT, "+0→+1: 95 %, +1→+2: 90 %, +2→+3: 80 %"),
                        in(UiTheme::TEXT_MUTED, "Si falla, la joya se gasta y el ítem no baja"),
                        in(UiTheme::TEXT_MUTED, "Arrastrala sobre el ítem"),
                    }));
    // When no step can fail, the list of chances becomes one sentence and the warning about losing
    // the jewel goes away, leaving three lines. The fixture restores the config afterwards.
    cfg().upgrade_success = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    auto sure = ItemTooltip::jewel_lines(*registry->items.get("jewel_spark"));
    EXPECT_EQ(sure, (std::vector<std::string>{in(UiTheme::TEXT_STAT, "Sube un arma o armadura de +0 a +3"),
                                              in(UiTheme::INK_SOFT, "Nunca falla"),
                                              in(UiTheme::TEXT_MUTED, "Arrastrala sobre el ítem")}));
}

TEST_F(ItemTooltipTest, TechniqueBookLines) {
    // Level 2 is still below the 4 the book asks for, and the character has neither the oath nor
    // points in the branch, so all three requirements appear.
    character().set_level(cfg(), 2);
    auto lines = describe(make("tech_shield_bash"));
    const std::string name = registry->skills.get("shield_bash")->name;
    const std::vector<std::string> expected = {
        in(UiTheme::TEXT_MUTED, "Técnica · Virla de la Espada"),
        in(UiTheme::TEXT_STAT, "Enseña [b]" + name + "[/b]"),
        in(UiTheme::INK_SOFT, "12 de maná · 9 s de enfriamiento"),
        in(UiTheme::INK_SOFT, "Pega a todos los que tenés adelante (2,6 m, 90°)."),
        in(UiTheme::INK_SOFT, "Los aturde durante 1,2 s."),
        in(UiTheme::INK_SOFT, "Daño: ×1,3 del arma."),
        in(UiTheme::INK_SOFT, "Se potencia con: Ataque."),
        in(UiTheme::TEXT_BAD, "Requiere nivel 4"),
        in(UiTheme::TEXT_BAD, "Requiere el juramento de la Virla de la Espada"),
        in(UiTheme::TEXT_BAD, "Requiere 2 puntos en Guardia (tenés 0)"),
    };
    // The title is skipped and the rest compared as a whole, so an extra line or a changed order
    // fails too.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected) << dump(lines);
    // Once the skill is known, its requirements no longer matter: they disappear and the last line
    // says so.
    character().learned_skills.push_back("shield_bash");
    auto known = describe(make("tech_shield_bash"));
    EXPECT_EQ(known.back(), in(UiTheme::TEXT_GOOD, "Ya la sabés"));
    for (const std::string& l : known) EXPECT_EQ(l.find("Requiere"), std::string::npos);
}

TEST_F(ItemTooltipTest, UpgradedItemShowsItsForgeLevel) {
    auto lines = describe(make("helm_t0_leather", 1, "magic", 4));
    // The title holds two colours: the upgrade mark in a darkened shade of the one used on cells,
    // and the name in the rarity's.
    EXPECT_NE(lines[0].find(strf("[color=#%s]+4[/color]", {UiTheme::hex(UiTheme::darkened(InventoryWindow::UPGRADE_COLOR, 0.25f))})),
              std::string::npos);
    EXPECT_NE(lines[0].find(UiTheme::hex(UiTheme::RARITY.at("magic"))), std::string::npos);
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_STAT, "Forjado +4: ×1,27 armadura"))) << dump(lines);
    EXPECT_TRUE(has(lines, in(UiTheme::TEXT_BAD, "Requiere nivel 3"))) << dump(lines);
    // Base armour 2, times 1.2 for magic, times 1.27 for +4, makes 3.048 before num() rounds it.
    EXPECT_TRUE(has(lines, strf("Armadura %s", {ItemTooltip::num(2 * 1.2 * 1.27)})));
}

TEST_F(ItemTooltipTest, SetPiecesShowTheSetsProgress) {
    // Two pieces are worn and a third is described. The described one does not count, so the tally
    // stays at two of five.
    wear("head", "helm_t1_silver");
    wear("chest", "chest_t1_silver");
    auto lines = describe(make("legs_t1_silver"));
    // An empty line opens the set block, which runs to the end of the description. The ASSERT
    // stops the test when there is no such block.
    auto start = std::find(lines.begin(), lines.end(), "");
    ASSERT_NE(start, lines.end());
    const std::vector<std::string> set(start, lines.end());
    // Worn pieces and the bonus already reached are in the good colour. The described legs stay
    // muted like the other missing pieces, and so do the bonuses for three and five.
    EXPECT_EQ(set, (std::vector<std::string>{
                       "",
                       in(UiTheme::TEXT_GOOD, "Conjunto de plata (2/5)"),
                       in(UiTheme::TEXT_GOOD, "  " + registry->items.get("helm_t1_silver")->name),
                       in(UiTheme::TEXT_GOOD, "  " + registry->items.get("chest_t1_silver")->name),
                       in(UiTheme::TEXT_MUTED, "  " + registry->items.get("legs_t1_silver")->name),
                       in(UiTheme::TEXT_MUTED, "  " + registry->items.get("hands_t1_silver")->name),
                       in(UiTheme::TEXT_MUTED, "  " + registry->items.get("feet_t1_silver")->name),
                       in(UiTheme::TEXT_GOOD, "(2) Armadura +4"),
                       in(UiTheme::TEXT_MUTED, "(3) VID +3"),
                       in(UiTheme::TEXT_MUTED, "(5) Armadura +8, DEF +3"),
                   }));
}

TEST_F(ItemTooltipTest, QualityTexts) {
    // Each kind has its own form: crit is a fraction shown as a percentage, so 0.05 reads 5 %,
    // while regeneration and attributes are shown as plain amounts. An unknown key falls back to
    // its own name, so it still gives a readable line.
    EXPECT_EQ(ItemTooltip::quality_text("crit", 0.05), "+5 % de chance de crítico");
    EXPECT_EQ(ItemTooltip::quality_text("hp_regen", 1.5), "+1,5 de vida por segundo");
    EXPECT_EQ(ItemTooltip::quality_text("str", 3.0), "+3 ATQ");
    EXPECT_EQ(ItemTooltip::quality_text("odd", 2.0), "+2 odd");
}

}  // namespace
}  // namespace virla
