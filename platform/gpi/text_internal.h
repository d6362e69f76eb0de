// Text in the system font, for the controls (menus, titles, buttons, static
// text, message boxes) that draw their own captions.
#pragma once

#include <pm/base.h>

#include <cstddef>

namespace pm {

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

} // namespace pm
