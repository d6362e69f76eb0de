// What the window manager and the controls need from the graphics layer beyond
// the public Gpi calls: presentation spaces on window surfaces, and colours.
#pragma once

#include <pm/base.h>

#include "common/surface.h"

namespace pm {

// A presentation space that draws into `target` (a top-level window's backing
// surface). `origin` is where the window's (0, 0) lies on the surface; every
// drawing call is clipped to `clip`, in surface coordinates. The surface must
// outlive the presentation space.
HPS gpiCreateSurfacePS(Surface* target, POINTL origin, const RECTL& clip);
BOOL gpiDestroySurfacePS(HPS hps);

// The pixels of a bitmap, or null for a bad handle.
const Surface* gpiBitmapPixels(HBITMAP hbm);

// Fills a rectangle given in the presentation space's coordinates.
BOOL gpiFillRect(HPS hps, const RECTL& rcl, LONG color);

// A CLR_*, SYSCLR_* or RGB colour as 0x00RRGGBB.
uint32_t gpiResolveColor(LONG color);

} // namespace pm
