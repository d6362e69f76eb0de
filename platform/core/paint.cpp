// Invalid areas and WM_PAINT. Each window keeps the bounding box of what needs
// painting; children share their top-level window's surface, so whatever a
// parent repaints its children repaint after it (parents come first).
#include "core/core.h"

#include <algorithm>

namespace pm {
namespace {
bool emptyRect(const RECTL& r) {
    return r.xLeft >= r.xRight || r.yBottom >= r.yTop;
}

RECTL intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
                 std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
}

bool wantsSyncPaint(const Window* w) {
    return (w->style & WS_SYNCPAINT) != 0;
}

Window* firstInvalid(const std::vector<HWND>& list, HWND hwndFilter, bool underFilter) {
    for (HWND h : list) {
        Window* w = peekWindow(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        bool inFilter = underFilter || !hwndFilter || h == hwndFilter;
        if (w->invalid && inFilter) return w;
        if (Window* k = firstInvalid(w->children, hwndFilter, inFilter)) return k;
    }
    return nullptr;
}
} // namespace

void invalidateWindow(Window* w, const RECTL* rcl, bool children) {
    (void)children; // children always follow: they are drawn over their parent's pixels
    if (!isVisibleChain(w)) return;
    RECTL whole{0, 0, w->cx, w->cy};
    RECTL r = rcl ? intersect(*rcl, whole) : whole;
    if (emptyRect(r)) return;
    if (w->invalid) {
        w->invalidRect = RECTL{
            std::min(r.xLeft, w->invalidRect.xLeft), std::min(r.yBottom, w->invalidRect.yBottom),
            std::max(r.xRight, w->invalidRect.xRight), std::max(r.yTop, w->invalidRect.yTop)};
    } else {
        w->invalidRect = r;
        w->invalid = true;
    }
    // Also when it was invalid already: it may have been hidden meanwhile,
    // and a search that met no visible invalid window has dropped the flag.
    core()->paintPending = true;
    for (HWND h : w->children) {
        Window* k = peekWindow(h);
        if (!k || !(k->style & WS_VISIBLE)) continue;
        RECTL kr{r.xLeft - k->x, r.yBottom - k->y, r.xRight - k->x, r.yTop - k->y};
        invalidateWindow(k, &kr, true);
    }
}

void paintNowIfSync(Window* w) {
    HWND hwnd = w->hwnd;
    if (w->invalid && wantsSyncPaint(w) && isVisibleChain(w)) {
        sendMessage(w, WM_PAINT, 0, 0);
        if (!(w = peekWindow(hwnd))) return;
    }
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        if (Window* kw = peekWindow(k)) paintNowIfSync(kw);
}

bool takePaint(QMSG& q, HWND hwndFilter, ULONG first, ULONG last) {
    Core* c = core();
    if ((first || last) && (WM_PAINT < first || WM_PAINT > last)) return false;
    if (!c->paintPending) return false;
    Window* w = firstInvalid(c->desktopChildren, hwndFilter, false);
    if (!w) {
        // Only a search over every window shows that none is left; a window
        // hidden while invalid is invalidated again when it shows.
        if (!hwndFilter) c->paintPending = false;
        return false;
    }
    q = QMSG{};
    q.hwnd = w->hwnd;
    q.msg = WM_PAINT;
    q.time = ULONG(c->backend->now());
    q.ptl = c->pointer;
    return true;
}

void presentWindowRect(Window* top, const RECTL& surfaceRect) {
    if (!top || !top->native || !top->shownOnDisplay) return;
    RECTL r = intersect(surfaceRect, RECTL{0, 0, top->surface.logicalCx(), top->surface.logicalCy()});
    if (emptyRect(r)) return;
    core()->backend->present(top->native, surfacePixels(top), r);
}

void sizeSurface(Window* top) {
    int factor = core()->backend->scale();
    if (top->surfaceMade)
        top->surface.resizeLogical(top->cx, top->cy, factor);
    else
        top->surface.sizeLogical(top->cx, top->cy, factor);
}

Surface& surfacePixels(Window* top) {
    Surface& s = top->surface;
    if (!top->surfaceMade) s.px.assign(size_t(s.cx) * size_t(s.cy), 0);
    top->surfaceMade = true;
    return s;
}
} // namespace pm

using namespace pm;

extern "C" BOOL APIENTRY WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    Core* c = core();
    if (!c) return FALSE;
    if (hwnd == HWND_DESKTOP) {
        std::vector<HWND> tops = c->desktopChildren;
        for (HWND h : tops)
            if (Window* w = peekWindow(h)) invalidateWindow(w, nullptr, true);
        for (HWND h : tops)
            if (Window* w = peekWindow(h)) paintNowIfSync(w);
        return TRUE;
    }
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    invalidateWindow(w, prcl, fIncludeChildren);
    paintNowIfSync(w);
    return TRUE;
}

extern "C" BOOL APIENTRY WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    // A bounding box cannot lose a part: validating anything short of the
    // whole invalid area leaves it as it is.
    if (!prcl || (prcl->xLeft <= w->invalidRect.xLeft && prcl->yBottom <= w->invalidRect.yBottom &&
                  prcl->xRight >= w->invalidRect.xRight && prcl->yTop >= w->invalidRect.yTop))
        w->invalid = false;
    if (fIncludeChildren)
        for (HWND h : w->children)
            WinValidateRect(h, nullptr, TRUE);
    return TRUE;
}

extern "C" BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    if (prcl) *prcl = w->invalid ? w->invalidRect : RECTL{0, 0, 0, 0};
    return w->invalid ? TRUE : FALSE;
}

extern "C" BOOL APIENTRY WinUpdateWindow(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    if (w->invalid && isVisibleChain(w)) sendMessage(w, WM_PAINT, 0, 0);
    if ((w = peekWindow(hwnd))) {
        std::vector<HWND> kids = w->children;
        for (HWND k : kids)
            WinUpdateWindow(k);
    }
    return TRUE;
}
