// Device contexts, presentation spaces, bitmaps and their scan-line layout.
#include "gpi_fixture.h"

#include "gpi/gpi_platform.h"

#include <pm/gpi.h>

#include <gtest/gtest.h>

#include <vector>

// Checks bitmap and handle calls through their public results: bitmaps are created, selected into
// a presentation space, and their pels moved in and out as padded scan lines, then compared with
// single pels read through MemoryPS. For the line transfers the caller fills in cbFix, cPlanes and
// cBitCount first, and these describe the buffer, not the bitmap. The Handles tests take objects
// down in order, presentation space before device context, and then use dead or wrong-kind handles
// again. The tests also write the header length as a plain 64, which must agree with the size
// asserted here.
static_assert(sizeof(BITMAPINFOHEADER2) == 64);
static_assert(sizeof(FATTRS) == 56);
static_assert(sizeof(FONTMETRICS) == 228);

TEST(Bitmap, NewBitmapIsZeroFilledAndReportsItsHeader) {
    MemoryPS m(5, 3);
    ASSERT_NE(m.hbm, NULLHANDLE);
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(m.hbm, &h));
    EXPECT_EQ(h.cx, 5u);
    EXPECT_EQ(h.cy, 3u);
    EXPECT_EQ(h.cPlanes, 1);
    EXPECT_EQ(h.cBitCount, 24);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            EXPECT_EQ(m.pel(x, y), 0) << x << "," << y;
}

// The rows fail for no width, no height, 16 bits per pel, two planes, and a size of 100000 lines
// of 300000 bytes, more than 32 bits can count. The message prints only the size, so the 16-bit
// and two-plane rows both show as 4x4.
TEST(Bitmap, CreateRefusesBadFormats) {
    MemoryPS m(1, 1);
    struct Case {
        ULONG cx, cy;
        USHORT planes, bits;
    } cases[] = {
        {0, 4, 1, 24}, {4, 0, 1, 24}, {4, 4, 1, 16}, {4, 4, 2, 24}, {100000, 100000, 1, 24}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = c.cx, h.cy = c.cy, h.cPlanes = c.planes, h.cBitCount = c.bits;
        EXPECT_EQ(GpiCreateBitmap(m.hps, &h, 0, nullptr, nullptr), NULLHANDLE)
            << c.cx << "x" << c.cy;
    }
    for (USHORT bits : {1, 8, 24, 32}) {
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = 3, h.cy = 2, h.cPlanes = 1, h.cBitCount = bits;
        HBITMAP hbm = GpiCreateBitmap(m.hps, &h, 0, nullptr, nullptr);
        EXPECT_NE(hbm, NULLHANDLE) << bits;
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
    }
}

// Three 24-bit pels are nine bytes, padded to twelve; B, G, R order; bottom line first.
TEST(Bitmap, QueryBitmapBitsPadsLinesAndOrdersBgr) {
    MemoryPS m(3, 2);
    m.setRgb(0, 0, 0x112233);
    m.setRgb(2, 0, 0x445566);
    m.setRgb(1, 1, 0x778899);
    std::vector<BYTE> buf(2 * 12 + 4, 0xEE);
    std::vector<BYTE> info(64 + 256 * 4);
    auto* bmi = reinterpret_cast<BITMAPINFO2*>(info.data());
    bmi->cbFix = 64, bmi->cx = 3, bmi->cy = 2, bmi->cPlanes = 1, bmi->cBitCount = 24;
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 2, buf.data(), bmi), 2);
    // Pel (0, 0) 0x112233 comes out as 33 22 11, pel (2, 0) starts at byte 6 and pel (1, 1) at 12
    // + 3 = 15. Padding must be written as zero, not left at 0xEE.
    const BYTE expected[24] = {0x33, 0x22, 0x11, 0,    0,    0,    0x66, 0x55, 0x44, 0, 0, 0,
                               0,    0,    0,    0x99, 0x88, 0x77, 0,    0,    0,    0, 0, 0};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(buf[i], expected[i]) << "byte " << i;
    EXPECT_EQ(buf[24], 0xEE) << "wrote past the lines asked for";

    // One line at a time, as a mask scan reads it; past the top nothing comes.
    std::fill(buf.begin(), buf.end(), 0xEE);
    // The line asked for lands at the start of the buffer whatever its number, so pel (1, 1) is
    // now at byte 3 instead of 15, and byte 12 stays untouched.
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 1, 1, buf.data(), bmi), 1);
    EXPECT_EQ(buf[3], 0x99);
    EXPECT_EQ(buf[12], 0xEE);
    EXPECT_EQ(GpiQueryBitmapBits(m.hps, 2, 1, buf.data(), bmi), 0);
}

