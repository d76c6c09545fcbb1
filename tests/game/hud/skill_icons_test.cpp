// The action-slot atlas: 8 × 8 cells of 64 pixels; every icon index the skill bar uses
// has its own glyph, and the atlas path is served by the art registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "art/art_registry.h"
#include "art/icons/skill_icons.h"
#include "engine/render/png.h"
#include "game/hud/skill_bar.h"

namespace virla {
namespace {

// Measures how far apart two atlas cells look and uses that to show that no two icons in use share
// a glyph. One test paints the atlas directly and compares each pair of used indices once; the
// other installs it and fetches it through its registered path. An index becomes a cell by column
// = index % 8 and row = index / 8, so 10 is column 2, row 1.
long cell_difference(const Texture& t, int a, int b) {
    const int cell = art::SkillIcons::CELL;
    long sum = 0;
    // Sampling every second pixel both ways gives 32 × 32 = 1024 samples for a 64-pixel cell.
    for (int y = 0; y < cell; y += 2)
        for (int x = 0; x < cell; x += 2) {
            const Color pa = t.pixel((a % 8) * cell + x, (a / 8) * cell + y);
            const Color pb = t.pixel((b % 8) * cell + x, (b / 8) * cell + y);
            sum += static_cast<long>(std::abs(pa.r - pb.r) * 255.0f + std::abs(pa.g - pb.g) * 255.0f +
                                     std::abs(pa.b - pb.b) * 255.0f);
        }
    return sum;
}

TEST(SkillIcons, EveryUsedIndexHasItsOwnGlyph) {
    auto atlas = art::SkillIcons::paint();
    ASSERT_EQ(atlas->width(), 512);
    ASSERT_EQ(atlas->height(), 512);
    // Index 0 belongs here because icon_of() returns it for an unknown skill.
    std::set<int> used = {0, SkillBar::EMPTY};
    for (const auto& [id, index] : SkillBar::ICONS) used.insert(index);
    for (const auto& p : SkillBar::POTIONS) used.insert(p.icon);
    // 20000 over 1024 samples is an average of about 20 out of 765 per sample.
    for (int a : used)
        for (int b : used)
            if (a < b) EXPECT_GT(cell_difference(*atlas, a, b), 20000) << a << " and " << b << " look alike";
    EXPECT_EQ(write_png(std::string(VIRLA_BUILD_DIR) + "/hud_skill_icons.png", atlas->width(), atlas->height(),
                        atlas->pixels()),
              "");
}

TEST(SkillIcons, TheAtlasIsRegisteredUnderItsPath) {
    art::SkillIcons::install();
    EXPECT_TRUE(art::ArtRegistry::has(art::SkillIcons::PATH));
    auto t = art::SkillIcons::texture();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), art::SkillIcons::CELL * art::SkillIcons::GRID);
}

}  // namespace
}  // namespace virla
