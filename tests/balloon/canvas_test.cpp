// The balloon canvas: its picture, clearing, scrolling and release.
#include "balloon_fixture.h"

namespace {

constexpr LONG BLUE = 0x0000FF, BLACK = 0x000000, WHITE = 0xFFFFFF;

class Canvas : public BalloonFixture {};

} // namespace

TEST_F(Canvas, RoundedWhiteBoxWithABlackBorderOnBlue) {
    const std::vector<LONG> v = pels();
    EXPECT_EQ(at(v, 0, 0), BLUE) << "the key colour of the shape";
    EXPECT_EQ(at(v, 159, 103), BLUE);
    EXPECT_EQ(at(v, 0, 52), BLACK);
    EXPECT_EQ(at(v, 80, 0), BLACK);
    EXPECT_EQ(at(v, 80, 103), BLACK);
    EXPECT_EQ(at(v, 2, 52), BLACK);
    EXPECT_EQ(at(v, 3, 52), WHITE);
    EXPECT_EQ(at(v, 157, 52), WHITE);
    EXPECT_EQ(at(v, 158, 52), BLACK);
    EXPECT_EQ(at(v, 80, 101), WHITE);
    EXPECT_EQ(at(v, 80, 102), BLACK);
    EXPECT_EQ(at(v, 80, 2), BLACK);
    EXPECT_EQ(at(v, 80, 3), WHITE);
    // The box reaches the far corner, one pel beyond the bitmap: the white box
    // ends one pel further from the left and bottom edges than from the others.
    int blue = 0;
    for (LONG y = 0; y < BALLOON_CY; ++y)
        for (LONG x = 0; x < BALLOON_CX; ++x) {
            LONG p = at(v, x, y);
            ASSERT_TRUE(p == BLUE || p == BLACK || p == WHITE) << x << "," << y;
            blue += p == BLUE;
        }
    for (POINTL corner : {POINTL{0, 0}, POINTL{159, 0}, POINTL{0, 103}, POINTL{159, 103}})
        EXPECT_EQ(at(v, corner.x, corner.y), BLUE) << corner.x << "," << corner.y;
    EXPECT_GT(blue, 4 * 4) << "rounded corners";
    EXPECT_LT(blue, 4 * 30);
    // The message area lies inside the white box.
    for (LONG y = rclMsgArea.yBottom - 2; y <= rclMsgArea.yTop; ++y)
        for (LONG x = rclMsgArea.xLeft; x < rclMsgArea.xRight; ++x)
            ASSERT_EQ(at(v, x, y), WHITE) << x << "," << y;
    EXPECT_EQ(ptlBalloonPen.x, 6);
    EXPECT_EQ(ptlBalloonPen.y, 94);
    EXPECT_EQ(cxBalloonWrap, 148);
    EXPECT_EQ(cyBalloonLine, 16);
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbmBalloon, &h));
    EXPECT_EQ(h.cx, 160u);
    EXPECT_EQ(h.cy, 104u);
    EXPECT_EQ(h.cBitCount, 24);
}

TEST_F(Canvas, ClearWhitensTheAreaAndReturnsThePen) {
    const std::vector<LONG> clean = pels();
    write("some text that wraps onto a second line of the balloon");
    EXPECT_NE(pels(), clean);
    received.clear();
    balloonClear();
    EXPECT_EQ(pels(), clean);
    EXPECT_EQ(ptlBalloonPen.x, 6);
    EXPECT_EQ(ptlBalloonPen.y, 94);
    EXPECT_EQ(updates(), 0u) << "shown at the next print";
}

// The bottom band moves up by one line height; the blanked strip ends two
// pels below where the last line's baseline has moved to.
TEST_F(Canvas, ScrollMovesTheAreaUpOneLine) {
    cyBalloonLine = 16;
    ptlBalloonPen.y = 14;
    for (LONG y = 8; y < 94; y += 3) {
        POINTL a{6 + y % 7, y}, b{150 - y % 5, y};
        GpiMove(hpsBalloon, &a);
        GpiSetColor(hpsBalloon, CLR_BLACK);
        GpiLine(hpsBalloon, &b);
    }
    const std::vector<LONG> before = pels();
    balloonScroll();
    const std::vector<LONG> after = pels();
    EXPECT_EQ(ptlBalloonPen.y, 14);
    for (LONG y = 0; y < BALLOON_CY; ++y)
        for (LONG x = 0; x < BALLOON_CX; ++x) {
            LONG want = at(before, x, y);
            if (x >= 6 && x <= 154 && y >= 8 && y <= 14 + 16 - 2)
                want = WHITE; // boxes include their far corner
            else if (x >= 6 && x < 154 && y >= 8 + 16 && y < 94)
                want = at(before, x, y - 16); // blits do not
            ASSERT_EQ(at(after, x, y), want) << x << "," << y;
        }
}

TEST_F(Canvas, DestroyReleasesEverythingOnce) {
    balloonDestroy();
    EXPECT_EQ(hbmBalloon, NULLHANDLE);
    EXPECT_EQ(hpsBalloon, NULLHANDLE);
    EXPECT_EQ(hdcBalloon, NULLHANDLE);
    balloonDestroy();
    // Printing without a canvas does nothing harmful.
    balloonPrint(STR_B_NADE);
    balloonClear();
    ASSERT_TRUE(balloonCreate(hab));
}