// The three padding bytes of each 12-byte line are zero in the input, because the query writes
// zeros there and the whole buffers are compared.
TEST(Bitmap, SetBitmapBitsRoundTrips) {
    MemoryPS m(3, 2);
    std::vector<BYTE> in(24), out(24);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 12 < 9) ? BYTE(i * 7 + 1) : 0;
    BITMAPINFO2 bmi{};
    bmi.cbFix = 64, bmi.cx = 3, bmi.cy = 2, bmi.cPlanes = 1, bmi.cBitCount = 24;
    ASSERT_EQ(GpiSetBitmapBits(m.hps, 0, 2, in.data(), &bmi), 2);
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 2, out.data(), &bmi), 2);
    EXPECT_EQ(in, out);
    EXPECT_EQ(m.pel(0, 0), 0x0F0801); // bytes 1, 8, 15 are B, G, R
}

// Other formats come with the colour table they index, written after the header.
TEST(Bitmap, QueryBitmapBitsInOneAndEightBits) {
    MemoryPS m(10, 1);
    m.set(0, 0, CLR_WHITE);
    m.set(9, 0, CLR_WHITE);
    std::vector<BYTE> info(64 + 256 * 4);
    auto* bmi = reinterpret_cast<BITMAPINFO2*>(info.data());
    // cx and cy stay zero here, so the length of the line has to come from the bitmap itself.
    bmi->cbFix = 64, bmi->cPlanes = 1, bmi->cBitCount = 1;
    std::vector<BYTE> line(4, 0xEE);
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 1, line.data(), bmi), 1);
    // The leftmost pel is the highest bit: pel 0 gives 0x80 in the first byte, and pel 9 is the
    // second bit of the second byte, 0x40. Ten bits take two bytes, and the line is padded to
    // four.
    EXPECT_EQ(line[0], 0x80);
    EXPECT_EQ(line[1], 0x40);
    EXPECT_EQ(line[2], 0);
    EXPECT_EQ(bmi->argbColor[1].bRed, 0xFF);

    bmi->cBitCount = 8;
    line.assign(12, 0xEE);
    ASSERT_EQ(GpiQueryBitmapBits(m.hps, 0, 1, line.data(), bmi), 1);
    // The test does not fix which index stands for white; it looks the colours up through the
    // table that came back.
    const RGB2& white = bmi->argbColor[line[0]];
    const RGB2& black = bmi->argbColor[line[1]];
    EXPECT_EQ(white.bRed + white.bGreen + white.bBlue, 3 * 255);
    EXPECT_EQ(black.bRed + black.bGreen + black.bBlue, 0);
    EXPECT_EQ(line[9], line[0]);
}

TEST(Bitmap, CreateWithInitialBits) {
    MemoryPS m(1, 1);
    BITMAPINFO2 bmi{};
    bmi.cbFix = 64, bmi.cx = 2, bmi.cy = 2, bmi.cPlanes = 1, bmi.cBitCount = 24;
    const BYTE bits[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,
                           0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0};
    HBITMAP hbm =
        GpiCreateBitmap(m.hps, reinterpret_cast<BITMAPINFOHEADER2*>(&bmi), CBM_INIT, bits, &bmi);
    ASSERT_NE(hbm, NULLHANDLE);
    // Selecting the bitmap lets m.pel read it. The old one goes back before the delete, which
    // refuses a selected bitmap.
    HBITMAP old = GpiSetBitmap(m.hps, hbm);
    EXPECT_EQ(m.pel(0, 0), 0x030201);
    // A line is 6 bytes padded to 8, so pel (1, 1) starts at byte 8 + 3 = 11.
    EXPECT_EQ(m.pel(1, 1), 0x0C0B0A);
    GpiSetBitmap(m.hps, old);
    GpiDeleteBitmap(hbm);
}

