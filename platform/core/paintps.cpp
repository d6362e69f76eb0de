// Presentation spaces on windows. A window draws into its top-level window's
// surface at its own offset, clipped to itself and its ancestors; what was
// drawn is handed to the display when the presentation space is given back.
#include "core/core.h"

#include "gpi/gpi_platform.h"

#include <algorithm>

namespace pm {
namespace {
RECTL intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
            std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) r = RECTL{0, 0, 0, 0};
    return r;
}

// The window's visible rectangle on its top-level surface, and its origin there.
bool surfaceGeometry(Window* w, Window*& top, POINTL& origin, RECTL& visible) {
    top = peekWindow(topLevelOf(w->hwnd));
    if (!top || top->parent != HWND_DESKTOP) return false;
    POINTL o = desktopOrigin(w), t = desktopOrigin(top);
    origin = POINTL{o.x - t.x, o.y - t.y};
    visible = RECTL{origin.x, origin.y, origin.x + w->cx, origin.y + w->cy};
    for (Window* a = w; a != top;) {
        a = peekWindow(a->parent);
        if (!a) return false;
        POINTL ao = desktopOrigin(a);
        visible = intersect(visible,
                            RECTL{ao.x - t.x, ao.y - t.y, ao.x - t.x + a->cx, ao.y - t.y + a->cy});
    }
    visible = intersect(visible, RECTL{0, 0, top->surface.logicalCx(), top->surface.logicalCy()});
    return true;
}

HPS openPS(Window* w, const RECTL* update, bool paint) {
    Window* top = nullptr;
    POINTL origin{};
    RECTL clip{};
    static Surface nowhere; // object windows have no pixels: draw into nothing
    Surface* target = &nowhere;
    if (surfaceGeometry(w, top, origin, clip)) {
        target = &surfacePixels(top);
        if (update)
            clip = intersect(clip, RECTL{update->xLeft + origin.x, update->yBottom + origin.y,
                                         update->xRight + origin.x, update->yTop + origin.y});
    } else {
        clip = RECTL{0, 0, 0, 0};
    }
    HPS hps = gpiCreateSurfacePS(target, origin, clip);
    if (hps) core()->paintSpaces[hps] = Core::PaintPS{w->hwnd, clip, paint};
    return hps;
}

BOOL closePS(HPS hps, bool paint) {
    Core* c = core();
    if (!c) return FALSE;
    auto it = c->paintSpaces.find(hps);
    if (it == c->paintSpaces.end() || it->second.paint != paint) {
        fail(PMERR_INVALID_HPS);
        return FALSE;
    }
    Core::PaintPS ps = it->second;
    c->paintSpaces.erase(it);
    gpiDestroySurfacePS(hps);
    if (Window* top = peekWindow(topLevelOf(ps.hwnd))) presentWindowRect(top, ps.damage);
    return TRUE;
}
} // namespace

void dropPaintSpaces(HWND hwnd) {
    Core* c = core();
    for (auto it = c->paintSpaces.begin(); it != c->paintSpaces.end();) {
        if (it->second.hwnd == hwnd) {
            gpiDestroySurfacePS(it->first);
            it = c->paintSpaces.erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace pm

using namespace pm;

extern "C" HPS APIENTRY WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    Window* w = findWindow(hwnd);
    if (!w) return NULLHANDLE;
    RECTL update = w->invalid ? w->invalidRect : RECTL{0, 0, 0, 0};
    w->invalid = false;
    if (prclPaint) *prclPaint = update;
    // A presentation space given by the caller is not re-targeted: the window
    // always paints through one of its own, clipped to the update area.
    return openPS(w, &update, true);
}

extern "C" BOOL APIENTRY WinEndPaint(HPS hps) {
    return closePS(hps, true);
}

extern "C" HPS APIENTRY WinGetPS(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return NULLHANDLE;
    return openPS(w, nullptr, false);
}

extern "C" BOOL APIENTRY WinReleasePS(HPS hps) {
    return closePS(hps, false);
}

extern "C" BOOL APIENTRY WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
    if (!prcl) return FALSE;
    return gpiFillRect(hps, *prcl, lColor);
}
