/*
 * Checks the rules for spending talent points and learning techniques, using the shared character
 * fixtures. Talent ranks are kept per tree and then per node, and the sums, unlocks, path binding
 * and bonuses are read from that record together with the definitions. Both check functions answer
 * with a code, where an empty string means allowed, and the order of their tests decides which
 * code a player with several problems gets. The remaining cases cover records that do not fit the
 * definitions and the numbering of the technique bar.
 */
#include <gtest/gtest.h>

#include "character_fixtures.h"
#include "core/rules/talents.h"

#include <limits>

namespace virla {
namespace {

class TalentsTest : public ::testing::Test {
protected:
    std::shared_ptr<TalentsDef> defs = cfx::talents();
    // Hands out a raw pointer, so it relies on defs keeping the node alive for the whole test.
    const TalentNodeDef* n(const std::string& id) { return defs->node(id).get(); }
};

// Several cases break more than one rule on purpose, which fixes the order of the codes. With only
// blade_oath taken, blade_wall lacks both depth and its required node, and "depth" is the answer.
// With blade_might at 2 the tree holds 1 + 2 = 3 points, depth passes, and "requires" shows.
TEST_F(TalentsTest, CheckCodesInOrder) {
    // Depths [0, 3, 6]: depth 2 needs 3 points in the tree.
    struct Case {
        std::string what;
        TalentRanks ranks;
        int64_t free;
        std::string node;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"root of an empty tree", {}, 1, "blade_oath", ""},
        {"depth-1 node of an empty tree", {}, 1, "blade_might", "root_first"},
        {"depth-2 node with one point", {{"blade", {{"blade_oath", 1}}}}, 1, "blade_wall", "depth"},
        {"depth before points", {{"blade", {{"blade_oath", 1}}}}, 0, "blade_wall", "depth"},
        {"required node not at max", {{"blade", {{"blade_oath", 1}, {"blade_might", 2}}}}, 1, "blade_wall",
         "requires"},
        {"required node at max", {{"blade", {{"blade_oath", 1}, {"blade_might", 3}}}}, 1, "blade_wall", ""},
        {"max rank before no points", {{"blade", {{"blade_oath", 1}}}}, 0, "blade_oath", "max_rank"},
        {"no points", {{"blade", {{"blade_oath", 1}}}}, 0, "blade_might", "no_points"},
        {"other tree has its own root rule", {{"blade", {{"blade_oath", 1}}}}, 1, "bow_keen", "root_first"},
    };
    for (const Case& k : cases) EXPECT_EQ(Talents::check(defs.get(), k.ranks, k.free, n(k.node)), k.code) << k.what;
    EXPECT_EQ(Talents::check(nullptr, {}, 1, n("blade_oath")), "unknown");
    EXPECT_EQ(Talents::check(defs.get(), {}, 1, nullptr), "unknown");
    // A copy with the same id is still unknown: the node has to be the very object the definitions
    // hold, so callers must pass the pointer they got from them.
    TalentNodeDef copy = *defs->node("blade_oath");
    EXPECT_EQ(Talents::check(defs.get(), {}, 1, &copy), "unknown");
}

// The blade tree holds 1 + 2 = 3 points and the bow one more, so 4 are spent. Only the 2 in
// blade_flurry count for the blade_duel path, because the oath belongs to the tree but not to that
// path.
TEST_F(TalentsTest, PointsAndUnlocks) {
    TalentRanks ranks = {{"blade", {{"blade_oath", 1}, {"blade_flurry", 2}}}, {"bow", {{"bow_oath", 1}}}};
    EXPECT_EQ(Talents::points_in(ranks, "blade"), 3);
    EXPECT_EQ(Talents::points_in(ranks, "staff"), 0);
    EXPECT_EQ(Talents::spent(ranks), 4);
    EXPECT_EQ(Talents::points_in_path(defs.get(), ranks, "blade_duel"), 2);
    EXPECT_EQ(Talents::points_in_path(defs.get(), ranks, "blade_guard"), 0);
    EXPECT_EQ(Talents::points_in_path(defs.get(), ranks, "nowhere"), 0);
    EXPECT_EQ(Talents::rank(ranks, n("blade_flurry")), 2);
    EXPECT_EQ(Talents::rank(ranks, n("blade_might")), 0);
    EXPECT_TRUE(Talents::slot_unlocked(defs.get(), ranks, "dual"));
    EXPECT_FALSE(Talents::slot_unlocked(defs.get(), ranks, "offhand"));
    EXPECT_TRUE(Talents::slot_unlocked(defs.get(), ranks, "head"));
    // Without definitions the slot reads as open, whereas check refuses everything in that state.
    EXPECT_TRUE(Talents::slot_unlocked(nullptr, ranks, "offhand"));
}

// Adding two ranks at the 64-bit top would be signed overflow, which C++ leaves undefined, so the
// sums have to stop at the top instead of wrapping to a negative count.
TEST_F(TalentsTest, SumsOfHugeRanksHoldAtTheTop) {
    // Ranks a damaged record may carry before they are normalized: still more than any level gives.
    const int64_t top = std::numeric_limits<int64_t>::max();
    TalentRanks ranks = {{"blade", {{"blade_oath", top}, {"blade_flurry", top}}}, {"bow", {{"bow_oath", 1}}}};
    EXPECT_EQ(Talents::points_in(ranks, "blade"), top);
    EXPECT_EQ(Talents::spent(ranks), top);
    // Both nodes lie on blade_guard, so the path sum meets the same limit as the tree sum.
    ranks["blade"]["blade_might"] = top;
    ranks["blade"]["blade_wall"] = top;
    EXPECT_EQ(Talents::points_in_path(defs.get(), ranks, "blade_guard"), top);
}

// Points in blade_flurry bind the tree to its own path and close blade_guard, while the oath alone
// binds nothing. A record that already has points in both paths keeps blade_guard open. An empty
// or unknown path is never refused.
TEST_F(TalentsTest, PathBinding) {
    const TalentRanks none;
    const TalentRanks other = {{"blade", {{"blade_oath", 1}, {"blade_flurry", 1}}}};
    const TalentRanks own = {{"blade", {{"blade_oath", 1}, {"blade_flurry", 1}, {"blade_might", 1}}}};
    const TalentRanks oath_only = {{"blade", {{"blade_oath", 1}}}};
    EXPECT_TRUE(Talents::path_allows(defs.get(), none, "blade_guard"));
    EXPECT_TRUE(Talents::path_allows(defs.get(), oath_only, "blade_guard"));
    EXPECT_FALSE(Talents::path_allows(defs.get(), other, "blade_guard"));
    EXPECT_TRUE(Talents::path_allows(defs.get(), own, "blade_guard"));
    EXPECT_TRUE(Talents::path_allows(defs.get(), other, ""));
    EXPECT_TRUE(Talents::path_allows(defs.get(), other, "unknown_path"));
}

TEST_F(TalentsTest, BonusKnowsAndNormalize) {
    TalentRanks ranks = {{"blade", {{"blade_oath", 1}, {"blade_might", 2}}}, {"bow", {{"bow_keen", 3}}}};
    EXPECT_DOUBLE_EQ(Talents::bonus(defs.get(), ranks, "str"), 4.0);
    EXPECT_DOUBLE_EQ(Talents::bonus(defs.get(), ranks, "dmg"), 0.1 + 0.3);
    // The tree argument narrows the sum: bow gives 0.3 of the 0.4 total, and blade the other 0.1.
    EXPECT_DOUBLE_EQ(Talents::bonus(defs.get(), ranks, "dmg", "bow"), 0.3);
    EXPECT_DOUBLE_EQ(Talents::bonus(defs.get(), ranks, "str", "bow"), 0.0);
    EXPECT_DOUBLE_EQ(Talents::bonus(nullptr, ranks, "str"), 0.0);
    EXPECT_TRUE(Talents::knows(defs.get(), ranks, "blade_lunge"));
    EXPECT_FALSE(Talents::knows(defs.get(), ranks, "bow_shot"));

    // Three kinds of bad entry: a rank above the node's maximum is cut from 3 to 1, an id with no
    // node is dropped, and blade_might filed under the wrong tree is dropped too. The bow entry is
    // then empty and disappears, which matters because the comparison is exact.
    TalentRanks stored = {{"blade", {{"blade_oath", 3}, {"ghost", 2}}}, {"bow", {{"blade_might", 1}}}};
    EXPECT_EQ(Talents::normalize(defs.get(), stored), (TalentRanks{{"blade", {{"blade_oath", 1}}}}));
    // With no definitions no rank can be confirmed, so nothing is kept.
    EXPECT_TRUE(Talents::normalize(nullptr, stored).empty());
}

// The codes come in the order not_technique, known, level, stats, tree_points. The "known" case
// also fails level, strength and points, yet only the first code is given.
TEST(TechniquesTest, CheckCodesInOrder) {
    ItemDefs items = cfx::items();
    auto wall = items.get("tech_wall");  // level 3, str 8, 2 points in blade_guard
    AttributeMap strong = {{"str", 8}};
    AttributeMap weak = {{"str", 7}};
    struct Case {
        std::string what;
        std::shared_ptr<ItemDef> item;
        // Holds ids of learned skills, not of the items that teach them: tech_wall is known
        // through "blade_bulwark".
        std::vector<std::string> known;
        int64_t level;
        AttributeMap attrs;
        // Points in the technique's tree and in its path; path is -1 when the technique names
        // none. Neither makes up for the other: 5 path points without a tree point fail, and so do
        // 5 tree points with 1 of the 2 path points.
        int64_t tree, path;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"no item", nullptr, {}, 9, strong, 3, 3, "not_technique"},
        {"not a technique", items.get("sword"), {}, 9, strong, 3, 3, "not_technique"},
        {"known", wall, {"blade_bulwark"}, 1, weak, 0, 0, "known"},
        {"level", wall, {}, 2, weak, 0, 0, "level"},
        {"stats", wall, {}, 3, weak, 0, 0, "stats"},
        {"no oath", wall, {}, 3, strong, 0, 5, "tree_points"},
        {"path short", wall, {}, 3, strong, 5, 1, "tree_points"},
        {"path enough", wall, {}, 3, strong, 1, 2, ""},
        {"no path asks one point", items.get("tech_whirl"), {}, 1, {}, 1, -1, ""},
        {"no path and no point", items.get("tech_whirl"), {}, 1, {}, 0, -1, "tree_points"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Techniques::check(k.item.get(), k.known, k.level, k.attrs, k.tree, k.path), k.code) << k.what;
    }
    EXPECT_EQ(Techniques::path_points(*items.get("tech_whirl")), 1);
    EXPECT_EQ(Techniques::path_points(*wall), 2);
    using Missing = std::vector<std::pair<std::string, int64_t>>;
    // The pair carries the amount required, 8, and not the 1 point that is lacking.
    EXPECT_EQ(Techniques::missing_stats(*wall, weak), (Missing{{"str", 8}}));
    EXPECT_TRUE(Techniques::missing_stats(*wall, strong).empty());
}

// Keys are numbered 1 to 5 and bar positions 0 to 4, with -1 for no key or no position. A bar list
// shorter than five counts its absent entries as free, so two filled entries give key 3.
TEST(TechniquesTest, KeysOfTheBar) {
    EXPECT_EQ(Techniques::free_key({"a", "b", "", "d", "e"}), 3);
    EXPECT_EQ(Techniques::free_key({"a", "b", "c", "d", ""}), 5);
    EXPECT_EQ(Techniques::free_key({"a", "b"}), 3);
    EXPECT_EQ(Techniques::free_key({"a", "b", "c", "d", "e"}), -1);
    EXPECT_EQ(Techniques::bar_index(1), 0);
    EXPECT_EQ(Techniques::bar_index(5), 4);
    EXPECT_EQ(Techniques::bar_index(0), -1);
    EXPECT_EQ(Techniques::bar_index(6), -1);
}

}  // namespace
}  // namespace virla
