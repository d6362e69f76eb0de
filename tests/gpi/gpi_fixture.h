// A memory presentation space with a 24-bit bitmap selected, for pixel tests.
#pragma once

#include <pm/gpi.h>

#include <gtest/gtest.h>

// Opens a memory device context, associates a pel-unit presentation space with it and selects a
// new bitmap, so that drawing calls land in pels that can be read back. The drawing helpers change
// the space's current color, so set the color again before drawing text.
struct MemoryPS {
    HDC hdc = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;

    MemoryPS(LONG cx, LONG cy, USHORT bits = 24) {
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{0, 0};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = ULONG(cx);
        h.cy = ULONG(cy);
        h.cPlanes = 1;
        h.cBitCount = bits;
        hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
    }
    ~MemoryPS() {
        // A bitmap cannot be deleted while selected, so it is deselected first; the space then
        // goes before its device context.
        GpiSetBitmap(hps, NULLHANDLE);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
    MemoryPS(const MemoryPS&) = delete;
    MemoryPS& operator=(const MemoryPS&) = delete;

    LONG pel(LONG x, LONG y) const {
        POINTL p{x, y};
        return GpiQueryPel(hps, &p);
    }
    // Covers bitmaps up to 10001 pels a side; what lies beyond the edge is clipped.
    void fill(LONG color) { box(color, 0, 0, 10000, 10000); }
    void box(LONG color, LONG x0, LONG y0, LONG x1, LONG y1, LONG round = 0,
             LONG control = DRO_FILL) {
        POINTL a{x0, y0}, b{x1, y1};
        GpiMove(hps, &a);
        GpiSetColor(hps, color);
        GpiBox(hps, control, &b, round, round);
    }
    void set(LONG x, LONG y, LONG color) {
        POINTL p{x, y};
        GpiSetColor(hps, color);
        GpiSetPel(hps, &p);
    }
    // Sets one pel to an RGB value, leaving the PS in index mode.
    void setRgb(LONG x, LONG y, LONG rgb) {
        // Colors are now read as 0xRRGGBB, so 0xFF0000 is red, not a table index.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        set(x, y, rgb);
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
    }
};
