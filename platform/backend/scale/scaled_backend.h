// A display whose pixels are denser than the program's: the program and the
// window manager work in logical pixels, the display in device pixels, and
// this adapter stands between them. Positions go out multiplied by the factor
// and come back divided (rounded down, so device pixels 2x and 2x+1 are both
// logical x at factor 2). Windows come drawn at the display's density (the
// graphics layer draws into device pixels); pointers and icons grow by whole
// pixels, each logical pixel a block of factor x factor, so pixel art stays sharp.
#pragma once

#include "backend/backend.h"

#include <memory>

namespace pm {

// `device` itself at factor 1 (nothing changes), else an adapter over it.
std::shared_ptr<Backend> scaleBackend(std::shared_ptr<Backend> device, int factor);

// Helpers of the adapter, for its tests.
LONG toLogical(LONG device, int factor); // rounded down, also below 0
// A device rectangle in logical pixels: its corner rounded down, its size up,
// so that a window placed at logical pixels comes back at the same size.
RECTL toLogical(const RECTL& device, int factor);
// Every logical pixel that shows any of the device pixels of `device`.
RECTL toLogicalCovering(const RECTL& device, int factor);
// How far a window's decorations reach past its client area `rect`, both in
// device pixels, brought to logical pixels so that the frame they make lies
// where the device frame's own corner maps: the frame is converted as a
// whole, not the client and the borders apart.
RECTL toLogicalDecor(const RECTL& rect, const RECTL& decor, int factor);
CursorImage enlarge(const CursorImage& image, int factor);

} // namespace pm
