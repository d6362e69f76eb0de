// Printing into the balloon: line positions, scrolling, the wrapping rules,
// the repaint request, and text that stays inside the message area.
#include "balloon_fixture.h"

namespace {

std::string rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

class Layout : public BalloonFixture {
  protected:
    void SetUp() override {
        BalloonFixture::SetUp();
        // The metrics the cases below are built from.
        ASSERT_EQ(width("a"), 8);
        ASSERT_EQ(width("i"), 4);
        ASSERT_EQ(width(" "), 4);
        ASSERT_EQ(width("f"), 5);
        ASSERT_EQ(width("m"), 13);
        ASSERT_EQ(width("\xC3\xA9"), 8);     // e acute
        ASSERT_EQ(width("\xE2\x82\xAC"), 8); // euro sign
        ASSERT_EQ(width("\xEF\xBF\xBD"), 13);
        ASSERT_EQ(width(rep("a", 18) + "i"), 148);
    }
};

} // namespace

TEST_F(Layout, LinesWrapAsTheRulesSay) {
    const std::string a18 = rep("a", 18);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"148 pels is one line", a18 + "i", {a18 + "i"}},
        {"149 pels break", a18 + "f", {a18, "f"}},
        {"a long word breaks between characters", rep("a", 40), {a18, a18, "aaaa"}},
        {"a space that fits is a break point", "aaaa " + a18, {"aaaa", a18}},
        {"the second of two spaces does not fit", a18 + "  bb", {a18, " bb"}},
        {"the space after two fitting words does not fit",
         rep("a", 8) + " " + rep("a", 10) + " mmm",
         {rep("a", 8), rep("a", 10) + " mmm"}},
        {"a leading space is no break point", " " + rep("a", 20), {" " + a18, "aa"}},
        {"other spaces stay", "a  b", {"a  b"}},
        {"a character at the line end moves whole",
         a18 + "\xC3\xA9" + "b",
         {a18, "\xC3\xA9"
               "b"}},
        {"a whole character is measured",
         rep("a", 17) + "\xC3\xA9" + "a",
         {rep("a", 17) + "\xC3\xA9", "a"}},
        {"three bytes",
         rep("a", 17) + "\xE2\x82\xAC\xE2\x82\xAC",
         {rep("a", 17) + "\xE2\x82\xAC", "\xE2\x82\xAC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        balloonClear();
        const std::vector<LONG> clean = pels();
        write(c.text);
        EXPECT_EQ(ptlBalloonPen.y, 94 - 15 * LONG(c.lines.size()));
        EXPECT_TRUE(pels() == expected(clean, c.lines, 15));
    }
}

// Without the Unicode font the codepage text is drawn 16 pels apart: five
// lines fill the area, the sixth scrolls it.
TEST_F(Layout, FiveLinesFitTheSixthScrolls) {
    useLanguage("B_NADE=*nade*\n", "No Such Face");
    const LONG baselines[] = {78, 62, 46, 30, 14, 14, 14};
    std::vector<LONG> previous;
    for (LONG i = 0; i < 7; i++) {
        balloonPrint(STR_B_NADE);
        EXPECT_EQ(cyBalloonLine, 16);
        EXPECT_EQ(ptlBalloonPen.y, baselines[i]) << "line " << i + 1;
        EXPECT_EQ(ptlBalloonPen.x, 6);
        std::vector<LONG> now = pels();
        if (i >= 5) {
            // The area moved up by a line and the same line came in below.
            for (LONG y = 14 + 16; y < 94; ++y)
                for (LONG x = 6; x < 154; ++x)
                    ASSERT_EQ(at(now, x, y), at(previous, x, y - 16)) << x << "," << y;
            EXPECT_TRUE(now == previous);
        }
        previous = now;
    }
    EXPECT_EQ(updates(), 7u);
}

TEST_F(Layout, PrintUsesTheLanguageFontAndRepaintsTheArea) {
    useLanguage("B_NADE=aaaa bbbb\nB_FUNI2=\n");
    const std::vector<LONG> clean = pels();
    balloonPrint(STR_B_NADE);
    EXPECT_EQ(cyBalloonLine, 15);
    EXPECT_FALSE(fBalloonUni);
    EXPECT_TRUE(pels() == expected(clean, {"aaaa bbbb"}, 15));
    ASSERT_EQ(updates(), 1u);
    EXPECT_EQ(received[0].hwnd, hwndBalloon);
    EXPECT_FALSE(received[0].whole);
    EXPECT_EQ(received[0].rcl.xLeft, 6);
    EXPECT_EQ(received[0].rcl.yBottom, 10);
    EXPECT_EQ(received[0].rcl.xRight, 154);
    EXPECT_EQ(received[0].rcl.yTop, 94);
    // The font is gone again: the canvas keeps its codepage and default font.
    EXPECT_EQ(GpiQueryCharSet(hpsBalloon), LCID_DEFAULT);
    EXPECT_NE(GpiQueryCp(hpsBalloon), 1200u);

    // An empty text draws nothing and still repaints.
    const std::vector<LONG> before = pels();
    balloonPrint(STR_B_FUNI2);
    EXPECT_TRUE(pels() == before);
    EXPECT_EQ(ptlBalloonPen.y, 94 - 15);
    EXPECT_EQ(updates(), 2u);
}

// Text is black and grey on white, inside the message area only; the shape
// of the balloon stays as it was, also after scrolling.
TEST_F(Layout, TextStaysInsideTheMessageArea) {
    useLanguage("B_NADE=Wg| Qj_ pypy [gW] \xC3\x85\xC3\xA7 mmmmmmmmmmmmmmmmm yyyy\n");
    const std::vector<LONG> clean = pels();
    for (int i = 0; i < 4; i++)
        balloonPrint(STR_B_NADE);
    const std::vector<LONG> v = pels();
    int ink = 0;
    for (LONG y = 0; y < BALLOON_CY; ++y)
        for (LONG x = 0; x < BALLOON_CX; ++x) {
            LONG p = at(v, x, y);
            bool inside = x >= 6 && x < 154 && y >= 8 && y < 94;
            if (!inside) {
                ASSERT_EQ(p, at(clean, x, y)) << x << "," << y;
                continue;
            }
            LONG r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ASSERT_TRUE(r == g && g == b) << x << "," << y << " is not grey: " << std::hex << p;
            ink += p != 0xFFFFFF;
        }
    EXPECT_GT(ink, 300);
}