TEST(Bitmap, SetBitmapReturnsPreviousAndRefusesDoubleSelection) {
    MemoryPS a(2, 2), b(2, 2);
    BITMAPINFOHEADER2 h{};
    // A header of 16 bytes ends right after cBitCount, so creation must work without the fields
    // behind it.
    h.cbFix = 16, h.cx = 4, h.cy = 4, h.cPlanes = 1, h.cBitCount = 24;
    HBITMAP other = GpiCreateBitmap(a.hps, &h, 0, nullptr, nullptr);
    EXPECT_EQ(GpiSetBitmap(a.hps, other), a.hbm);
    EXPECT_EQ(GpiSetBitmap(b.hps, other), HBM_ERROR) << "a bitmap lives in one PS at a time";
    EXPECT_FALSE(GpiDeleteBitmap(other)) << "selected bitmaps are not deleted";
    // Getting `other` back shows that the two refusals above left the selection as it was. Only
    // after this swap can it be deleted.
    EXPECT_EQ(GpiSetBitmap(a.hps, a.hbm), other);
    EXPECT_TRUE(GpiDeleteBitmap(other));
}

TEST(Bitmap, DeviceFormatsPreferTwentyFourBits) {
    MemoryPS m(1, 1);
    // Formats come as pairs of planes and bits, so a count of 2 asks for one pair.
    LONG formats[2] = {0, 0};
    ASSERT_TRUE(GpiQueryDeviceBitmapFormats(m.hps, 2, formats));
    EXPECT_EQ(formats[0], 1);
    EXPECT_EQ(formats[1], 24);
}

// Every call on a handle that is gone fails with its failure value.
TEST(Handles, StaleHandlesFail) {
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 64, h.cx = 2, h.cy = 2, h.cPlanes = 1, h.cBitCount = 24;
    HBITMAP hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
    ASSERT_TRUE(hdc && hps && hbm);
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR) << "a DC with a PS is still in use";
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_TRUE(GpiDestroyPS(hps));
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);

    POINTL pts[3] = {{0, 0}, {1, 1}, {0, 0}};
    BITMAPINFOHEADER2 q{};
    q.cbFix = 64;
    BYTE buf[16];
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR);
    EXPECT_FALSE(GpiDestroyPS(hps));
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(hbm, &q));
    EXPECT_EQ(GpiSetBitmap(hps, NULLHANDLE), HBM_ERROR);
    EXPECT_EQ(GpiCreateBitmap(hps, &h, 0, nullptr, nullptr), NULLHANDLE);
    EXPECT_EQ(GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC), NULLHANDLE);
    EXPECT_EQ(GpiQueryBitmapBits(hps, 0, 1, buf, reinterpret_cast<BITMAPINFO2*>(&h)), GPI_ALTERROR);
    EXPECT_EQ(GpiBitBlt(hps, hps, 3, pts, ROP_SRCCOPY, BBO_OR), GPI_ERROR);
    EXPECT_EQ(GpiWCBitBlt(hps, hbm, 3, pts, ROP_SRCCOPY, BBO_OR), GPI_ERROR);
    EXPECT_EQ(GpiBox(hps, DRO_FILL, pts, 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiLine(hps, pts), GPI_ERROR);
    EXPECT_FALSE(GpiMove(hps, pts));
    EXPECT_FALSE(GpiSetColor(hps, CLR_RED));
    EXPECT_EQ(GpiQueryPel(hps, pts), CLR_ERROR);
    EXPECT_EQ(pm::gpiBitmapPixels(hbm), nullptr);
    EXPECT_FALSE(pm::gpiFillRect(hps, RECTL{0, 0, 1, 1}, CLR_RED));
    EXPECT_EQ(GpiLoadBitmap(hps, NULLHANDLE, 20, 0, 0), NULLHANDLE);

    // A fresh object in the same slot does not answer to the old handle.
    HDC hdc2 = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    EXPECT_NE(hdc2, hdc);
    // Closing by the old value must not reach the new context; the DEV_OK on the next line shows
    // that it was still open.
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR);
    EXPECT_EQ(DevCloseDC(hdc2), DEV_OK);
}

// These handles are live but name another kind of object, so a lookup has to check the kind as
// well as whether the object exists.
TEST(Handles, ForeignKindsAreRefused) {
    MemoryPS m(1, 1);
    EXPECT_EQ(GpiSetBitmap(m.hps, m.hps), HBM_ERROR);
    EXPECT_FALSE(GpiDeleteBitmap(m.hps));
    EXPECT_FALSE(GpiDestroyPS(m.hbm));
    EXPECT_EQ(DevCloseDC(m.hps), DEV_ERROR);
}
