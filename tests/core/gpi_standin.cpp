// Stand-in for the graphics layer until it lands: solid fills only.
#include "gpi/gpi_internal.h"
#include <map>
namespace pm {
namespace {
// Keeps a table of presentation spaces, each tying a handle to a surface, an origin and a clip
// rectangle, and fills solid rectangles through them; an unknown or destroyed handle makes the
// fill return FALSE.
struct PS {
    Surface* s;
    POINTL o;
    RECTL clip;
};
std::map<HPS, PS> spaces;
HPS next = 0x70000001;
} // namespace
HPS gpiCreateSurfacePS(Surface* target, POINTL origin, const RECTL& clip) {
    spaces[next] = {target, origin, clip};
    return next++;
}
BOOL gpiDestroySurfacePS(HPS hps) {
    return spaces.erase(hps) ? TRUE : FALSE;
}
const Surface* gpiBitmapPixels(HBITMAP) {
    return nullptr;
}
BOOL gpiFillRect(HPS hps, const RECTL& r, LONG color) {
    auto it = spaces.find(hps);
    if (it == spaces.end()) return FALSE;
    PS& p = it->second;
    // The rectangle is moved by the origin, but the clip is in surface coordinates: with origin
    // (10, 10), a rectangle from (0, 0) to (5, 5) covers pixels 10 to 14 each way.
    for (LONG y = r.yBottom + p.o.y; y < r.yTop + p.o.y; ++y)
        for (LONG x = r.xLeft + p.o.x; x < r.xRight + p.o.x; ++x)
            if (x >= p.clip.xLeft && x < p.clip.xRight && y >= p.clip.yBottom && y < p.clip.yTop &&
                p.s->contains(x, y))
                p.s->at(x, y) = uint32_t(color);
    return TRUE;
}
uint32_t gpiResolveColor(LONG c) {
    return uint32_t(c);
}
} // namespace pm
