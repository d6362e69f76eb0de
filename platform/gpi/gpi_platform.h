// What the rest of the platform takes from the graphics layer beyond the
// public Gpi calls: presentation spaces on window surfaces, colours, text in
// the system font for the controls that draw their own captions, and text
// decoding. The other headers of gpi/ are its own.
#pragma once

#include <pm/base.h>

#include "common/surface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pm {

// A presentation space that draws into `target` (a top-level window's backing
// surface). `origin` is where the window's (0, 0) lies on the surface; every
// drawing call is clipped to `clip`, in surface coordinates. The surface must
// outlive the presentation space.
HPS gpiCreateSurfacePS(Surface* target, POINTL origin, const RECTL& clip);
BOOL gpiDestroySurfacePS(HPS hps);

// Device pixels per logical pixel of the display: bitmaps made empty for
// drawing (GpiCreateBitmap without pels) get this density, as windows do.
void gpiSetDisplayScale(int factor);

// The pixels of a bitmap, or null for a bad handle.
const Surface* gpiBitmapPixels(HBITMAP hbm);

// Fills a rectangle given in the presentation space's coordinates.
BOOL gpiFillRect(HPS hps, const RECTL& rcl, LONG color);

// A CLR_*, SYSCLR_* or RGB colour as 0x00RRGGBB.
uint32_t gpiResolveColor(LONG color);

// The system font: menus, titles, buttons, static text, message boxes.
struct SystemFontMetrics {
    LONG emHeight;   // pels
    LONG ascender;   // above the baseline
    LONG descender;  // below the baseline, positive
    LONG lineHeight; // baseline to baseline
};
SystemFontMetrics gpiSystemFontMetrics();

// Advance widths in pels; codepage 0 is the process codepage, 1200 UTF-16.
LONG gpiSystemTextWidth(const char* utf8, size_t len);
LONG gpiSystemTextWidthCp(const char* text, size_t len, ULONG codepage);

// Draws with the baseline starting at (x, y) in the PS's coordinates; the
// PS's current position and font are left alone.
BOOL gpiDrawSystemText(HPS hps, LONG x, LONG y, const char* utf8, size_t len, LONG color);
BOOL gpiDrawSystemTextCp(HPS hps, LONG x, LONG y, const char* text, size_t len, ULONG codepage,
                         LONG color);

// The byte strings the text calls receive, as code points.
// UTF-16LE code units (codepage 1200): surrogate pairs joined, lone
// surrogates and an odd last byte become U+FFFD.
std::u32string decodeUtf16Text(const char* bytes, size_t count);
// UTF-8: malformed sequences become U+FFFD.
std::u32string decodeUtf8Text(const char* bytes, size_t count);
// Text in a codepage (850, 866, 943...); 0 means the process codepage. Bytes
// that do not convert become U+FFFD; an unknown codepage reads as Latin-1.
std::u32string decodeCodepageText(ULONG codepage, const char* bytes, size_t count);

} // namespace pm
