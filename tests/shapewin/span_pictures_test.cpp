// The scan on the character's own pictures: the rectangles never overlap,
// cover exactly the pixels that are not the key colour, and are the same for
// all six pictures, since one outline serves them all.
#include "shapewin/span.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Loads bitmaps 20 to 25 in turn, scans each with parseMask and checks the rectangles against the
// pixels and against those of bitmap 20. A counter per pixel shows both gaps and overlaps: a
// figure pixel must end at 1 and a key pixel at 0. One presentation space serves all six, so each
// bitmap is deselected and deleted before the next is loaded.
TEST(CharacterPictures, RectanglesCoverExactlyTheFigure) {
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(hps, NULLHANDLE);
    std::vector<RECTL> first;
    for (ULONG id = 20; id <= 25; ++id) {
        SCOPED_TRACE("bitmap " + std::to_string(id));
        HBITMAP hbm = GpiLoadBitmap(hps, NULLHANDLE, id, 0, 0);
        ASSERT_NE(hbm, NULLHANDLE);
        GpiSetBitmap(hps, hbm);
        BITMAPINFOHEADER2 hdr{};
        hdr.cbFix = sizeof hdr;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &hdr));
        ASSERT_EQ(hdr.cx, 64u);
        ASSERT_EQ(hdr.cy, 120u);

        PSPANTAB tab = parseMask(hps, &hdr);
        ASSERT_NE(tab, nullptr);
        // A copy, so the table can be freed before the checks, some of which end the test early.
        std::vector<RECTL> found(tab->arcl, tab->arcl + tab->cRect);
        freeSpan(tab);
        // The table starts with room for 1024 and grows at the 1024th rectangle, so these pictures
        // must not make it grow.
        EXPECT_LT(found.size(), 1024u);

        std::vector<int> cover(64 * 120, 0);
        for (size_t i = 0; i < found.size(); ++i) {
            const RECTL& r = found[i];
            // Bounds are asserted first, since the loops below index cover with them unchecked.
            ASSERT_TRUE(r.xLeft >= 0 && r.xLeft < r.xRight && r.xRight <= 64 && r.yBottom >= 0 &&
                        r.yBottom < r.yTop && r.yTop <= 120);
            if (i > 0) { // bottom rows first, left to right within a row
                const RECTL& p = found[i - 1];
                EXPECT_TRUE(p.yBottom < r.yBottom ||
                            (p.yBottom == r.yBottom && p.xRight <= r.xLeft))
                    << i;
            }
            for (LONG y = r.yBottom; y < r.yTop; ++y)
                for (LONG x = r.xLeft; x < r.xRight; ++x)
                    ++cover[y * 64 + x];
        }
        // The scan takes its transparent colour from this bottom left pixel.
        POINTL corner{0, 0};
        LONG key = GpiQueryPel(hps, &corner);
        EXPECT_EQ(key, 0x101010);
        int wrong = 0;
        for (LONG y = 0; y < 120; ++y)
            for (LONG x = 0; x < 64; ++x) {
                POINTL pt{x, y};
                int expected = GpiQueryPel(hps, &pt) == key ? 0 : 1;
                // wrong counts every mismatch, but only the first nine are reported.
                if (cover[y * 64 + x] != expected && ++wrong < 10)
                    ADD_FAILURE() << "pixel " << x << "," << y << " covered " << cover[y * 64 + x]
                                  << " times";
            }
        EXPECT_EQ(wrong, 0);

        if (id == 20) first = found;
        EXPECT_EQ(found.size(), first.size());
        // Bounded by both sizes, because a differing count is reported above without ending the
        // test.
        for (size_t i = 0; i < found.size() && i < first.size(); ++i)
            EXPECT_TRUE(found[i].xLeft == first[i].xLeft && found[i].yBottom == first[i].yBottom &&
                        found[i].xRight == first[i].xRight && found[i].yTop == first[i].yTop)
                << "rectangle " << i << " differs from the idle picture's";

        GpiSetBitmap(hps, NULLHANDLE);
        GpiDeleteBitmap(hbm);
    }
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
}

} // namespace
