// Drawing for a dense display: the same calls on a surface of 2 x 2 device
// pixels per logical pixel give the logical picture with every pixel a
// block, except where finer pixels make a difference: text is rasterised at
// the device size and lines and curves on windows are drawn at device
// resolution, while bitmaps keep shapes to whole logical pixels.
#include "gpi_fixture.h"

#include "gpi/gpi_platform.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr LONG kCx = 60, kCy = 30;

using Scene = std::function<void(HPS)>;

// What a scene draws through a window's presentation space on a surface of
// kCx x kCy logical pixels at `factor`.
pm::Surface drawOnWindow(const Scene& scene, int factor) {
    pm::Surface s;
    s.resizeLogical(kCx, kCy, factor, 0xFFFFFF);
    HPS hps = pm::gpiCreateSurfacePS(&s, POINTL{0, 0}, RECTL{0, 0, kCx, kCy});
    scene(hps);
    pm::gpiDestroySurfacePS(hps);
    return s;
}

// The device pixels where `dense` differs from `logical` with every pixel doubled.
int differences(const pm::Surface& logical, const pm::Surface& dense) {
    int n = 0;
    for (LONG y = 0; y < dense.cy; ++y)
        for (LONG x = 0; x < dense.cx; ++x)
            n += dense.at(x, y) != logical.at(x / 2, y / 2);
    return n;
}

// Rows holding pixels darker than mid grey, as [lowest, highest].
std::pair<LONG, LONG> inkRows(const pm::Surface& s) {
    LONG lo = s.cy, hi = -1;
    for (LONG y = 0; y < s.cy; ++y)
        for (LONG x = 0; x < s.cx; ++x)
            if ((s.at(x, y) & 0xFF) < 0x80) lo = std::min(lo, y), hi = std::max(hi, y);
    return {lo, hi};
}

void box(HPS hps, LONG color, LONG x0, LONG y0, LONG x1, LONG y1, LONG round, LONG control) {
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiSetColor(hps, color);
    GpiBox(hps, control, &b, round, round);
}

void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1) {
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiSetColor(hps, CLR_BLACK);
    GpiLine(hps, &b);
}

void text(HPS hps, const char* s) {
    POINTL at{3, 10};
    GpiSetColor(hps, CLR_BLACK);
    GpiCharStringAt(hps, &at, LONG(std::strlen(s)), s);
}

struct Case {
    const char* name;
    Scene scene;
    bool exact; // the dense picture is the logical one doubled
};

