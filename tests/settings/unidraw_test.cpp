// Label text in the Unicode font: how many lines, at which size, where.
#include "settings/unilabel.h"
#include "text/unifont.h"
#include "text/unitext.h"

#include "../gpi/gpi_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws label text with uniTextDraw into a white memory bitmap and compares it pel by pel with a
// second bitmap, where uniDrawText puts each line at a stated size and position. Those positions
// are worked out from metrics of the same face, so the expected baselines follow whatever the
// installed font measures. Coordinates start at the bottom left with y upwards, so the first line
// of text has the largest y.
const LONG WHITE = 0xFFFFFF;

class LabelDraw : public ::testing::Test {
  protected:
    // Set before each test because the last one replaces the global face name.
    void SetUp() override { std::strcpy(uniFaceName, "DejaVu Sans"); }

    struct Metrics {
        LONG lh, d;
        std::vector<LONG> widths;
    };
    static Metrics metrics(LONG size, const std::vector<std::string>& lines) {
        MemoryPS ps(4, 4);
        Metrics m{};
        ULONG cp = 0;
        EXPECT_TRUE(uniSelectFont(ps.hps, uniFaceName, size, &cp));
        m.lh = uniLineHeight(ps.hps);
        m.d = uniDescender(ps.hps);
        for (const std::string& l : lines)
            m.widths.push_back(uniTextWidth(ps.hps, l.data(), LONG(l.size())));
        uniReleaseFont(ps.hps, cp);
        return m;
    }
    // The label's pels for text in a cx by cy rectangle.
    static std::vector<LONG> label(LONG cx, LONG cy, const std::string& text, BOOL center = FALSE,
                                   BOOL disabled = FALSE) {
        MemoryPS ps(cx, cy);
        GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr);
        ps.box(WHITE, 0, 0, cx, cy);
        RECTL rcl{0, 0, cx, cy};
        uniTextDraw(ps.hps, &rcl, text.data(), LONG(text.size()), center, disabled);
        return pels(ps, cx, cy);
    }
    // What drawing each line at its place and size gives.
    struct Placed {
        LONG x, y;
        std::string text;
    };
    static std::vector<LONG> expected(LONG cx, LONG cy, LONG size, const std::vector<Placed>& lines,
                                      LONG color = SYSCLR_WINDOWSTATICTEXT) {
        // Same size, colour table and background as in label(), so that a difference in the result
        // comes from the text.
        MemoryPS ps(cx, cy);
        GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr);
        ps.box(WHITE, 0, 0, cx, cy);
        GpiSetColor(ps.hps, color);
        ULONG cp = 0;
        EXPECT_TRUE(uniSelectFont(ps.hps, uniFaceName, size, &cp));
        for (const Placed& p : lines)
            uniDrawText(ps.hps, p.x, p.y, p.text.data(), LONG(p.text.size()));
        uniReleaseFont(ps.hps, cp);
        return pels(ps, cx, cy);
    }
    static std::vector<LONG> pels(const MemoryPS& ps, LONG cx, LONG cy) {
        // Row by row from y = 0, so pel (x, y) sits at y * cx + x, the index inkInRows relies on.
        std::vector<LONG> v;
        for (LONG y = 0; y < cy; y++)
            for (LONG x = 0; x < cx; x++)
                v.push_back(ps.pel(x, y));
        return v;
    }
    static bool inkInRows(const std::vector<LONG>& v, LONG cx, LONG y0, LONG y1) {
        for (LONG y = y0; y < y1; y++)
            for (LONG x = 0; x < cx; x++)
                if (v[size_t(y * cx + x)] != WHITE) return true;
        return false;
    }
};

