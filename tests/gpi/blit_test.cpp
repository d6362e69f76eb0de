// Bit-block transfers: 1:1 copies, stretches, scrolls inside one PS, OR.
#include "gpi_fixture.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

namespace {
// Each pel gets a distinct value from its position.
void paintPattern(MemoryPS& m, LONG cx, LONG cy) {
    // Red holds x + 1 and blue y + 1, so pel (0, 0) is 0x010001 and cannot be taken for the black
    // of an unpainted pel.
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x)
            m.setRgb(x, y, 0x010000 * (x + 1) + (y + 1));
}
// Gives the value paintPattern puts at (x, y); the two formulas must stay the same.
LONG pattern(LONG x, LONG y) {
    return 0x010000 * (x + 1) + (y + 1);
}
} // namespace

TEST(BitBlt, ThreePointsCopyOneToOneFromTheSourceOrigin) {
    MemoryPS src(6, 6), dst(6, 6);
    paintPattern(src, 6, 6);
    // Two target corners, the upper one exclusive, then the lower-left source corner: 3 x 2 pels,
    // where target (1, 2) reads source (2, 0), hence x + 1 and y - 2 below.
    POINTL pts[3] = {{1, 2}, {4, 4}, {2, 0}};
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 3, pts, ROP_SRCCOPY, BBO_OR), GPI_OK);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 6; ++x) {
            bool in = x >= 1 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(dst.pel(x, y), in ? pattern(x + 1, y - 2) : 0) << x << "," << y;
        }
}

TEST(BitBlt, FourPointsStretchAndClip) {
    MemoryPS src(2, 2), dst(4, 4);
    paintPattern(src, 2, 2);
    // The fourth point closes the source rectangle: 2 x 2 pels spread over 4 x 4, so target
    // columns 0 and 1 both read source column 0.
    POINTL pts[4] = {{0, 0}, {4, 4}, {0, 0}, {2, 2}};
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 4, pts, ROP_SRCCOPY, BBO_OR), GPI_OK);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pel(x, y), pattern(x / 2, y / 2)) << x << "," << y;
    // Source pels beyond the source bitmap leave the target alone; target
    // pels beyond the target bitmap are clipped.
    dst.fill(CLR_WHITE);
    // Target column -1 is cut off and source column 0 goes with it, so target x 0 reads source x
    // 1. Rows 4 and 5 fall above the 4-pel target.
    POINTL off[3] = {{-1, 2}, {3, 6}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 3, off, ROP_SRCCOPY, BBO_OR), GPI_OK);
    EXPECT_EQ(dst.pel(0, 2), pattern(1, 0));
    EXPECT_EQ(dst.pel(0, 3), pattern(1, 1));
    EXPECT_EQ(dst.pel(1, 3), 0xFFFFFF) << "source x 2 is past the 2-pel source";
    // Stretches between extreme rectangles neither overflow nor walk past the clip.
    POINTL huge[4] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}, {2, 2}};
    // Each target side is 4294967295 pels long, too much for a signed 32-bit difference. Pel 0
    // lies 2147483648 from the left edge, just past half, so it reads source pel 1.
    EXPECT_EQ(GpiBitBlt(dst.hps, src.hps, 4, huge, ROP_SRCCOPY, BBO_OR), GPI_OK);
    EXPECT_EQ(dst.pel(0, 0), pattern(1, 1));
    POINTL tiny[4] = {{0, 0}, {4, 4}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
    EXPECT_EQ(GpiBitBlt(dst.hps, src.hps, 4, tiny, ROP_SRCCOPY, BBO_OR), GPI_OK);
}