TEST(DenseWindow, DrawsTheLogicalPictureAndOnlyTextAndCurvesFiner) {
    const Case cases[] = {
        {"fill", [](HPS h) { pm::gpiFillRect(h, RECTL{5, 4, 40, 20}, CLR_RED); }, true},
        {"square box outline", [](HPS h) { box(h, CLR_BLUE, 2, 2, 50, 25, 0, DRO_OUTLINE); },
         true},
        {"level and upright lines",
         [](HPS h) {
             line(h, 1, 5, 58, 5);
             line(h, 30, 0, 30, 29);
         },
         true},
        {"pels",
         [](HPS h) {
             POINTL p{7, 9};
             GpiSetColor(h, CLR_GREEN);
             GpiSetPel(h, &p);
         },
         true},
        {"rounded box", [](HPS h) { box(h, CLR_BLACK, 2, 2, 50, 25, 15, DRO_OUTLINEFILL); },
         false},
        {"slanted line", [](HPS h) { line(h, 1, 1, 58, 20); }, false},
        {"text", [](HPS h) { text(h, "Hello, agO"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pm::Surface one = drawOnWindow(c.scene, 1), two = drawOnWindow(c.scene, 2);
        ASSERT_EQ(two.cx, 2 * kCx);
        ASSERT_EQ(two.cy, 2 * kCy);
        int diff = differences(one, two);
        if (c.exact) {
            EXPECT_EQ(diff, 0);
            continue;
        }
        // Finer, not different: every difference lies at what was drawn at 1x
        // or next to it.
        EXPECT_GT(diff, 0) << "a doubled logical raster";
        int astray = 0;
        for (LONG y = 0; y < two.cy; ++y)
            for (LONG x = 0; x < two.cx; ++x) {
                if (two.at(x, y) == one.at(x / 2, y / 2)) continue;
                bool near = false;
                for (LONG v = y / 2 - 1; v <= y / 2 + 1; ++v)
                    for (LONG u = x / 2 - 1; u <= x / 2 + 1; ++u)
                        near = near || (one.contains(u, v) && one.at(u, v) != 0xFFFFFF);
                astray += !near;
            }
        EXPECT_EQ(astray, 0);
    }
}

TEST(DenseWindow, TextIsTwiceAsTallAndMeasuresTheSame) {
    const char* s = "Hello, agO";
    pm::Surface one = drawOnWindow([s](HPS h) { text(h, s); }, 1);
    pm::Surface two = drawOnWindow([s](HPS h) { text(h, s); }, 2);
    auto [lo1, hi1] = inkRows(one);
    auto [lo2, hi2] = inkRows(two);
    ASSERT_LE(lo1, hi1);
    EXPECT_NEAR(hi2 - lo2 + 1, 2 * (hi1 - lo1 + 1), 2);
    EXPECT_NEAR(lo2, 2 * lo1, 2);
    // The text's box is logical whatever the surface.
    for (int factor : {1, 2}) {
        pm::Surface surface;
        surface.resizeLogical(kCx, kCy, factor);
        HPS hps = pm::gpiCreateSurfacePS(&surface, POINTL{0, 0}, RECTL{0, 0, kCx, kCy});
        POINTL box[TXTBOX_COUNT];
        ASSERT_TRUE(GpiQueryTextBox(hps, LONG(std::strlen(s)), s, TXTBOX_COUNT, box));
        EXPECT_EQ(box[TXTBOX_CONCAT].x, pm::gpiSystemTextWidth(s, std::strlen(s)));
        pm::gpiDestroySurfacePS(hps);
    }
}

TEST(DenseWindow, AClipAndOriginInLogicalPixelsCoverTheirBlocks) {
    pm::Surface s;
    s.resizeLogical(10, 10, 2, 0);
    HPS hps = pm::gpiCreateSurfacePS(&s, POINTL{2, 3}, RECTL{2, 3, 6, 8});
    pm::gpiFillRect(hps, RECTL{-5, -5, 100, 100}, CLR_WHITE);
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 20; ++x) {
            bool in = x >= 4 && x < 12 && y >= 6 && y < 16;
            EXPECT_EQ(s.at(x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    POINTL p{1, 1};
    GpiSetColor(hps, CLR_RED);
    GpiSetPel(hps, &p);
    for (LONG y : {8, 9})
        for (LONG x : {6, 7})
            EXPECT_EQ(s.at(x, y), 0xFF0000u);
    EXPECT_EQ(GpiQueryPel(hps, &p), 0xFF0000);
    pm::gpiDestroySurfacePS(hps);
}

// A bitmap made for drawing has the display's density; programs read it back
// by logical pel, and shapes on it keep to whole logical pels so that a mask
// read back matches what shows.
class DenseBitmap : public ::testing::Test {
  protected:
    void TearDown() override { pm::gpiSetDisplayScale(1); }

    // The balloon's canvas with a line of text, drawn at `factor`: its bits
    // read back, and its picture blitted onto a window at that factor.
    static void canvas(int factor, std::string& bits, pm::Surface& window) {
        pm::gpiSetDisplayScale(factor);
        MemoryPS m(kCx, kCy);
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(m.hbm, &h));
        EXPECT_EQ(h.cx, ULONG(kCx));
        EXPECT_EQ(h.cy, ULONG(kCy));
        m.fill(CLR_BLUE);
        m.box(CLR_BLACK, 0, 0, kCx, kCy, 15);
        m.box(CLR_WHITE, 3, 3, kCx - 3, kCy - 3, 15);
        text(m.hps, "Hi");
        BITMAPINFO2 info{};
        info.cbFix = 16;
        info.cPlanes = 1;
        info.cBitCount = 24;
        bits.assign(size_t(kCy) * ((kCx * 3 + 3) / 4 * 4), '\0');
        EXPECT_EQ(GpiQueryBitmapBits(m.hps, 0, kCy, reinterpret_cast<BYTE*>(bits.data()),
                                     &info),
                  kCy);
        window = drawOnWindow(
            [&m](HPS w) {
                POINTL apt[3] = {{0, 0}, {kCx, kCy}, {0, 0}};
                GpiBitBlt(w, m.hps, 3, apt, ROP_SRCCOPY, BBO_OR);
            },
            factor);
    }
};

TEST_F(DenseBitmap, ReadsBackByLogicalPelAndShowsTextFiner) {
    std::string bits1, bits2;
    pm::Surface one, two;
    canvas(1, bits1, one);
    canvas(2, bits2, two);
    ASSERT_EQ(two.cx, 2 * kCx);
    // Where the blue key colour is, read back, is the same at both densities,
    // and so is every block outside the text: only glyph edges differ.
    size_t line = (kCx * 3 + 3) / 4 * 4;
    int keyDiffers = 0, textDiffers = 0;
    for (LONG y = 0; y < kCy; ++y)
        for (LONG x = 0; x < kCx; ++x) {
            auto pel = [&](const std::string& b) {
                const char* p = b.data() + size_t(y) * line + size_t(x) * 3;
                return uint32_t(uint8_t(p[2])) << 16 | uint32_t(uint8_t(p[1])) << 8 |
                       uint8_t(p[0]);
            };
            bool key1 = pel(bits1) == 0x0000FF, key2 = pel(bits2) == 0x0000FF;
            keyDiffers += key1 != key2;
            for (LONG k = 0; k < 4; ++k) {
                uint32_t d = two.at(2 * x + k % 2, 2 * y + k / 2), o = one.at(x, y);
                if (d == o) continue;
                if (x >= 3 && x < 30 && y >= 3 && y < 27)
                    ++textDiffers;
                else
                    ADD_FAILURE() << "outside the text at " << x << "," << y;
            }
        }
    EXPECT_EQ(keyDiffers, 0);
    EXPECT_GT(textDiffers, 0) << "text drawn as a doubled logical raster";
}

TEST_F(DenseBitmap, AnImageKeepsItsPelsAndEnlargesOntoADenseWindow) {
    pm::gpiSetDisplayScale(2);
    MemoryPS scratch(1, 1);
    // A 2 x 2 image made from its pels: red, green / blue, white.
    const BYTE pels[2][8] = {{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}};
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = 2;
    h.cy = 2;
    h.cPlanes = 1;
    h.cBitCount = 24;
    BITMAPINFO2 info{};
    std::memcpy(&info, &h, sizeof h < sizeof info ? sizeof h : sizeof info);
    info.cbFix = 16;
    HBITMAP image = GpiCreateBitmap(scratch.hps, &h, CBM_INIT, &pels[0][0], &info);
    ASSERT_NE(image, NULLHANDLE);
    ASSERT_EQ(pm::gpiBitmapPixels(image)->cx, 2) << "an image is kept pel for pel";
    pm::Surface w = drawOnWindow(
        [image](HPS hps) {
            POINTL apt[4] = {{10, 10}, {12, 12}, {0, 0}, {2, 2}};
            GpiWCBitBlt(hps, image, 4, apt, ROP_SRCCOPY, BBO_OR);
        },
        2);
    const uint32_t want[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(w.at(20 + x, 20 + y), want[y / 2][x / 2]) << x << "," << y;
    GpiDeleteBitmap(image);
}

} // namespace