TEST_F(LabelDraw, TheLargestSizeThatFitsIsUsed) {
    const std::string text = "Show messages";
    Metrics m12 = metrics(12, {text}), m13 = metrics(13, {text});
    ASSERT_LT(m12.widths[0], m13.widths[0]);
    const LONG cx = m12.widths[0], cy = 40;
    // The baseline is the bottom of the line's box plus the descender: with a line height of 16
    // and a descender of 4, the 40-pel label gives (40 - 16) / 2 + 4 = 16. A width exactly equal
    // to the label's counts as fitting.
    EXPECT_EQ(label(cx, cy, text), expected(cx, cy, 12, {{0, (cy - m12.lh) / 2 + m12.d, text}}));
    // One pel narrower and 12 no longer fits either.
    Metrics m11 = metrics(11, {text});
    // If 11 is too wide as well, a smaller size would be right and this comparison would not
    // apply.
    if (m11.widths[0] <= cx - 1) {
        EXPECT_EQ(label(cx - 1, cy, text),
                  expected(cx - 1, cy, 11, {{0, (cy - m11.lh) / 2 + m11.d, text}}));
    }
}

TEST_F(LabelDraw, TooLargeEvenAtNineIsDrawnAtNineFromTheLeft) {
    const std::string text = "A label far too wide for its place";
    Metrics m9 = metrics(9, {text});
    const LONG cx = 40, cy = 10;
    // The text must overflow, so that (cx - width) / 2 would be negative and the clamp to 0 is
    // really exercised.
    ASSERT_GT(m9.widths[0], cx);
    // Centred, a line wider than the label still starts at x = 0.
    EXPECT_EQ(label(cx, cy, text, TRUE), expected(cx, cy, 9, {{0, (cy - m9.lh) / 2 + m9.d, text}}));
}

// Two lines hang from the top edge, while a single line is centred vertically. Line i has its
// baseline at cy - (i + 1) * lh + d: with lh 17 and d 4 that is 47, then 30. Of the markers, "~OK"
// loses the tilde alone and "(~C)" goes entirely.
TEST_F(LabelDraw, LinesStackFromTheTopAndCentreEachWhenAsked) {
    const std::string text = "OK\nCancel it";
    Metrics m = metrics(14, {"OK", "Cancel it"});
    const LONG cx = 120, cy = 60;
    EXPECT_EQ(
        label(cx, cy, text),
        expected(cx, cy, 14, {{0, cy - m.lh + m.d, "OK"}, {0, cy - 2 * m.lh + m.d, "Cancel it"}}));
    EXPECT_EQ(label(cx, cy, text, TRUE),
              expected(cx, cy, 14,
                       {{(cx - m.widths[0]) / 2, cy - m.lh + m.d, "OK"},
                        {(cx - m.widths[1]) / 2, cy - 2 * m.lh + m.d, "Cancel it"}}));
    // Mnemonic markers are not shown; a disabled label is greyed.
    EXPECT_EQ(label(cx, cy, "~OK\nCancel it(~C)", FALSE, TRUE),
              expected(cx, cy, 14,
                       {{0, cy - m.lh + m.d, "OK"}, {0, cy - 2 * m.lh + m.d, "Cancel it"}},
                       SYSCLR_MENUDISABLEDTEXT));
}

TEST_F(LabelDraw, ThirtyLinesShowTheFirstTwentyFour) {
    std::string text;
    for (int i = 0; i < 30; i++)
        text += "Hx\n";
    text.pop_back();
    Metrics m = metrics(14, {"Hx"});
    // Tall enough for all 30 lines, so the height is not what stops the drawing at 24.
    const LONG cx = 100, cy = 30 * m.lh;
    std::vector<LONG> v = label(cx, cy, text);
    // Line i's box is [cy - (i + 1) lh, cy - i lh).
    EXPECT_TRUE(inkInRows(v, cx, cy - 24 * m.lh, cy - 23 * m.lh));
    // The remaining six lines would fall in these bottom six line heights.
    EXPECT_FALSE(inkInRows(v, cx, 0, cy - 24 * m.lh));
}

TEST_F(LabelDraw, EmptyTextAndMissingFaceDrawNothing) {
    std::vector<LONG> blank(size_t(50 * 20), WHITE);
    EXPECT_EQ(label(50, 20, ""), blank);
    EXPECT_EQ(label(50, 20, "\n"), blank);
    // A face that can't be selected leaves the label blank rather than drawn in a substitute.
    std::strcpy(uniFaceName, "No Such Face At All");
    EXPECT_EQ(label(50, 20, "Text"), blank);
}

} // namespace