// The balloon scrolls its text by copying a band of its own bitmap upwards;
// the other direction must work as well.
TEST(BitBlt, OverlappingCopyInsideOnePS) {
    // dx and dy say how far the band moves, first target corner minus source corner: for "left" 0
    // - 2 and 1 - 0.
    struct Case {
        const char* name;
        POINTL pts[3];
        LONG dx, dy;
    } cases[] = {
        {"up", {{0, 3}, {5, 8}, {0, 0}}, 0, 3},
        {"down", {{0, 0}, {5, 5}, {0, 3}}, 0, -3},
        {"right", {{2, 0}, {6, 8}, {0, 0}}, 2, 0},
        {"left", {{0, 1}, {4, 8}, {2, 0}}, -2, 1},
    };
    // Each direction needs a fresh pattern, as the copy overwrites part of its own source. In
    // "up", target row 6 reads row 3, which is a target row too, so working from the bottom row
    // upwards would read pels already replaced.
    for (const Case& c : cases) {
        MemoryPS m(6, 8);
        paintPattern(m, 6, 8);
        ASSERT_EQ(GpiBitBlt(m.hps, m.hps, 3, c.pts, ROP_SRCCOPY, BBO_OR), GPI_OK) << c.name;
        for (LONG y = c.pts[0].y; y < c.pts[1].y && y < 8; ++y)
            for (LONG x = c.pts[0].x; x < c.pts[1].x && x < 6; ++x)
                ASSERT_EQ(m.pel(x, y), pattern(x - c.dx, y - c.dy))
                    << c.name << " " << x << "," << y;
    }
}

// The results follow bit by bit: 0x100000 or 0x00F00F gives 0x10F00F, and 0x00F000 exclusive-or
// 0x00F00F leaves 0x00000F. ROP_ZERO and ROP_DSTINVERT do not depend on the source pel.
TEST(BitBlt, RopsCombineSourceAndTarget) {
    MemoryPS src(1, 1), dst(1, 1);
    src.setRgb(0, 0, 0x00F00F);
    POINTL pts[3] = {{0, 0}, {1, 1}, {0, 0}};
    struct Case {
        LONG rop, before, after;
    } cases[] = {{ROP_SRCCOPY, 0x123456, 0x00F00F},  {ROP_SRCPAINT, 0x100000, 0x10F00F},
                 {ROP_SRCAND, 0x00FF00, 0x00F000},   {ROP_SRCINVERT, 0x00F000, 0x00000F},
                 {ROP_NOTSRCCOPY, 0, 0xFF0FF0},      {ROP_ZERO, 0x123456, 0},
                 {ROP_DSTINVERT, 0x0000FF, 0xFFFF00}};
    for (const Case& c : cases) {
        dst.setRgb(0, 0, c.before);
        ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 3, pts, c.rop, BBO_OR), GPI_OK);
        EXPECT_EQ(dst.pel(0, 0), c.after) << std::hex << c.rop;
    }
    EXPECT_EQ(GpiBitBlt(dst.hps, src.hps, 1, pts, ROP_SRCCOPY, BBO_OR), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(dst.hps, src.hps, 3, nullptr, ROP_SRCCOPY, BBO_OR), GPI_ERROR);
}

TEST(WCBitBlt, CopiesFromABitmapHandle) {
    MemoryPS src(4, 4), dst(4, 4);
    paintPattern(src, 4, 4);
    GpiSetBitmap(src.hps, NULLHANDLE); // a loaded picture is selected nowhere
    POINTL pts[4] = {{0, 0}, {4, 4}, {0, 0}, {4, 4}};
    ASSERT_EQ(GpiWCBitBlt(dst.hps, src.hbm, 4, pts, ROP_SRCCOPY, BBO_OR), GPI_OK);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pel(x, y), pattern(x, y));
    // The same rectangle onto itself (the face refresh) changes nothing.
    POINTL same[4] = {{1, 1}, {3, 3}, {1, 1}, {3, 3}};
    // The bitmap is selected again so that source and target of the next call are the same one.
    GpiSetBitmap(src.hps, src.hbm);
    ASSERT_EQ(GpiWCBitBlt(src.hps, src.hbm, 4, same, ROP_SRCCOPY, BBO_OR), GPI_OK);
    EXPECT_EQ(src.pel(2, 2), pattern(2, 2));
}
