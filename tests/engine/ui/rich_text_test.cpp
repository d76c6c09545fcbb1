// Rich text markup: styled runs and their widths, wrapping, lists, tables, colours.
#include <gtest/gtest.h>

#include "engine/ui/rich_text.h"
#include "ui_fixture.h"

namespace virla {
namespace {

// Lays out marked-up strings with layout_rich_text() and inspects the result: runs of text in one
// style each, marks for bullets and backgrounds, and the total size. base() is the style that tags
// modify and that returns once they close. width_of() measures with the same fonts the layout
// uses, so expected positions are derived and not fixed pixel counts. The last test puts a label
// in a scene tree to check that its height follows its layout.
RichStyle base() {
    RichStyle s;
    s.color = Color(0.29f, 0.22f, 0.149f, 1.0f);
    s.size = 14;
    return s;
}

float width_of(const std::string& text, bool bold, int size) { return Fonts::get(bold, false)->text_width(text, size); }

TEST(RichTextTest, BoldAndColouredRunsHaveTheirOwnFontsAndWidths) {
    RichLayout l = layout_rich_text("Nivel [b]12[/b] [color=#3d7f29]+3 ATQ[/color]", base(), 0.0f);
    // The lone space between the two tags is a run of its own, at index 2, so the coloured text is
    // index 3.
    ASSERT_EQ(l.runs.size(), 4u);
    EXPECT_EQ(l.runs[0].text, "Nivel ");
    EXPECT_EQ(l.runs[1].text, "12");
    EXPECT_TRUE(l.runs[1].style.bold);
    EXPECT_EQ(l.runs[3].text, "+3 ATQ");
    EXPECT_NEAR(l.runs[3].style.color.g, 0x7f / 255.0f, 1e-5f);
    // Each run starts where the one before it ends, at the width of its own font.
    EXPECT_FLOAT_EQ(l.runs[0].width, width_of("Nivel ", false, 14));
    EXPECT_FLOAT_EQ(l.runs[1].width, width_of("12", true, 14));
    EXPECT_GT(width_of("12", true, 14), width_of("12", false, 14));
    for (std::size_t i = 1; i < l.runs.size(); ++i)
        EXPECT_FLOAT_EQ(l.runs[i].position.x, l.runs[i - 1].position.x + l.runs[i - 1].width);
    // The total width is rounded up to a whole pixel.
    EXPECT_EQ(l.size.x, std::ceil(l.runs[3].position.x + l.runs[3].width));
    // One line: every run on the same baseline.
    for (const auto& r : l.runs) EXPECT_EQ(r.position.y, l.runs[0].position.y);
}

TEST(RichTextTest, NestedTagsAndSizesCombine) {
    RichLayout l = layout_rich_text("[font_size=16][b][color=#ff0000]Espada[/color] rara[/b][/font_size] fin", base(), 0.0f);
    ASSERT_EQ(l.runs.size(), 3u);
    EXPECT_EQ(l.runs[0].style.size, 16);
    EXPECT_TRUE(l.runs[0].style.bold);
    EXPECT_EQ(l.runs[0].style.color, Color(1, 0, 0, 1));
    EXPECT_EQ(l.runs[1].text, " rara");
    EXPECT_TRUE(l.runs[1].style.bold);
    // Closing the colour tag brings back the base colour while bold and size 16, opened further
    // out, stay in force.
    EXPECT_EQ(l.runs[1].style.color, base().color);
    EXPECT_EQ(l.runs[2].style.size, 14);
    EXPECT_FALSE(l.runs[2].style.bold);
}

TEST(RichTextTest, BackgroundColourMarksTheRun) {
    RichLayout l = layout_rich_text("Tecla [bgcolor=#e8d4a3][b][color=#5c4029] I [/color][/b][/bgcolor] abre", base(), 0.0f);
    ASSERT_EQ(l.marks.size(), 1u);
    const RichRun& badge = l.runs[1];
    EXPECT_TRUE(badge.style.has_bg);
    // Marks hold list bullets as well as backgrounds, and this flag tells them apart.
    EXPECT_FALSE(l.marks[0].bullet);
    EXPECT_NEAR(l.marks[0].rect.position.x, badge.position.x - 1.0f, 1e-4f);
    // The background sticks out one pixel on each side of the run, so it starts 1 earlier and is 2
    // wider.
    EXPECT_NEAR(l.marks[0].rect.size.x, badge.width + 2.0f, 1e-4f);
    EXPECT_EQ(l.marks[0].rect.size.y, badge.line_height);
}

TEST(RichTextTest, WrapsAtWordsAndBreaksOnNewlines) {
    std::string text = "uno dos tres cuatro cinco seis siete ocho";
    // Room for exactly three words, with one pixel spare against rounding, so the fourth has to
    // wrap.
    float w = width_of("uno dos tres", false, 14) + 1.0f;
    RichLayout l = layout_rich_text(text + "\nfinal", base(), w);
    std::vector<std::string> lines;
    float top = -1;
    for (const auto& r : l.runs) {
        // Runs that share a line_top belong to one line. Starting top at -1 makes the first run
        // open a line, without which back() would be called on an empty vector.
        if (r.line_top != top) lines.emplace_back();
        lines.back() += r.text;
        top = r.line_top;
    }
    ASSERT_GE(lines.size(), 4u);
    // The space at the break belongs to neither line.
    EXPECT_EQ(lines[0], "uno dos tres");
    EXPECT_EQ(lines.back(), "final");
    for (const auto& r : l.runs) EXPECT_LE(r.position.x + r.width, w + 0.01f);
}

TEST(RichTextTest, BulletedListIndentsEveryItem) {
    RichLayout l = layout_rich_text("Sets:[ul]Bosque 2/5\nRío 1/3[/ul]fin", base(), 300.0f);
    int bullets = 0;
    for (const auto& m : l.marks) bullets += m.bullet ? 1 : 0;
    EXPECT_EQ(bullets, 2);
    // The newline inside the list separates items, giving four runs: the text before, two items
    // and the text after.
    ASSERT_EQ(l.runs.size(), 4u);
    EXPECT_EQ(l.runs[1].text, "Bosque 2/5");
    EXPECT_GT(l.runs[1].position.x, 0.0f);
    EXPECT_EQ(l.runs[1].position.x, l.runs[2].position.x);
    EXPECT_GT(l.runs[2].line_top, l.runs[1].line_top);
    EXPECT_EQ(l.runs[3].position.x, 0.0f);
}

TEST(RichTextTest, TwoColumnTableLinesUpTheSecondColumn) {
    RichLayout l = layout_rich_text("[table=2][cell]Vida[/cell][cell]120[/cell][cell]Armadura total[/cell][cell]8[/cell][/table]",
                                    base(), 400.0f, 2.0f, 10.0f);
    ASSERT_EQ(l.runs.size(), 4u);
    // The second column starts after the widest cell of the first plus the gap of 10 passed as the
    // last argument. The runs come row by row, so indices 1 and 3 are the second column.
    float col2 = width_of("Armadura total", false, 14) + 10.0f;
    EXPECT_NEAR(l.runs[1].position.x, col2, 1e-3f);
    EXPECT_NEAR(l.runs[3].position.x, col2, 1e-3f);
    EXPECT_EQ(l.runs[0].position.y, l.runs[1].position.y);
    EXPECT_GT(l.runs[2].position.y, l.runs[0].position.y);
}

TEST(RichTextTest, UnknownTagsStayAsTextAndColoursParse) {
    RichLayout l = layout_rich_text("a [wave]b[lb]c[rb]", base(), 0.0f);
    std::string all;
    for (const auto& r : l.runs) all += r.text;
    // An unknown tag is kept letter for letter, while lb and rb turn into literal brackets.
    EXPECT_EQ(all, "a [wave]b[c]");
    Color c;
    EXPECT_TRUE(parse_color("#fa0", &c));
    // Each digit of the short form is doubled, so fa0 reads as ff, aa, 00.
    EXPECT_EQ(c, Color(1.0f, 0xaa / 255.0f, 0.0f, 1.0f));
    // Eight digits carry alpha in the last two: 80 is 128 of 255.
    EXPECT_TRUE(parse_color("#00000080", &c));
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6f);
    EXPECT_FALSE(parse_color("#12", &c));
    EXPECT_FALSE(parse_color("rojo", &c));
    // Channels round to the nearest value: 0.83 * 255 = 211.65 becomes 212, which is d4.
    EXPECT_EQ(color_hex(Color(0.91f, 0.83f, 0.64f, 1.0f)), "#e8d4a3");
}

class RichTextLabelTest : public test::UiFixture {};

TEST_F(RichTextLabelTest, FitContentSizesTheLabelToItsWrappedText) {
    auto* label = layer(1)->add_child(std::make_unique<RichTextLabel>("Stats", "[b]Nivel 3[/b]  XP 10 / 50\nVida 120   Maná 40"));
    // A minimum height of 0 leaves the height to the text alone.
    label->set_custom_minimum_size({250, 0});
    label->set_size({250, 0});
    frame();
    const RichLayout& l = label->layout();
    EXPECT_EQ(label->size().y, l.size.y);
    EXPECT_GT(l.size.y, 2.0f * Fonts::get()->height(15) - 1.0f);
    label->set_text("una");
    frame();
    EXPECT_LT(label->size().y, l.size.y + 100.0f);
    // The height must follow the new text and not stay at that of the old one.
    EXPECT_EQ(label->size().y, label->layout().size.y);
}

}  // namespace
}  // namespace virla
