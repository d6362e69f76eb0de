// The graphics layer's objects and their handle tables, shared by the files
// of platform/gpi.
#pragma once

#include <pm/gpi.h>

#include "common/handles.h"
#include "common/surface.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pm {

struct FontFile; // fontcat.h

struct DeviceContext {
    HPS associated = NULLHANDLE;
};

struct Bitmap {
    Surface pixels;
    USHORT bitCount = 24; // the format it was made in; pixels are always RGB
    USHORT planes = 1;
    HPS selectedIn = NULLHANDLE;
};

// A logical font as created by GpiCreateLogFont.
struct LogicalFont {
    FATTRS attrs{};
    std::vector<FontFile*> faces; // the installed faces it resolved to; none = the system font
};

struct PresSpace {
    HDC dc = NULLHANDLE;
    HBITMAP bitmap = NULLHANDLE;
    // A PS on a window surface (made by gpiCreateSurfacePS) draws there.
    Surface* surface = nullptr;
    POINTL origin{0, 0};
    RECTL clip{0, 0, 0, 0};

    POINTL pos{0, 0};
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_BACKGROUND;
    bool rgbMode = false;

    std::map<LONG, LogicalFont> fonts;
    LONG charSet = LCID_DEFAULT;
    SIZEF charBox{0, 0}; // 0 = the font's own size
    ULONG codepage = 0;  // 0 = the process codepage
};

HandleTable<DeviceContext>& dcTable();
HandleTable<PresSpace>& psTable();
HandleTable<Bitmap>& bitmapTable();

// The presentation space or bitmap behind a handle, or null after setting
// the matching error.
PresSpace* lookupPS(HPS hps);
Bitmap* lookupBitmap(HBITMAP hbm);

// Where a presentation space draws: the target pixels, the offset from PS to
// surface coordinates and the clip, both in the surface's device pixels, and
// the device pixels one PS unit spans. surface is null when nothing is
// selected. On a window lines and boxes are drawn at device resolution
// (`fine`); on a bitmap they keep to whole PS units, because programs read
// bitmaps back by the unit (a shape's mask must match what was drawn).
struct DrawTarget {
    Surface* surface = nullptr;
    POINTL origin{0, 0};
    RECTL clip{0, 0, 0, 0};
    int scale = 1;
    bool fine = false;
    bool empty() const {
        return !surface || clip.xLeft >= clip.xRight || clip.yBottom >= clip.yTop;
    }
    // A PS coordinate on the surface, in 64 bits so that no value can overflow.
    int64_t deviceX(int64_t x) const { return x * scale + origin.x; }
    int64_t deviceY(int64_t y) const { return y * scale + origin.y; }
};
DrawTarget drawTarget(const PresSpace& ps);

// The PS's colour value as 0x00RRGGBB.
uint32_t resolvePSColor(const PresSpace& ps, LONG color);
// What GpiErase clears to: the back colour, white until one is set.
uint32_t psBackground(const PresSpace& ps);

// Encodes and decodes one pel for 1 and 8 bits per pel, against the standard
// colour tables written into BITMAPINFO2.
BYTE paletteIndex8(uint32_t rgb);
uint32_t paletteColor8(BYTE index);

// Width in bytes of one scan line: padded to 32 bits, times the planes.
size_t scanLineBytes(ULONG cx, USHORT bitCount, USHORT planes);

// Fills [x0, x1) x [y0, y1) of a target (device pixels of the surface), clipped.
void fillSurfaceRect(const DrawTarget& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                     uint32_t rgb);

} // namespace pm
